// SPDX-License-Identifier: GPL-3.0-or-later
// `tarnwick-cli batch [options] PATH...`: trim many files with one set of choices; each file gets
// its own detection, errors are listed at the end.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "batch/load_names.h"
#include "batch/parallel_batch.h"
#include "cli/batch_json.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/trim_options.h"

namespace tarnwick::cli {
namespace {

// The upper bound ParseJobs enforces for --jobs.
constexpr int kMaxJobs = 64;  // more than any machine this runs on gains from, and few enough descriptors

// The cores this process may run on.
int UsableCores() {
  // The affinity mask counts only the cores this process may run on. If that query fails,
  // hardware_concurrency is used, and since it may return 0 it is raised to at least 1.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The whole text must be the number: "8x" fails because the parse stops before its end, and "0",
// "-3" and "65" are outside 1..kMaxJobs.
std::optional<int> ParseJobs(std::string_view text) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) return std::nullopt;
  return jobs;
}

// Modes that take no folder reject any colon part ("append1:x" is refused). Folder modes need a
// non-empty folder, so "dir:" is refused too. On false, `settings` is left as it was.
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

// A --files-from list, read once every option is known: its name ("-": standard input) and the count
// of PATH operands given before it.
struct NameList {
  // Read only after all options are parsed, so -0 applies to every list wherever it appears.
  std::string name;
  // Used to put the list's names among the operands at the point where the option appeared.
  size_t before = 0;
};

// The whole content of a --files-from list; empty with `error` set when it cannot be read.
std::optional<std::string> ReadNameList(const std::string& name, std::string& error) {
  // Standard input is read but never closed; only a named file is closed.
  const bool fromStdin = name == "-";
  std::FILE* file = fromStdin ? stdin : std::fopen(name.c_str(), "rb");
  if (!file) {
    error = "cannot read the list '" + name + "': " + std::strerror(errno);
    return std::nullopt;
  }
  std::string content;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, n);
  // errno is saved before fclose, which could change it, so the message reports the read's own
  // cause.
  const int cause = errno;
  // ferror tells a read error apart from a normal end of file, since both end the loop.
  const bool failed = std::ferror(file) != 0;
  if (!fromStdin) std::fclose(file);
  if (failed) {
    error = "cannot read the list '" + name + "': " + std::strerror(cause);
    return std::nullopt;
  }
  return content;
}

// Where the lines for the user go, and the --json lines on stdout as each file ends.
class BatchReport {
 public:
  // Keeps `names` by reference, so the vector passed in must live as long as the report.
  BatchReport(const std::vector<std::string>& names, bool json, bool exact)
      : names_(names), json_(json), exact_(exact) {}

  // With --json, stdout holds only the JSON lines, so lines meant for the user go to stderr.
  std::FILE* Human() const { return json_ ? stderr : stdout; }

  // The status is counted before the line is written; these counts feed the summary that End
  // prints.
  void FileEnded(const BatchFileReport& report) {
    if (!json_) return;
    Count(counts_, report.status);
    Line(BatchFileJson(names_[report.index], report, exact_));
  }

  // Every file from `first` on is skipped for `why`, then the summary follows.
  void End(size_t first, const std::string& why, int64_t processed, int64_t saved, bool stopped) {
    if (!json_) return;
    for (size_t i = first; i < names_.size(); ++i) {
      ++counts_.skipped;
      Line(SkippedFileJson(names_[i], why, exact_));
    }
    Line(BatchSummaryJson(names_.size(), processed, saved, counts_, stopped));
  }

 private:
  // Flushed after every line so a reader of the pipe gets each object as soon as its file ends.
  static void Line(const std::string& json) {
    std::fputs(json.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  const std::vector<std::string>& names_;
  const bool json_;
  const bool exact_;
  BatchStatusCounts counts_;
};

}  // namespace

// Parses the options, merges the PATHs with the lists, expands folders, asks the one-folder
// question, turns the trim options into batch settings, then runs the files in parallel or one by
// one and reports the result.
int RunBatch(std::span<char*> args) {
  TrimOptions options;
  BatchSettings settings;
  bool saveAsGiven = false;
  bool subfolders = true;
  // Stays the default unless --jobs replaces it; RunBatchInParallel may still lower it to fit the
  // open-files limit.
  int jobs = UsableCores();
  bool json = false;
  bool nulSeparated = false;
  std::vector<NameList> lists;
  CommandLine line("tarnwick-cli batch", "[options] [PATH...]",
                   "Trims the silence at both ends of every file; a folder stands for its mp3 files and, level by "
                   "level, those of its subfolders.",
                   "Prints the count of files loaded and saved, then every file that failed (with --json on "
                   "stderr).\nExit status: 0 every file done, 1 a file failed or the run stopped, 2 wrong usage (an "
                   "unreadable LIST too).");
  line.Group("Options");
  const std::string saveAsError =
      "--save-as is append1, trimmed, dir:FOLDER, last-dir:FOLDER, same-name-dir:FOLDER or overwrite";
  line.Value(
      "--save-as", "MODE",
      "where each result goes (required):\n"
      "  append1         \"song (1).mp3\" beside the source\n"
      "  trimmed         \"song.trimmed.mp3\" beside the source\n"
      "  dir:FOLDER      the same file name in FOLDER\n"
      "  last-dir:FOLDER the same, as the last-save folder\n"
      "  same-name-dir:FOLDER  the same, as the same-name folder\n"
      "  overwrite       replace every source (needs --yes)\n"
      "an existing target is replaced only after 'OUT exists. Replace it?' was answered Yes (or with --yes)",
      [&](const std::string& value) {
        if (!ParseSaveAs(value, settings)) throw UsageError(saveAsError);
        saveAsGiven = true;
      },
      saveAsError);
  const std::string unchangedError = "--unchanged is never, not-overwrite or always";
  line.Value(
      "--unchanged", "WHEN",
      "write files that nothing would change: never, not-overwrite (except when overwriting; default), always",
      [&](const std::string& when) {
        // Any word other than the three listed is a usage error.
        if (when == "never") settings.noChangeMode = NoChangeMode::Never;
        else if (when == "not-overwrite") settings.noChangeMode = NoChangeMode::NotOverwrite;
        else if (when == "always") settings.noChangeMode = NoChangeMode::Always;
        else throw UsageError(unchangedError);
      },
      unchangedError);
  line.Flag("--no-subfolders", "take only the files directly inside a given folder", [&] { subfolders = false; });
  const std::string jobsError = "--jobs is a whole number from 1 to " + std::to_string(kMaxJobs);
  line.Value(
      "--jobs", "N",
      "files worked on at once (default: the number of cores; fewer when the open-files limit is low); the "
      "results and files are those of one file at a time",
      [&](const std::string& value) {
        const std::optional<int> parsed = ParseJobs(value);
        if (!parsed) throw UsageError(jobsError);
        jobs = *parsed;
      },
      jobsError);
  // A list's names stand where the list stands among the PATHs.
  line.Value(
      "--files-from", "LIST",
      "the PATHs in the file LIST too ('-': standard input), one per line; empty lines are left out",
      [&](const std::string& value) {
        // Records how many operands came before this option, so the list's names go in at that
        // point.
        lists.push_back({value, line.OperandsSoFar()});
      },
      "--files-from needs a LIST file ('-' for standard input)");
  line.Flag("-0,--null",
            "the names in LIST end with a NUL byte (as find's '-print0' writes them), so that they may hold any "
            "character",
            [&] { nulSeparated = true; });
  line.Flag("--json",
            "one JSON object per file and line on stdout as each file ends, in the files' order, then one summary "
            "object; every other line goes to stderr. A file's keys: source, target (null when nothing was to be "
            "written), status (ok; failed; skipped: its target was kept or the run stopped before it; unchanged: "
            "nothing to change, not written), error (the text printed after the file's name; empty when ok or "
            "unchanged), frames_cut_begin, frames_cut_end, frames_added_begin, frames_added_end (a source's "
            "seek-header frame counts as its first), bytes_written; with --exact also exact_samples and "
            "exact_notes. A name that is not UTF-8 is shown with U+FFFD in source or target and given whole in "
            "source_bytes or target_bytes, an array of its byte values. The summary object: "
            "{\"summary\":{loaded, processed, saved (as the closing line), ok, failed, skipped, unchanged, "
            "stopped}}",
            [&] { json = true; });
  AddTrimOptions(line, options, TrimOptionsFor::File, "Trim (a method applies to each file's own detection)");
  std::vector<std::string> operands;
  if (const std::optional<int> ended = line.Parse(args, operands)) return *ended;
  // -0 only changes how lists are split, so it is an error without any list.
  if (nulSeparated && lists.empty()) return line.Usage("-0 (--null) needs --files-from");
  std::vector<std::string> paths;
  // Merge example: operands a b c with a list L given after a make `before` 1, so the result is a,
  // the names in L, b, c.
  size_t next = 0;  // the operands before it are in `paths`
  for (const NameList& list : lists) {
    for (; next < list.before; ++next) paths.push_back(operands[next]);
    std::string error;
    const std::optional<std::string> content = ReadNameList(list.name, error);
    // An unreadable list is reported as wrong usage, matching the exit status 2 described in the
    // help.
    if (!content) return line.Usage(error);
    for (std::string& listed : SplitNameList(*content, nulSeparated ? '\0' : '\n')) paths.push_back(std::move(listed));
  }
  for (; next < operands.size(); ++next) paths.push_back(operands[next]);
  // The message notes when lists were given but every one of them held no names.
  if (paths.empty()) return line.Usage(lists.empty() ? "no PATH given" : "no PATH given (the lists are empty)");
  if (!saveAsGiven) return line.Usage("--save-as is required");
  // Overwriting is accepted only when the question policy answers Yes.
  if (settings.saveMode == BatchSaveMode::Overwrite && options.policy != QuestionPolicy::AnswerYes) {
    return line.Usage("--save-as overwrite replaces every source file; confirm it with --yes");
  }

  // Folders become their mp3 files here; the folder and subfolder counts are used for the question
  // below.
  const LoadedNames loaded = LoadNames(paths, subfolders);
  BatchReport report(loaded.Names, json, options.choices.exact);
  // With nothing to process, a JSON run still gets its summary line, with every count at zero, and
  // the exit status is 1.
  if (loaded.Names.empty()) {
    std::fputs("tarnwick-cli batch: no mp3 files found\n", stderr);
    report.End(0, "", 0, 0, false);
    return 1;
  }

  ProgressBar bar;
  BarPort port(options.policy, bar);
  // If the question is declined, End(0, ...) reports every loaded file as skipped before the
  // summary.
  if (!ConfirmOneFolderTargets(port, settings.saveMode, loaded.FolderCount, loaded.SubfolderCount)) {
    std::fputs("tarnwick-cli batch: nothing written\n", stderr);
    report.End(0, "nothing written", 0, 0, false);
    return 1;
  }

  // In a batch the typed values are the Manual entries; seconds follow each file's frame duration.
  TrimSession session;
  session.Rules().EnterBatchMode();
  // Each side takes its method and level threshold. A Manual side also takes either a frame count,
  // limited to 0..INT32_MAX (5,000,000,000 becomes 2,147,483,647 and -4 becomes 0), or seconds
  // parsed with the system decimal point.
  for (const Side side : kSides) {
    const SideChoice& choice = options.sides[Index(side)];
    settings.checkedMethod[Index(side)] = choice.method;
    settings.levelThresholdDb[Index(side)] = choice.levelThresholdDb;
    if (choice.method != Method::Manual) continue;
    if (choice.frames) {
      settings.manualAudioFrames[Index(side)] = static_cast<int32_t>(std::clamp<int64_t>(*choice.frames, 0, INT32_MAX));
    } else {
      settings.manualSeconds[Index(side)] = ParseSeconds(choice.secondsText, SystemDecimalPoint()).seconds;
    }
  }
  // An existing target is a question here, as in `trim`; `--yes` replaces, `--no` keeps it.
  settings.askBeforeReplacing = true;
  // The options' choices are copied into the settings; RunBatchInParallel gives each job a copy of
  // the rules with them set.
  settings.choices = options.choices;

  bar.Show(std::to_string(loaded.Names.size()) + " files", 0);
  // `done` counts the files ended so far, starting at 1, so names[done - 1] is the file just
  // ended; for 3 of 8 the bar shows "3/8 name" at 37 percent, since 300 / 8 is cut to 37.
  const BatchProgress progress = [&](size_t done, size_t total) {
    bar.Show(std::to_string(done) + "/" + std::to_string(total) + " " + loaded.Names[done - 1],
             static_cast<int>(done * 100 / total));
  };
  // A JSON line goes out as soon as its file is ended; the bar is cleared around it.
  const BatchFileEnded ended = [&](const BatchFileReport& file) {
    if (!json) return;
    bar.Clear();
    report.FileEnded(file);
  };
  BatchResult result;
  // The parallel run is used only with more than one job and more than one file; otherwise the
  // sequential run works with one buffer.
  if (jobs > 1 && loaded.Names.size() > 1) {
    result = RunBatchInParallel(loaded.Names, settings, session.Rules(), port, jobs, progress, ended);
  } else {
    ScanBuffer buffer;
    result = tarnwick::RunBatch(loaded.Names, settings, session, port, buffer, progress, ended);
  }
  bar.Clear();

  std::FILE* human = report.Human();
  // The text shows whether the stop came during a file's analysis; it is also the reason given for
  // the skipped files in JSON.
  const char* stoppedText = result.StoppedDuringAnalysis ? "batch processing (STOPPED)" : "batch processing stopped";
  std::fprintf(human, "%s\n", BatchClosingText(loaded.Names.size(), result.ProcessedCount, result.SavedCount).c_str());
  if (result.Cancelled) std::fprintf(human, "%s\n", stoppedText);
  // Exact entries match the names by index; notes are printed even for files whose exact result
  // was not written.
  for (size_t i = 0; i < result.Exact.size(); ++i) {
    const ExactReport& exact = result.Exact[i];
    if (exact.written) std::fprintf(human, "%s: exact, %s\n", loaded.Names[i].c_str(), PlayLengthText(exact).c_str());
    for (const std::string& note : ExactNotes(exact)) {
      std::fprintf(human, "%s: note: %s\n", loaded.Names[i].c_str(), note.c_str());
    }
  }
  // Only files that were not written are listed; the label tells whether the failure came while
  // saving or before the analysis ended.
  for (size_t i = 0; i < result.BatchErrors.size(); ++i) {
    if (result.BatchWritten[i]) continue;
    const char* kind = result.BatchAnalysed[i] ? "saving error:" : "processing error:";
    std::fprintf(human, "%s: %s %s\n", loaded.Names[i].c_str(), kind, OneLine(result.BatchErrors[i]).c_str());
  }
  // Assumes the processed files are the first ProcessedCount names in order, so every file from
  // that index on is reported as skipped.
  report.End(static_cast<size_t>(result.ProcessedCount), stoppedText, result.ProcessedCount, result.SavedCount,
             result.Cancelled || result.Closing);
  // Status 1 when any processed file was not saved, or when the run stopped or the program was
  // closing.
  return result.SavedCount < result.ProcessedCount || result.Cancelled || result.Closing ? 1 : 0;
}

}  // namespace tarnwick::cli
