// SPDX-License-Identifier: GPL-3.0-or-later
// `tarnwick-cli batch [options] PATH...`: trim many files with one set of choices; each file gets
// its own detection, errors are listed at the end.
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/trim_options.h"
#include "batch/load_names.h"
#include "batch/batch_run.h"
#include "batch/parallel_batch.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kBatchUsage =
    "Usage: tarnwick-cli batch [options] PATH...\n"
    "Trims the silence at both ends of every file; a folder stands for its mp3 files and,\n"
    "level by level, those of its subfolders.\n\n"
    "  --save-as MODE       where each result goes (required):\n"
    "                         append1         \"song (1).mp3\" beside the source\n"
    "                         trimmed         \"song.trimmed.mp3\" beside the source\n"
    "                         dir:FOLDER      the same file name in FOLDER\n"
    "                         last-dir:FOLDER the same, as the last-save folder\n"
    "                         same-name-dir:FOLDER  the same, as the same-name folder\n"
    "                         overwrite       replace every source (needs --yes)\n"
    "                       an existing target is replaced only after 'OUT exists.\n"
    "                       Replace it?' was answered Yes (or with --yes)\n"
    "  --unchanged WHEN     write files that nothing would change: never,\n"
    "                       not-overwrite (except when overwriting; default), always\n"
    "  --no-subfolders      take only the files directly inside a given folder\n"
    "  --jobs N             files worked on at once (default: the number of cores);\n"
    "                       the results and files are those of one file at a time\n\n"
    "Trim (a method applies to each file's own detection):\n";

constexpr int kMaxJobs = 64;  // more than any machine this runs on gains from, and few enough descriptors

// The cores this process may run on.
int UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::optional<int> ParseJobs(std::string_view text) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) return std::nullopt;
  return jobs;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tarnwick-cli batch: %s\nTry 'tarnwick-cli batch --help'.\n", message.c_str());
  return 2;
}

bool ParseSaveAs(std::string_view text, BatchSettings& settings) {
  const ModeWord mode = SplitModeWord(text);
  const bool hasFolder = mode.folder && !mode.folder->empty();
  if (mode.word == "append1" && !mode.folder) {
    settings.saveMode = BatchSaveMode::AppendOne;
  } else if (mode.word == "trimmed" && !mode.folder) {
    settings.saveMode = BatchSaveMode::AppendTrimmed;
  } else if (mode.word == "overwrite" && !mode.folder) {
    settings.saveMode = BatchSaveMode::Overwrite;
  } else if (mode.word == "dir" && hasFolder) {
    settings.saveMode = BatchSaveMode::BatchDir;
    settings.folders.batchSaveDir = *mode.folder;
  } else if (mode.word == "last-dir" && hasFolder) {
    settings.saveMode = BatchSaveMode::LastSaveDir;
    settings.folders.lastSaveDir = *mode.folder;
  } else if (mode.word == "same-name-dir" && hasFolder) {
    settings.saveMode = BatchSaveMode::SameNameDir;
    settings.folders.sameNameDir = *mode.folder;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int RunBatch(std::span<char*> args) {
  TrimOptions options;
  BatchSettings settings;
  bool saveAsGiven = false;
  bool subfolders = true;
  int jobs = UsableCores();
  std::vector<std::string> paths;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const char* value = i + 1 < args.size() ? args[i + 1] : nullptr;
    if (optionsEnded || !arg.starts_with("-") || arg == "-") {
      paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      std::fputs(kBatchUsage, stdout);
      std::fputs(kTrimLengthHelp, stdout);
      std::fputs(kRemovalHelp, stdout);
      std::fputs(
          "\nPrints the count of files loaded and saved, then every file that failed.\n"
          "Exit status: 0 every file done, 1 a file failed or the run stopped, 2 wrong usage.\n",
          stdout);
      return 0;
    }
    std::string error;
    bool usedValue = false;
    if (ParseTrimOption(arg, value, options, usedValue, error)) {
      if (!error.empty()) return UsageError(error);
      if (usedValue) ++i;
    } else if (arg == "--save-as") {
      if (!value || !ParseSaveAs(value, settings)) {
        return UsageError("--save-as is append1, trimmed, dir:FOLDER, last-dir:FOLDER, same-name-dir:FOLDER or overwrite");
      }
      saveAsGiven = true;
      ++i;
    } else if (arg == "--unchanged") {
      const std::string_view when = value ? value : "";
      if (when == "never") settings.noChangeMode = NoChangeMode::Never;
      else if (when == "not-overwrite") settings.noChangeMode = NoChangeMode::NotOverwrite;
      else if (when == "always") settings.noChangeMode = NoChangeMode::Always;
      else return UsageError("--unchanged is never, not-overwrite or always");
      ++i;
    } else if (arg == "--no-subfolders") {
      subfolders = false;
    } else if (arg == "--jobs") {
      const std::optional<int> parsed = ParseJobs(value ? value : "");
      if (!parsed) return UsageError("--jobs is a whole number from 1 to " + std::to_string(kMaxJobs));
      jobs = *parsed;
      ++i;
    } else {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
  }
  if (paths.empty()) return UsageError("no PATH given");
  if (!saveAsGiven) return UsageError("--save-as is required");
  if (settings.saveMode == BatchSaveMode::Overwrite && options.policy != QuestionPolicy::AnswerYes) {
    return UsageError("--save-as overwrite replaces every source file; confirm it with --yes");
  }

  const LoadedNames loaded = LoadNames(paths, subfolders);
  if (loaded.Names.empty()) {
    std::fputs("tarnwick-cli batch: no mp3 files found\n", stderr);
    return 1;
  }

  ProgressBar bar;
  BarPort port(options.policy, bar);
  if (!ConfirmOneFolderTargets(port, settings.saveMode, loaded.FolderCount, loaded.SubfolderCount)) {
    std::fputs("tarnwick-cli batch: nothing written\n", stderr);
    return 1;
  }

  // In a batch the typed values are the Manual entries; seconds follow each file's frame duration.
  TrimSession session;
  session.EnterBatchMode();
  for (const Side side : kSides) {
    const SideChoice& choice = options.sides[Index(side)];
    settings.checkedMethod[Index(side)] = choice.method;
    if (choice.method != Method::Manual) continue;
    if (choice.frames) {
      session.SetManualFrames(side, *choice.frames);
    } else {
      settings.manualSeconds[Index(side)] = ParseSeconds(choice.secondsText, SystemDecimalPoint()).seconds;
    }
  }
  // An existing target is a question here, as in `trim`; `--yes` replaces, `--no` keeps it.
  settings.askBeforeReplacing = true;
  settings.leaveFrames = options.leaveFrames;
  settings.leaveMethod = options.leaveMethod;
  settings.removal = options.removal;
  settings.removalByDefault = options.removalByDefault;
  settings.exact = options.exact;

  bar.Show(std::to_string(loaded.Names.size()) + " files", 0);
  const BatchProgress progress = [&](size_t done, size_t total) {
    bar.Show(std::to_string(done) + "/" + std::to_string(total) + " " + loaded.Names[done - 1],
             static_cast<int>(done * 100 / total));
  };
  BatchResult result;
  if (jobs > 1 && loaded.Names.size() > 1) {
    result = RunBatchInParallel(loaded.Names, settings, session, port, jobs, progress);
  } else {
    ScanBuffer buffer;
    result = tarnwick::RunBatch(loaded.Names, settings, session, port, buffer, progress);
  }
  bar.Clear();

  std::printf("%s\n", BatchClosingText(loaded.Names.size(), result.ProcessedCount, result.SavedCount).c_str());
  if (result.Cancelled) std::puts(result.StoppedDuringAnalysis ? "batch processing (STOPPED)" : "batch processing stopped");
  for (size_t i = 0; i < result.Exact.size(); ++i) {
    const ExactReport& exact = result.Exact[i];
    if (exact.written) std::printf("%s: exact, %s\n", loaded.Names[i].c_str(), PlayLengthText(exact).c_str());
    for (const std::string& note : ExactNotes(exact)) std::printf("%s: note: %s\n", loaded.Names[i].c_str(), note.c_str());
  }
  for (size_t i = 0; i < result.BatchErrors.size(); ++i) {
    if (result.BatchWritten[i]) continue;
    const char* kind = result.BatchAnalysed[i] ? "saving error:" : "processing error:";
    std::printf("%s: %s %s\n", loaded.Names[i].c_str(), kind, OneLine(result.BatchErrors[i]).c_str());
  }
  return result.SavedCount < result.ProcessedCount || result.Cancelled || result.Closing ? 1 : 0;
}

}  // namespace tarnwick::cli
