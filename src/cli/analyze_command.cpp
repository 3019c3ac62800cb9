// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli analyze: what the program sees in MP3 files, as text or as JSON lines.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/terminal_port.h"
#include "cli/trim_options.h"
#include "common/number_text.h"
#include "engine/analyze_file.h"
#include "engine/block_detection.h"
#include "engine/info_text.h"
#include "engine/known_tags.h"
#include "engine/silence.h"
#include "report/analysis_json.h"
#include "session/trim_session.h"

namespace tarnwick::cli {
namespace {

// Filled by ParseOptions and then read only. By default errors try to continue, each file is
// analysed as a single file, output is text without records, and the level threshold is
// kDefaultLevelThresholdDb; `files` gets the operands in the order given.
struct Options {
  uint8_t onError = OnError::TryToContinue;
  AnalysisMode mode = AnalysisMode::SingleFile;
  bool json = false;
  bool records = false;
  double levelDb = kDefaultLevelThresholdDb;
  std::vector<std::string> files;
};

// Returns the exit status when the command ends here (help or wrong usage).
std::optional<int> ParseOptions(std::span<char*> args, Options& options) {
  CommandLine line("tarnwick-cli analyze", "[OPTIONS] FILE...",
                   "Scans every frame of each MP3 file, finds the blocks around the audio and the silence at both "
                   "ends, and prints what it found.",
                   "Text output per file: the file name, the information line, the frame count, every block found "
                   "around the audio with its offset and size (and the tags that unknown data is, when it is "
                   "exactly APEv2 or ID3v2 tags), the play-time warning if any, and the frames and seconds of "
                   "silence methods 1 to 3 at the beginning and the end, and the level method's first and last sound "
                   "sample with its seconds (samples as a player counts them, from the first one it plays).\nErrors go "
                   "to stderr as 'FILE: error "
                   "text'. Ctrl+C stops at the next frame batch.\n\nExit status: 0 every file was analysed, 1 some "
                   "file failed, 2 wrong usage.");
  line.Group("Options");
  AddOnErrorOption(line, options.onError);
  // The mode goes unchanged to session.Load for every file, so it applies to the whole command.
  line.Flag("--batch",
            "analyse as one file of a batch: never ask, keep a seek-header (Xing/Info) frame as record 0, give up "
            "after too many bad headers",
            [&] { options.mode = AnalysisMode::Batch; });
  line.Flag("--json",
            "one JSON object per file and line, with the keys file, ok, error, warning, info, frames, play_time, "
            "layout, summary, silence, lame_encoder, encoder_delay and encoder_padding (in samples; null "
            "without a LAME tag), and level_threshold_db, level_begin_sample and level_end_sample (null when no "
            "decoder takes the audio)",
            [&] { options.json = true; });
  line.Flag("--records", "with --json: add 'records', every frame record", [&] { options.records = true; });
  // ReadLevelOption either gives a value or an error text; a bad value becomes a UsageError that
  // carries that text.
  line.Value("--level", "DB", "the level method's threshold in dBFS, from -90 to -1 (default -50)",
             [&](const std::string& text) {
               const LevelOption level = ReadLevelOption(text);
               if (!level.db) throw UsageError(level.error);
               options.levelDb = *level.db;
             });
  // Parse puts the operands into `files`; when it returns a status (help or wrong usage), the
  // command ends with it before any file is read.
  if (const std::optional<int> ended = line.Parse(args, options.files)) return ended;
  // Checked only after Parse because the options may come in any order.
  if (options.records && !options.json) return line.Usage("--records needs --json");
  if (options.files.empty()) return line.Usage("no FILE given");
  return std::nullopt;
}

std::string Seconds(double seconds) { return FormatFixed(seconds, 3, true); }

// Holds references only: `file` and `analyzed` are locals of one loop pass in RunAnalyze, and
// `session` is loaded again for the next file, so a FileResult must be printed within the pass
// that built it.
struct FileResult {
  const std::string& file;
  const AnalyzedFile& analyzed;
  const TrimSession& session;  // its level method detected, when a decoder takes the audio
};

double FrameSeconds(const FileSummary& summary) { return summary.Timing().FrameSeconds(); }

// Everything but the file name is read from the session's current analysis, so this runs right
// after that file's Load; RunAnalyze calls it only when the shown outcome is ok.
void PrintText(const FileResult& r) {
  const AnalysisState& state = r.session.Analysis();
  const SourceLayout& l = state.Layout;
  const FileSummary& s = state.Summary;
  std::printf("%s\n", r.file.c_str());
  std::printf("  %s\n", InfoLine(s).c_str());
  std::printf("  frames: %d\n", state.Frames.Count);
  // Blocks come out in kSourceBlocks order, and the ones not found are skipped, so only the blocks
  // the file has get a line.
  for (const SourceBlock block : kSourceBlocks) {
    const BlockPlace& b = l.Blocks[block];
    if (!b.found) continue;
    // Unknown data that is exactly known tags: they are named behind it.
    const uint8_t knownTags = block == SourceBlock::UnknownHeader   ? l.UnknownHeaderTags
                              : block == SourceBlock::UnknownFooter ? l.UnknownFooterTags
                                                                    : 0;
    // No known tags leaves `tags` empty, so nothing is appended after "bytes".
    const std::string tags = knownTags ? " (" + KnownTagNames(knownTags) + ")" : "";
    const std::string title(BlockTitle(block));
    std::printf("  %s: offset %s, %s bytes%s\n", title.c_str(), FormatThousands(b.offset).c_str(),
                FormatThousands(b.size).c_str(), tags.c_str());
  }
  if (!state.Warning.empty()) std::printf("  warning: %s\n", TerminalText(state.Warning).c_str());
  // Counts become seconds as frames times one frame's duration; for example, 38 frames at 0.026122
  // s per frame print as 0.993 sec.
  const double frameSeconds = FrameSeconds(s);
  for (const Method method : kGainMethods) {
    const int32_t begin = r.session.Rules().Silence().At(method, Side::Begin),
                  end = r.session.Rules().Silence().At(method, Side::End);
    std::printf("  method %d: beginning %d frames (%s sec), end %d frames (%s sec)\n", static_cast<int>(Index(method)),
                begin, Seconds(begin * frameSeconds).c_str(), end, Seconds(end * frameSeconds).c_str());
  }
  const TrimSession& session = r.session;
  // Without a decoded level result, the level line is replaced by a note and the function returns.
  if (!LevelShown(session)) {
    std::printf("  level: the audio cannot be decoded\n");
    return;
  }
  const LoadedFile& file = *session.File();
  // The "no sound within the limit, " prefix appears when the level search found no sound on that
  // side; the sample and seconds are still printed.
  const auto where = [&](Side side) {
    const bool found = file.LevelAt(side)->found;
    return std::string(found ? "" : "no sound within the limit, ") + "sample " +
           FormatThousands(file.LevelPlayedSample(side)) + " (" + Seconds(file.LevelPlayedSeconds(side)) + " sec)";
  };
  std::printf("  level %s dBFS: beginning %s, end %s\n",
              FormatFixed(session.LevelThresholdDb(Side::Begin), 1, true).c_str(), where(Side::Begin).c_str(),
              where(Side::End).c_str());
}

// Written record by record: a long file has hundreds of thousands of them.
void PrintRecordsJson(const FrameTable& table) {
  // The comma goes before each record except the first, so three records print as [r0,r1,r2].
  std::fputs("[", stdout);
  for (int32_t k = 0; k < table.Count; ++k) {
    const std::string record = (k ? "," : "") + FrameRecordJson(table.Frames[static_cast<size_t>(k)]);
    std::fputs(record.c_str(), stdout);
  }
  std::fputs("]", stdout);
}

// One line: the object without records is built whole; records follow one by one.
void PrintJson(const FileResult& r, bool withRecords) {
  // The fields text has no closing brace, so "records" can be added before the single "}" that
  // ends the line.
  std::fputs(AnalysisJsonFields(r.file, r.analyzed, r.session).c_str(), stdout);
  if (withRecords) {
    std::fputs(",\"records\":", stdout);
    // A failed file still gets the key, but with null in place of the array.
    if (r.analyzed.shown.Ok()) {
      PrintRecordsJson(r.session.Analysis().Frames);
    } else {
      std::fputs("null", stdout);
    }
  }
  std::fputs("}\n", stdout);
}

}  // namespace

// One port, buffer, context and session serve every file in turn, so each Load replaces the
// previous file's analysis.
int RunAnalyze(std::span<char*> args) {
  Options options;
  if (const std::optional<int> ended = ParseOptions(args, options)) return *ended;

  // Questions are asked on the terminal only with the prompt on-error choice; otherwise each one
  // is answered No.
  TerminalPort port(options.onError == OnError::Prompt ? QuestionPolicy::Ask : QuestionPolicy::AnswerNo);
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, options.onError};
  // No trim is ever set, so every file's Manual entries stay 0 as a fresh file's are.
  TrimSession session;
  int status = 0;
  for (const std::string& file : options.files) {
    const Outcome outcome = session.Load(file, options.mode, context);
    // A stop ends the whole command with status 1; the files after this one are not analysed.
    if (outcome.Stopped()) {
      std::fprintf(stderr, "%s: analysis cancelled\n", file.c_str());
      return 1;
    }
    const AnalyzedFile analyzed = FinishAnalysis(session, outcome, options.levelDb, options.json);
    const Outcome& shown = analyzed.shown;
    const FileResult result{file, analyzed, session};
    // A failure goes to stderr and sets status 1, but the loop goes on with the next file.
    if (!shown.Ok()) {
      const std::string why = shown.TextWithReason();
      std::fprintf(stderr, "%s: %s\n", file.c_str(), TerminalText(why).c_str());
      status = 1;
    }
    // JSON gives a line for every file, failed ones included; text output prints only files whose
    // outcome is ok.
    if (options.json) {
      PrintJson(result, options.records);
    } else if (shown.Ok()) {
      PrintText(result);
    }
    // Flushed after each file so a reader gets each file's output as soon as it is done.
    std::fflush(stdout);
  }
  return status;
}

}  // namespace tarnwick::cli
