// SPDX-License-Identifier: GPL-3.0-or-later
// `tarnwick-cli trim [options] FILE`: analyse one file, detect its silence, write the trimmed copy.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/trim_options.h"
#include "engine/analyze_file.h"
#include "engine/silence.h"
#include "output/single_file_writer.h"
#include "output/target_names.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kTrimUsage =
    "Usage: tarnwick-cli trim [options] FILE\n"
    "Writes a copy of FILE with the silence at both ends trimmed, without re-encoding.\n\n"
    "Target (one is required):\n"
    "  -o, --output OUT     write to OUT (an existing OUT is replaced only once the\n"
    "                       new file is complete)\n"
    "  --save-as MODE       append1 (\"song (1).mp3\"), trimmed (\"song trimmed.mp3\"),\n"
    "                       or dir:FOLDER (the same file name in FOLDER)\n\n"
    "Trim:\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tarnwick-cli trim: %s\nTry 'tarnwick-cli trim --help'.\n", message.c_str());
  return 2;
}

// Frames of one side: a method's detection, or the typed value bounded as the trim box does.
int32_t SideFrames(const SideChoice& side, int which, const SilenceResult& silence, uint8_t frequencyIndex) {
  if (side.method != TrimMethod::Manual) return silence.At(side.method, which);
  if (side.frames) return static_cast<int32_t>(std::min<int64_t>(*side.frames, silence.Limit));
  return TrimFromText(side.secondsText, frequencyIndex, silence.Limit, SystemDecimalPoint()).frames;
}

std::string FramesAndSeconds(int32_t frames, uint8_t frequencyIndex) {
  return std::to_string(frames) + (frames == 1 ? " frame (" : " frames (") + FramesToSecondsText(frames, frequencyIndex) +
         " s)";
}

}  // namespace

int RunTrim(std::span<char*> args) {
  TrimOptions options;
  std::string file;
  std::string output;
  std::string saveAs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const char* value = i + 1 < args.size() ? args[i + 1] : nullptr;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kTrimUsage, stdout);
      std::fputs(kTrimOptionsHelp, stdout);
      std::fputs("\nExit status: 0 done, 1 failed, 2 wrong usage.\n", stdout);
      return 0;
    }
    std::string error;
    bool usedValue = false;
    if (ParseTrimOption(arg, value, options, usedValue, error)) {
      if (!error.empty()) return UsageError(error);
      if (usedValue) ++i;
    } else if (arg == "-o" || arg == "--output" || arg == "--save-as") {
      if (!value) return UsageError("option " + std::string(arg) + " needs a value");
      (arg == "--save-as" ? saveAs : output) = value;
      ++i;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return UsageError("unknown option '" + std::string(arg) + "'");
    } else if (file.empty()) {
      file = arg;
    } else {
      return UsageError("only one FILE can be trimmed; use 'tarnwick-cli batch' for several");
    }
  }
  if (file.empty()) return UsageError("no FILE given");
  if (output.empty() == saveAs.empty()) return UsageError("give either -o OUT or --save-as MODE");

  std::string target = output;
  if (!saveAs.empty()) {
    const ModeWord mode = SplitModeWord(saveAs);
    if (mode.word == "append1" && !mode.folder) {
      target = SaveAsTarget(SaveAsMode::AppendOne, file, "");
    } else if (mode.word == "trimmed" && !mode.folder) {
      target = SaveAsTarget(SaveAsMode::AppendTrimmed, file, "");
    } else if (mode.word == "dir" && mode.folder && !mode.folder->empty()) {
      target = SaveAsTarget(SaveAsMode::SameNameDir, file, *mode.folder);
    } else {
      return UsageError("--save-as is append1, trimmed or dir:FOLDER");
    }
  }
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) return UsageError("the target '" + target + "' is a folder");

  ProgressBar bar;
  BarPort port(options.policy, bar);
  ScanBuffer buffer;
  AnalysisState state;
  AnalysisContext analysis{port, buffer, [&](int percent) { bar.Show("analysing", percent); }, OnError::TryToContinue};
  const AnalysisOutcome outcome = AnalyzeFile(file, AnalysisMode::SingleFile, analysis, state);
  bar.Clear();
  if (!outcome.ok) {
    if (outcome.cancelled || outcome.closeRequested) {
      std::fputs("tarnwick-cli trim: stopped\n", stderr);
    } else {
      std::fprintf(stderr, "tarnwick-cli trim: %s: Error processing file: %s\n", file.c_str(),
                   OneLine(outcome.error).c_str());
    }
    return 1;
  }
  if (!outcome.warning.empty()) std::fprintf(stderr, "Warning: %s\n", OneLine(outcome.warning).c_str());

  SilenceResult silence;
  DetectSilence(file, state.Frames, true, {false, false}, silence);
  const uint8_t f = state.Summary.MainFrequencyIndex;
  const std::array<int32_t, 2> trimFrames = {SideFrames(options.sides[kBegin], kBegin, silence, f),
                                            SideFrames(options.sides[kEnd], kEnd, silence, f)};
  const TrimPlan plan = ComputeTrimPlan(trimFrames, options.leaveFrames, options.leaveMethod);
  if (!ConfirmSave(port, plan, state.Layout, options.removal)) {
    std::puts("Nothing written.");
    return 0;
  }

  WriterContext writer{port, buffer, [&](int percent) { bar.Show("writing", percent); }};
  const WriteInput input{file, &state, plan, options.removal};
  const SingleWriteResult written = WriteTrimmedFile(WriteMode::Save, target, input, writer);
  bar.Clear();
  if (!written.WriteSucceeded) {
    if (written.end == WriteEnd::Cancelled || written.end == WriteEnd::Closing) {
      std::fputs("tarnwick-cli trim: stopped; nothing written\n", stderr);
    } else {
      std::fprintf(stderr, "tarnwick-cli trim: %s was not written\n", target.c_str());
    }
    return 1;
  }
  const char* sideNames[2] = {"beginning:", "end:"};
  for (int side : {kBegin, kEnd}) {
    std::printf("%-10s cut %s, added %s\n", sideNames[side], FramesAndSeconds(plan.CutFrames[side], f).c_str(),
                FramesAndSeconds(plan.AddFrames[side], f).c_str());
  }
  std::printf("%-10s %s\n", "written:", target.c_str());
  return 0;
}

}  // namespace tarnwick::cli
