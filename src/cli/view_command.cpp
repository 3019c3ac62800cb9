// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli view: the tag and unknown-data viewers on a terminal. The file is analysed as the
// window analyses a loaded file, then the chosen block is shown: the caption on one line and the
// box text below it on stdout, or the warning on stderr.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/terminal_port.h"
#include "common/message_box.h"
#include "engine/analyze_file.h"
#include "session/trim_session.h"
#include "viewers/data_viewer.h"
#include "viewers/id3v1_viewer.h"
#include "viewers/id3v2_viewer.h"
#include "viewers/lyrics3_viewer.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kViewUsage =
    "Usage: tarnwick-cli view BLOCK FILE\n"
    "Shows a tag or the unknown data of an MP3 file as the viewer boxes show them: the caption\n"
    "on the first line, the text below it.\n\n"
    "BLOCK is one of:\n"
    "  id3v2           the ID3v2 tag in front of the audio\n"
    "  id3v1           the ID3v1 tag behind the audio\n"
    "  lyrics3         the lyrics of the Lyrics3 tag\n"
    "  unknown-header  the first kilobyte of the unknown data in front of the first frame\n"
    "  unknown-footer  the first kilobyte of the unknown data behind the last frame\n\n"
    "Exit status: 0 shown, 1 the file could not be analysed, has no such block or its block\n"
    "could not be read (the message goes to stderr), 2 wrong usage.\n";

using Viewer = ViewerOutcome (*)(const std::string& path, const SourceLayout& layout);

struct BlockKind {
  SourceBlock block;  // named BlockKey on the command line, BlockTitle in the message
  Viewer view;
};

constexpr BlockKind kBlocks[] = {
    {SourceBlock::Id3v2, &ViewId3v2Tag},
    {SourceBlock::Id3v1, &ViewId3v1Tag},
    {SourceBlock::Lyrics3, &ViewLyrics3Tag},
    {SourceBlock::UnknownHeader, &ViewUnknownHeader},
    {SourceBlock::UnknownFooter, &ViewUnknownFooter},
};

const BlockKind* FindBlock(std::string_view name) {
  for (const BlockKind& b : kBlocks) {
    if (BlockKey(b.block) == name) return &b;
  }
  return nullptr;
}

int WrongUsage(const std::string& why) {
  std::fprintf(stderr, "tarnwick-cli view: %s\n\n%s", why.c_str(), kViewUsage);
  return 2;
}

void Print(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

int RunView(std::span<char*> args) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const char* a : args) {
    const std::string_view arg = a;
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      operands.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kViewUsage, stdout);
      return 0;
    } else {
      return WrongUsage("unknown option '" + std::string(arg) + "'");
    }
  }
  if (operands.size() != 2) return WrongUsage("expected a BLOCK and a FILE");
  const BlockKind* block = FindBlock(operands[0]);
  if (!block) return WrongUsage("unknown block '" + operands[0] + "'");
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
    std::fprintf(stderr, "tarnwick-cli: %s: the file has no %.*s\n", path.c_str(), int(missing.size()),
                 missing.data());
    return 1;
  }

  const ViewerOutcome outcome = block->view(path, layout);
  if (outcome.box) {
    Print(stdout, outcome.box->caption + "\n" + TerminalText(outcome.box->text) + "\n");
    return 0;
  }
  if (outcome.warning.empty()) return 0;  // a block of no bytes shows nothing
  ShowWarning(port, outcome.warning);
  return 1;
}

}  // namespace tarnwick::cli
