// SPDX-License-Identifier: GPL-3.0-or-later
// The whole `tarnwick-cli trim` (analysis, detection, write) side by side with the tools a user
// could run instead, every program a process of its own, the page cache warm:
//   - trim against `cp` and `ffmpeg -ss 1 -c copy` on a 208 MB CBR file (200 copies of a 65 s
//     file from lame -b 128 -t), and against `cp` on a 1.2 GB file (1154 copies) with --large;
//   - a cut of the first second with sample-exact output (--exact) against the same cut without
//     it (the file has no silence, so the default trim is a copy; with a cut, both move the kept
//     frames off the source's page alignment, which the in-kernel copy pays for);
//   - the trim's peak memory above the 16 MiB I/O buffer, per frame;
//   - `tarnwick-cli batch --jobs 2` against `--jobs 1` over 200 copies of the 65 s file (1 MB).
// The sources are in the page cache as a read from the disk leaves them. Each line gives the
// median of several rounds; the programs take turns within a round. The files live in a temporary
// folder that is removed at the end.
//
//   trim_bench [--rounds N] [--large] [--cli PATH]      (needs lame: scripts/deps bench)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "encoded_files.h"
#include "engine/analyze_file.h"
#include "engine/source_file.h"
#include "large_file.h"
#include "output/single_file_writer.h"
#include "output/write_plan.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::bench::ChildRun;
using tarnwick::bench::RunChild;

constexpr double kBufferMiB = 16.0;
constexpr int kFileCopies = 200;        // of the 65 s file: 208 MB
constexpr int kLargeFileCopies = 1154;  // 1.2 GB
constexpr int kBatchFiles = 200;

struct Options {
  int rounds = 5;
  bool large = false;
  std::string cli = TARNWICK_CLI;
};

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Wall times of one program over the rounds, and the largest peak memory of any round.
struct Timings {
  std::vector<double> wall;
  std::vector<double> cpu;
  long maxResidentKiB = 0;
  bool ok = true;

  void Add(const ChildRun& run) {
    ok = ok && run.ok;
    wall.push_back(run.wallSeconds);
    cpu.push_back(run.cpuSeconds);
    maxResidentKiB = std::max(maxResidentKiB, run.peakMemoryKiB);
  }
  double Wall() const { return Median(wall); }
};

bool Analyze(const fs::path& file, tarnwick::AnalysisState& state) {
  tarnwick::bench::SilentPort port;
  tarnwick::ScanBuffer buffer;
  tarnwick::AnalysisContext context{port, buffer, {}, tarnwick::OnError::TryToContinue};
  return tarnwick::AnalyzeFile(file.string(), tarnwick::AnalysisMode::SingleFile, context, state).Ok() &&
         state.Frames.Count > 0;
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The write alone, in this process, from an analysis made before: what the writer adds to a copy.
ChildRun TimedWrite(const tarnwick::AnalysisState& state, const fs::path& source, const fs::path& output) {
  std::shared_ptr<const tarnwick::SourceFile> opened;
  if (!tarnwick::SourceFile::Open(source.string(), opened).Ok()) return {};
  tarnwick::bench::SilentPort port;
  tarnwick::ScanBuffer buffer;
  tarnwick::WriterContext writer{port, buffer, {}};
  tarnwick::TrimPlan plan;
  plan.CutFrames = {500, 700};
  plan.AddFrames = {10, 10};
  tarnwick::WriteRequest request;
  request.analysis = &state;
  request.source = opened;
  request.trim = request.plainTrim = plan;
  ::sync();
  ChildRun run;
  const double cpuBefore = OwnCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  // Planning the output is part of the write.
  run.ok = tarnwick::WriteTrimmedFile(tarnwick::PrepareWrite(request), output.string(), writer).Ok();
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = OwnCpuSeconds() - cpuBefore;
  std::error_code ignored;
  fs::remove(output, ignored);
  return run;
}

// One timed run from a settled start: no dirty pages of an earlier run are being written back.
ChildRun TimedRun(const std::vector<std::string>& argv, const fs::path& output) {
  ::sync();
  const ChildRun run = RunChild(argv);
  std::error_code ignored;
  fs::remove_all(output, ignored);
  return run;
}

// Medians, the fastest and slowest round, and the cores used (cpu / wall: a wide spread of rounds
// or fewer cores than there are jobs means other work held the machine).
void PrintTimes(const char* name, const Timings& t) {
  std::printf("  %-22s %7.3f s wall, %7.3f s cpu, %.2f cores (rounds %.3f..%.3f)%s\n", name, t.Wall(), Median(t.cpu),
              Median(t.cpu) / t.Wall(), *std::min_element(t.wall.begin(), t.wall.end()),
              *std::max_element(t.wall.begin(), t.wall.end()), t.ok ? "" : "  FAILED");
}

// The system's load averages over 1, 5 and 15 minutes: how busy the machine was around the run.
std::string LoadAverages() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The trim of one file against a plain copy (and, when asked, ffmpeg's cut without re-encoding).
bool CompareOnFile(const Options& options, const fs::path& folder, const fs::path& source, bool withFfmpeg) {
  tarnwick::AnalysisState state;
  if (!Analyze(source, state)) {
    std::fprintf(stderr, "no frames in %s\n", source.c_str());
    return false;
  }
  const int32_t frames = state.Frames.Count;
  std::printf("\n%s: %.1f MB, %d frames, %d rounds\n", source.filename().c_str(),
              static_cast<double>(fs::file_size(source)) / 1e6, frames, options.rounds);
  const bool ffmpeg = withFfmpeg && tarnwick::bench::ProgramFound("ffmpeg");
  if (withFfmpeg && !ffmpeg) std::printf("  (ffmpeg not found: its comparison is left out)\n");
  const std::string out = (folder / "out.mp3").string();
  Timings copy, trim, cutOne, exact, cut, write;
  for (int round = 0; round < options.rounds; ++round) {
    copy.Add(TimedRun({"cp", source.string(), out}, out));
    trim.Add(TimedRun({options.cli, "trim", "--yes", source.string(), "-o", out}, out));
    cutOne.Add(TimedRun({options.cli, "trim", "--yes", "--begin", "1", source.string(), "-o", out}, out));
    exact.Add(TimedRun({options.cli, "trim", "--yes", "--begin", "1", "--exact", source.string(), "-o", out}, out));
    write.Add(TimedWrite(state, source, out));
    if (ffmpeg) {
      const std::vector<std::string> ffmpegCut = {"ffmpeg", "-nostdin",      "-v", "error", "-y", "-ss", "1",
                                                  "-i",     source.string(), "-c", "copy",  out};
      cut.Add(TimedRun(ffmpegCut, out));
    }
  }
  PrintTimes("cp", copy);
  PrintTimes("tarnwick-cli trim", trim);
  PrintTimes("trim --begin 1", cutOne);
  PrintTimes("  the same, --exact", exact);
  if (ffmpeg) PrintTimes("ffmpeg -ss 1 -c copy", cut);
  PrintTimes("the write alone", write);
  std::printf("  trim / cp:     %.2f (goal <= 2.0)\n", trim.Wall() / copy.Wall());
  std::printf("  write / cp:    %.2f (the write without the analysis, in this process)\n", write.Wall() / copy.Wall());
  std::printf("  exact / trim:  %.2f (goal <= 1.05; both cutting the first second)\n", exact.Wall() / cutOne.Wall());
  if (ffmpeg) std::printf("  trim / ffmpeg: %.2f\n", trim.Wall() / cut.Wall());
  const double peakMiB = static_cast<double>(trim.maxResidentKiB) / 1024.0;
  std::printf("  trim peak memory: %.1f MiB = 16 MiB + %.1f bytes per frame (goal <= 16 MiB + 28 x %d = %.1f MiB)\n",
              peakMiB, (peakMiB - kBufferMiB) * 1024.0 * 1024.0 / frames, frames,
              kBufferMiB + 28.0 * frames / (1024.0 * 1024.0));
  return copy.ok && trim.ok && cutOne.ok && exact.ok && write.ok;
}

// A batch over many small files with one job and with two.
bool CompareBatchJobs(const Options& options, const fs::path& folder, const fs::path& part) {
  const fs::path in = folder / "batch-in";
  const fs::path out = folder / "batch-out";
  fs::create_directories(in);
  for (int k = 0; k < kBatchFiles; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.mp3", k);
    fs::copy_file(part, in / name);
    if (!tarnwick::bench::CacheAsReadFromDisk(in / name)) return false;
  }
  std::printf("\nbatch of %d files of %.1f MB, %d rounds\n", kBatchFiles,
              static_cast<double>(fs::file_size(part)) / 1e6, options.rounds);
  Timings one, two;
  const auto batch = [&](const char* jobs) {
    fs::create_directories(out);
    return TimedRun({options.cli, "batch", "--jobs", jobs, "--yes", "--save-as", "dir:" + out.string(), in.string()},
                    out);
  };
  for (int round = 0; round < options.rounds; ++round) {
    one.Add(batch("1"));
    two.Add(batch("2"));
  }
  PrintTimes("batch --jobs 1", one);
  PrintTimes("batch --jobs 2", two);
  std::printf("  jobs 1 / jobs 2: %.2f (goal >= 1.7 on 2 cores; this machine has %ld)\n", one.Wall() / two.Wall(),
              sysconf(_SC_NPROCESSORS_ONLN));
  return one.ok && two.ok;
}

// `copies` copies of the 65 s file, in the page cache as a read from the disk leaves them.
bool BuildSource(const fs::path& part, int copies, const fs::path& source) {
  return tarnwick::bench::RepeatWholeFile(part, copies, source) && tarnwick::bench::CacheAsReadFromDisk(source);
}

int Usage() {
  std::fputs("usage: trim_bench [--rounds N] [--large] [--cli PATH]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--large") {
      options.large = true;
    } else if (arg == "--rounds" && hasValue) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--cli" && hasValue) {
      options.cli = argv[++i];
    } else {
      return Usage();
    }
  }
  const tarnwick::bench::ScratchFolder scratch;
  const fs::path& folder = scratch.path();
  const fs::path wav = folder / "tone.wav";
  const fs::path part = folder / "65s.mp3";
  if (!tarnwick::bench::WriteWav(wav, tarnwick::bench::Signal::Tone, 65) ||
      !tarnwick::bench::Encode(wav, {"-b", "128", "-t"}, part)) {
    std::fputs("cannot encode the 65 s file (is lame installed? scripts/deps bench)\n", stderr);
    return 1;
  }
  fs::remove(wav);
  std::printf("program: %s\nload average at the start: %s\n", options.cli.c_str(), LoadAverages().c_str());
  bool ok = true;
  {
    const fs::path source = folder / "208mb.mp3";
    if (!BuildSource(part, kFileCopies, source)) return 1;
    ok = CompareOnFile(options, folder, source, true) && ok;
    fs::remove(source);
  }
  if (options.large) {
    const fs::path source = folder / "1200mb.mp3";
    if (!BuildSource(part, kLargeFileCopies, source)) return 1;
    ok = CompareOnFile(options, folder, source, false) && ok;
    fs::remove(source);
  } else {
    std::printf("\n(the 1.2 GB file is built and timed with --large)\n");
  }
  ok = CompareBatchJobs(options, folder, part) && ok;
  std::printf("\nload average at the end: %s\n", LoadAverages().c_str());
  return ok ? 0 : 1;
}
