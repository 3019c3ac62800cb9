// SPDX-License-Identifier: GPL-3.0-or-later
// `tarnwick-cli trim [options] FILE`: analyse one file, detect its silence, write the trimmed copy.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/trim_options.h"
#include "common/number_text.h"
#include "common/replacement_file.h"
#include "engine/analyze_file.h"
#include "output/replace_question.h"
#include "output/single_file_writer.h"
#include "output/target_names.h"
#include "session/trim_session.h"

namespace tarnwick::cli {
namespace {

// For example, 1 gives "1 frame (… s)" and 3 gives "3 frames (… s)". The seconds come from
// FramesToSecondsText for this timing.
std::string FramesAndSeconds(int32_t frames, FrameTiming timing) {
  return std::to_string(frames) + (frames == 1 ? " frame (" : " frames (") + FramesToSecondsText(frames, timing) +
         " s)";
}

}  // namespace

// Works in a fixed order. It reads the options and resolves the target, then settles the replace
// question before any work starts. After that it loads and analyses, applies the side choices,
// confirms, writes and reports. A declined confirmation still exits 0.
int RunTrim(std::span<char*> args) {
  TrimOptions options;
  uint8_t onError = OnError::Prompt;
  std::string output;
  std::string saveAs;
  CommandLine line("tarnwick-cli trim", "[options] FILE",
                   "Writes a copy of FILE with the silence at both ends trimmed, without re-encoding.",
                   "Exit status: 0 done, 1 failed, 2 wrong usage.");
  line.Group("Target (one is required)");
  line.Value("-o,--output", "OUT",
             "write to OUT; an existing OUT (the source included) is replaced only after 'OUT exists. Replace it?' "
             "was answered Yes (or with --yes), and only once the new file is complete; a device or FIFO is "
             "written into, '-' is standard output",
             [&](const std::string& value) { output = value; });
  line.Value("--save-as", "MODE",
             "append1 (\"song (1).mp3\"), trimmed (\"song trimmed.mp3\"), or dir:FOLDER (the same file name in "
             "FOLDER)",
             [&](const std::string& value) { saveAs = value; });
  AddTrimOptions(line, options, TrimOptionsFor::File, "Trim");
  AddOnErrorOption(line, onError);
  std::vector<std::string> files;
  // A value from Parse means the run ends here, with that status.
  if (const std::optional<int> ended = line.Parse(args, files)) return *ended;
  if (files.size() > 1) return line.Usage("only one FILE can be trimmed; use 'tarnwick-cli batch' for several");
  if (files.empty()) return line.Usage("no FILE given");
  const std::string& file = files.front();
  // Exactly one of the two targets is required: having neither or both is a usage error.
  if (output.empty() == saveAs.empty()) return line.Usage("give either -o OUT or --save-as MODE");

  std::string target = output;
  if (!saveAs.empty()) {
    const ModeWord mode = SplitModeWord(saveAs);
    // A folder after append1 or trimmed is refused, and so is "dir:" with an empty folder.
    if (mode.word == "append1" && !mode.folder) {
      target = SaveAsTarget(SaveAsMode::AppendOne, file, "");
    } else if (mode.word == "trimmed" && !mode.folder) {
      target = SaveAsTarget(SaveAsMode::AppendTrimmed, file, "");
    } else if (mode.word == "dir" && mode.folder && !mode.folder->empty()) {
      target = SaveAsTarget(SaveAsMode::SameNameDir, file, *mode.folder);
    } else {
      return line.Usage("--save-as is append1, trimmed or dir:FOLDER");
    }
  }
  std::error_code ec;
  // The error_code form does not throw; a missing target is simply not a folder.
  if (std::filesystem::is_directory(target, ec)) return line.Usage("the target '" + target + "' is a folder");
  // toStandardOutput covers any name that DescriptorNamedBy resolves to standard output. The
  // terminal refusal below checks only the literal "-".
  const bool toStandardOutput = DescriptorNamedBy(target) == STDOUT_FILENO;
  if (target == "-" && isatty(STDOUT_FILENO)) {
    return line.Usage("will not write MP3 data to a terminal; redirect standard output or give -o FILE");
  }
  // With the MP3 on standard output, what is said about it goes to stderr.
  std::FILE* report = toStandardOutput ? stderr : stdout;

  // The port keeps a reference to the bar, so the bar is declared first and outlives the port.
  ProgressBar bar;
  BarPort port(options.policy, bar);
  // Asked before the work starts; the answer holds until the rename.
  const std::optional<ReplacePolicy> policy = AskBeforeReplacing(port, target);
  // No policy means replacing an existing target was answered No, whether by --no, by the user, or
  // for lack of a terminal.
  if (!policy) {
    std::fprintf(stderr, "tarnwick-cli trim: %s exists and was not replaced (--yes replaces it)\n", target.c_str());
    return 1;
  }

  ScanBuffer buffer;
  TrimSession session;
  AnalysisContext analysis{port, buffer, [&](int percent) { bar.Show("analysing", percent); }, onError};
  session.Rules().UseExactOutput(options.choices.exact);  // known before the load: the audio is summed as it is read
  const Outcome outcome = session.Load(file, AnalysisMode::SingleFile, analysis);
  // The bar is cleared before any message, so the message starts on a clean line.
  bar.Clear();
  if (!outcome.Ok()) {
    // A stopped run is reported in one line, without the file name or a reason.
    if (outcome.Stopped()) {
      std::fputs("tarnwick-cli trim: stopped\n", stderr);
    } else {
      std::fprintf(stderr, "tarnwick-cli trim: %s: Error processing file: %s\n", file.c_str(),
                   OneLine(outcome.TextWithReason()).c_str());
    }
    return 1;
  }
  // A warning does not stop the trim; it is printed and the work goes on.
  const std::string& warning = session.Analysis().Warning;
  if (!warning.empty()) std::fprintf(stderr, "Warning: %s\n", OneLine(warning).c_str());

  // The side choices are applied only after the load, because a level side is set through the
  // loaded session, and that step can fail.
  if (const Outcome applied = ApplyTrimOptions(options, session); !applied.Ok()) {
    std::fprintf(stderr, "tarnwick-cli trim: %s: Error processing file: %s\n", file.c_str(),
                 OneLine(applied.TextWithReason()).c_str());
    return 1;
  }
  const WritePlan plan = session.PrepareWrite();
  // Declining here is not a failure: the run exits 0 and says so on the report stream.
  if (!ConfirmSave(port, plan)) {
    std::fputs("Nothing written.\n", report);
    return 0;
  }

  AbandonedTemporarySweep sweep;
  WriterContext writer{port, buffer, [&](int percent) { bar.Show("writing", percent); }, {}, &sweep};
  // The replace answer given before the analysis is used now, at the write.
  const Outcome saved = WriteTrimmedFile(plan, target, writer, *policy);
  bar.Clear();
  if (!saved.Ok()) {
    if (saved.Stopped()) {
      std::fputs("tarnwick-cli trim: stopped; nothing written\n", stderr);
    } else if (saved.kind == FailureKind::SourceChanged) {
      std::fprintf(stderr, "tarnwick-cli trim: %s changed since it was analysed; nothing was written\n", file.c_str());
    } else if (saved.kind == FailureKind::TargetExists) {
      std::fprintf(stderr, "tarnwick-cli trim: %s appeared during the write and was not replaced\n", target.c_str());
    } else {
      // The system reason is appended only when the outcome carries one.
      const std::string reason = saved.cause ? " (" + saved.cause.message() + ")" : "";
      std::fprintf(stderr, "tarnwick-cli trim: %s was not written%s\n", target.c_str(), reason.c_str());
    }
    return 1;
  }
  const WriteReport& written = plan.report;
  const FrameTiming f = written.timing;
  const char* sideNames[2] = {"beginning:", "end:"};
  const TrimPlan& cut = written.trim;  // the plain trim's plan when exact output fell back
  for (const Side side : kSides) {
    const size_t s = Index(side);
    // Samples inside a frame are cut only where the exact output could hide them.
    const bool atEdge = side == Side::Begin ? written.exact.beginAtFrameEdge : written.exact.endAtFrameEdge;
    // Samples are shown only when exact output was written and that end is not at a frame edge.
    const int32_t samples = written.exact.written && !atEdge ? cut.CutSamples[s] : 0;
    const int32_t perFrame = f.SamplesPerFrame();
    std::string cutText = FramesAndSeconds(cut.CutFrames[s], f);
    // For example, 10 frames of 1152 samples plus 300 samples at 44100 Hz gives 11820 / 44100 ≈
    // 0.268 s. The product is taken in 64 bits, so a large frame count cannot overflow int32.
    if (samples > 0 && perFrame > 0 && written.exact.sampleRate > 0) {
      const double seconds =
          static_cast<double>(int64_t{cut.CutFrames[s]} * perFrame + samples) / written.exact.sampleRate;
      cutText = std::to_string(cut.CutFrames[s]) + (cut.CutFrames[s] == 1 ? " frame" : " frames") + " and " +
                std::to_string(samples) + " samples (" + FormatFixed(seconds, 3, true) + " s)";
    }
    std::fprintf(report, "%-10s cut %s, added %s\n", sideNames[s], cutText.c_str(),
                 FramesAndSeconds(cut.AddFrames[s], f).c_str());
  }
  if (written.droppedIncompleteLast) {
    std::fputs("note:      the incomplete last frame was left out (silent frames follow it)\n", report);
  }
  if (written.exact.written) std::fprintf(report, "%-10s %s\n", "exact:", PlayLengthText(written.exact).c_str());
  for (const std::string& note : ExactNotes(written.exact)) std::fprintf(report, "%-10s %s\n", "note:", note.c_str());
  std::fprintf(report, "%-10s %s\n", "written:", target.c_str());
  return 0;
}

}  // namespace tarnwick::cli
