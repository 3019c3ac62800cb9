// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli view: the tag and unknown-data viewers on a terminal. The file is analysed as the
// window analyses a loaded file, then the chosen block is shown: the caption on one line and the
// box text below it on stdout, or the warning on stderr.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/terminal_port.h"
#include "common/message_box.h"
#include "engine/analyze_file.h"
#include "session/trim_session.h"
#include "viewers/block_view.h"

namespace tarnwick::cli {
namespace {

struct BlockKind {
  SourceBlock block;  // named BlockKey on the command line, BlockTitle in the message
  const char* help;
};

constexpr BlockKind kBlocks[] = {
    {SourceBlock::Id3v2, "the ID3v2 tag in front of the audio"},
    {SourceBlock::Id3v1, "the ID3v1 tag behind the audio"},
    {SourceBlock::Lyrics3, "the lyrics of the Lyrics3 tag"},
    {SourceBlock::UnknownHeader, "the first kilobyte of the unknown data in front of the first frame"},
    {SourceBlock::UnknownFooter, "the first kilobyte of the unknown data behind the last frame"},
};

// "BLOCK is one of:" and a line for each.
std::string BlockList() {
  std::string text = "BLOCK is one of:";
  for (const BlockKind& b : kBlocks) {
    std::string key(BlockKey(b.block));
    key.resize(std::max<size_t>(key.size() + 1, 16), ' ');
    text += "\n  " + key + b.help;
  }
  return text;
}

const BlockKind* FindBlock(std::string_view name) {
  for (const BlockKind& b : kBlocks) {
    if (BlockKey(b.block) == name) return &b;
  }
  return nullptr;
}

void Print(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

int RunView(std::span<char*> args) {
  CommandLine line("tarnwick-cli view", "BLOCK FILE",
                   "Shows a tag or the unknown data of an MP3 file as the viewer boxes show them: the caption on the "
                   "first line, the text below it.\n\n" +
                       BlockList(),
                   "Exit status: 0 shown, 1 the file could not be analysed, has no such block or its block could not "
                   "be read (the message goes to stderr), 2 wrong usage.");
  std::vector<std::string> operands;
  if (const std::optional<int> ended = line.Parse(args, operands)) return *ended;
  if (operands.size() != 2) return line.Usage("expected a BLOCK and a FILE");
  const BlockKind* block = FindBlock(operands[0]);
  if (!block) return line.Usage("unknown block '" + operands[0] + "'");
  const std::string& path = operands[1];

  TerminalPort port(QuestionPolicy::AnswerNo);
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  TrimSession session;
  const Outcome analysis = session.Load(path, AnalysisMode::SingleFile, context);
  if (!analysis.Ok()) {
    const std::string why = analysis.Stopped() ? "cancelled" : TerminalText(analysis.TextWithReason());
    std::fprintf(stderr, "tarnwick-cli: %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  const SourceLayout& layout = session.Analysis().Layout;
  if (!layout.Found(block->block)) {
    const std::string_view missing = BlockTitle(block->block);
    std::fprintf(stderr, "tarnwick-cli: %s: the file has no %.*s\n", path.c_str(), int(missing.size()), missing.data());
    return 1;
  }

  const ViewerOutcome outcome = ViewBlock(block->block, session.File()->Source(), layout);
  if (outcome.box) {
    Print(stdout, outcome.box->caption + "\n" + TerminalText(outcome.box->text) + "\n");
    return 0;
  }
  if (outcome.warning.empty()) return 0;  // a block of no bytes shows nothing
  ShowWarning(port, outcome.warning);
  return 1;
}

}  // namespace tarnwick::cli
