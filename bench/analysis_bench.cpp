// SPDX-License-Identifier: GPL-3.0-or-later
// Analysis speed against what a user would compare it with, all measured in one run:
//   - tarnwick-cli analyze against mp3val (both run as processes) on a 208 MB CBR file: 200 copies
//     of a 65 s file from lame -b 128 -t, about 498,000 frames; wall and CPU time of the child;
//   - the analysis against a plain read of the file (1,000,000-byte reads, in this process) on a
//     VBR file of about 34 kbps (lame -V 9 of quiet noise, its frames repeated to 200 MB), where
//     the many small frames make the per-frame work count most, and on the CBR file;
//   - the analysis of a 1.2 GB CBR file;
//   - the analysis of two 208 MB MPEG-2 files (22.05 kHz) against the 208 MB MPEG-1 CBR file, per
//     byte and per frame: one of 128 kbps, whose frames are as long as the MPEG-1 file's (418
//     bytes), and one of 64 kbps, the audiobook kind, with twice the frames in as many bytes.
// Every file is built in a temporary folder (deleted afterwards). The rounds run twice: first
// with the files in the page cache as cat left them when it wrote them (small pages: mapping is
// dear, as for mp3val), then as a read from the disk leaves them (large folios: mapping is cheap
// and a plain read faster). Each figure is the median of the rounds, with the fastest and slowest
// round beside it: a wide spread means a busy machine.
//
//   analysis_bench [ROUNDS]      (default 7; needs lame and mp3val: scripts/deps bench)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "encoded_files.h"
#include "engine/analyze_file.h"
#include "large_file.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::bench::ChildRun;
using Clock = std::chrono::steady_clock;

constexpr int kCbrCopies = 200;      // of the 65 s file: 208 MB
constexpr int kLargeCopies = 1154;   // 1.2 GB
constexpr int kLowRateCopies = 400;  // of the 65 s file at 64 kbps: 208 MB (at 128 kbps: 200 copies)
constexpr int64_t kVbrMegabytes = 200;
constexpr int kLargeRounds = 3;

struct Timing {
  double wall = 0;
  double cpu = 0;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <typename Work>
Timing Time(Work work) {
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  if (!work()) {
    std::fprintf(stderr, "a timed run failed\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), CpuSeconds() - cpu};
}

// The same 1,000,000-byte reads the scan used to make, doing nothing with the bytes.
bool PlainRead(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  static std::vector<char> buffer(1000000);
  size_t total = 0, got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += got;
  std::fclose(f);
  return total > 0;
}

// One analysis as the window runs it: the state (and the pages of its table) kept from the last.
struct Analyzer {
  tarnwick::bench::SilentPort port;
  tarnwick::ScanBuffer buffer;
  tarnwick::AnalysisState state;
  bool operator()(const fs::path& file) {
    tarnwick::AnalysisContext context{port, buffer, {}, tarnwick::OnError::Fail};
    return tarnwick::AnalyzeFile(file.string(), tarnwick::AnalysisMode::SingleFile, context, state).Ok();
  }
};

ChildRun Child(const std::vector<std::string>& arguments) {
  ChildRun run = tarnwick::bench::RunChild(arguments);
  if (!run.ok) {
    std::fprintf(stderr, "%s failed\n", arguments.front().c_str());
    std::exit(1);
  }
  return run;
}

struct Series {
  std::vector<double> values;
  double Median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

struct Measured {
  Series wall, cpu;
  void Add(Timing t) {
    wall.values.push_back(t.wall);
    cpu.values.push_back(t.cpu);
  }
  void Add(const ChildRun& run) { Add(Timing{run.wallSeconds, run.cpuSeconds}); }
};

void PrintRow(const char* name, const Measured& m) {
  std::printf("  %-22s wall %7.3f s (%.3f..%.3f)   cpu %7.3f s (%.3f..%.3f)\n", name, m.wall.Median(), m.wall.Min(),
              m.wall.Max(), m.cpu.Median(), m.cpu.Min(), m.cpu.Max());
}

void PrintRatio(const char* name, const Measured& ours, const Measured& theirs, const char* goal) {
  std::printf("  %-22s wall %7.2f     cpu %7.2f   (goal %s)\n", name, ours.wall.Median() / theirs.wall.Median(),
              ours.cpu.Median() / theirs.cpu.Median(), goal);
}

void PrintAgainstRead(const char* title, const Measured& read, const Measured& analysis, const char* goal) {
  std::printf("%s, in this process:\n", title);
  PrintRow("plain read", read);
  PrintRow("analysis", analysis);
  PrintRatio("analysis / read", analysis, read, goal);
}

struct Results {
  Measured mp3val, tarnwickCli, cbrRead, cbrAnalysis, vbrRead, vbrAnalysis, largeRead, largeAnalysis, lowRateRead,
      lowRateAnalysis, lowRate128Read, lowRate128Analysis;
};

struct Files {
  fs::path cbr, vbr, large, lowRate, lowRate128;
  int64_t cbrFrames = 0, lowRateFrames = 0;
};

double PerByte(const Measured& m, const fs::path& file, bool cpu) {
  return (cpu ? m.cpu : m.wall).Median() / static_cast<double>(fs::file_size(file));
}

Results RunRounds(const Files& files, const std::string& cli, int rounds, Analyzer& analyze) {
  Results r;
  for (int round = 0; round < rounds; ++round) {
    r.mp3val.Add(Child({"mp3val", files.cbr.string()}));
    r.tarnwickCli.Add(Child({cli, "analyze", files.cbr.string()}));
    r.cbrRead.Add(Time([&] { return PlainRead(files.cbr); }));
    r.cbrAnalysis.Add(Time([&] { return analyze(files.cbr); }));
    r.vbrRead.Add(Time([&] { return PlainRead(files.vbr); }));
    r.vbrAnalysis.Add(Time([&] { return analyze(files.vbr); }));
    r.lowRateRead.Add(Time([&] { return PlainRead(files.lowRate); }));
    r.lowRateAnalysis.Add(Time([&] { return analyze(files.lowRate); }));
    r.lowRate128Read.Add(Time([&] { return PlainRead(files.lowRate128); }));
    r.lowRate128Analysis.Add(Time([&] { return analyze(files.lowRate128); }));
  }
  for (int round = 0; round < std::min(rounds, kLargeRounds); ++round) {
    r.largeRead.Add(Time([&] { return PlainRead(files.large); }));
    r.largeAnalysis.Add(Time([&] { return analyze(files.large); }));
  }
  return r;
}

void Print(const char* state, const Results& r, const Files& files) {
  std::printf("\n=== files in the page cache %s\n", state);
  std::printf("208 MB CBR, as processes:\n");
  PrintRow("mp3val", r.mp3val);
  PrintRow("tarnwick-cli analyze", r.tarnwickCli);
  PrintRatio("tarnwick-cli / mp3val", r.tarnwickCli, r.mp3val, "<= 0.35 wall and cpu");
  PrintAgainstRead("34 kbps VBR", r.vbrRead, r.vbrAnalysis, "<= 1.3");
  PrintAgainstRead("208 MB CBR", r.cbrRead, r.cbrAnalysis, "<= 1.5");
  PrintAgainstRead("1.2 GB CBR", r.largeRead, r.largeAnalysis, "as for 208 MB");
  PrintAgainstRead("22.05 kHz 128 kbps", r.lowRate128Read, r.lowRate128Analysis, "as for MPEG-1");
  PrintAgainstRead("22.05 kHz 64 kbps", r.lowRateRead, r.lowRateAnalysis, "as for MPEG-1");
  const auto ratio = [&](const char* name, double wall, double cpu, const char* goal) {
    std::printf("  %-22s wall %7.2f     cpu %7.2f   (%s)\n", name, wall, cpu, goal);
  };
  ratio("128 kbps / MPEG-1, byte",
        PerByte(r.lowRate128Analysis, files.lowRate128, false) / PerByte(r.cbrAnalysis, files.cbr, false),
        PerByte(r.lowRate128Analysis, files.lowRate128, true) / PerByte(r.cbrAnalysis, files.cbr, true),
        "goal <= 1: no dearer per byte for frames as long");
  ratio("64 kbps / MPEG-1, byte",
        PerByte(r.lowRateAnalysis, files.lowRate, false) / PerByte(r.cbrAnalysis, files.cbr, false),
        PerByte(r.lowRateAnalysis, files.lowRate, true) / PerByte(r.cbrAnalysis, files.cbr, true),
        "twice the frames in as many bytes");
  const double frames = static_cast<double>(files.lowRateFrames) / static_cast<double>(files.cbrFrames);
  ratio("64 kbps / MPEG-1, frame", r.lowRateAnalysis.wall.Median() / r.cbrAnalysis.wall.Median() / frames,
        r.lowRateAnalysis.cpu.Median() / r.cbrAnalysis.cpu.Median() / frames, "goal <= 1");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string cli = TARNWICK_CLI_PATH;
  for (const std::string& program : {std::string("lame"), std::string("mp3val"), cli}) {
    if (!tarnwick::bench::ProgramFound(program)) {
      std::fprintf(stderr, "%s not found (scripts/deps bench installs lame and mp3val)\n", program.c_str());
      return 1;
    }
  }

  using tarnwick::bench::Signal;
  const tarnwick::bench::ScratchFolder scratch;
  const fs::path& dir = scratch.path();
  const fs::path tone = dir / "tone.wav", noise = dir / "noise.wav", part = dir / "65s.mp3", vbrPart = dir / "34k.mp3",
                 lowRatePart = dir / "65s22k.mp3", lowRate128Part = dir / "65s22k128.mp3";
  // Built under other names, then copied as cat copies them.
  const fs::path cbr = dir / "built208.mp3", vbr = dir / "built34.mp3", large = dir / "built1200.mp3",
                 lowRate = dir / "built22k.mp3", lowRate128 = dir / "built22k128.mp3";
  std::fprintf(stderr, "encoding and writing the files...\n");
  if (!tarnwick::bench::WriteWav(tone, Signal::Tone, 65) ||
      !tarnwick::bench::WriteWav(noise, Signal::QuietNoise, 120) ||
      !tarnwick::bench::Encode(tone, {"-b", "128", "-t"}, part) ||
      !tarnwick::bench::Encode(noise, {"-V", "9", "--resample", "44.1"}, vbrPart) ||
      !tarnwick::bench::Encode(tone, {"-b", "64", "--resample", "22.05", "-t"}, lowRatePart) ||
      !tarnwick::bench::RepeatWholeFile(lowRatePart, kLowRateCopies, lowRate) ||
      !tarnwick::bench::Encode(tone, {"-b", "128", "--resample", "22.05", "-t"}, lowRate128Part) ||
      !tarnwick::bench::RepeatWholeFile(lowRate128Part, kLowRateCopies / 2, lowRate128) ||
      !tarnwick::bench::RepeatWholeFile(part, kCbrCopies, cbr) ||
      !tarnwick::bench::RepeatWholeFile(part, kLargeCopies, large) ||
      !tarnwick::bench::BuildLargeFile(vbrPart, kVbrMegabytes, vbr)) {
    std::fprintf(stderr, "cannot build the files\n");
    return 1;
  }
  Files files{dir / "cbr208.mp3", dir / "vbr34.mp3", dir / "cbr1200.mp3", dir / "lsf64k208.mp3",
              dir / "lsf128k208.mp3"};
  if (!tarnwick::bench::CopyAsCatDoes(cbr, files.cbr) || !tarnwick::bench::CopyAsCatDoes(vbr, files.vbr) ||
      !tarnwick::bench::CopyAsCatDoes(large, files.large) || !tarnwick::bench::CopyAsCatDoes(lowRate, files.lowRate) ||
      !tarnwick::bench::CopyAsCatDoes(lowRate128, files.lowRate128)) {
    std::fprintf(stderr, "cannot copy the files\n");
    return 1;
  }

  Analyzer analyze;
  const auto describe = [&](const fs::path& file, const char* what) -> int64_t {
    if (!analyze(file)) {
      std::fprintf(stderr, "%s: analysis failed\n", file.c_str());
      std::exit(1);
    }
    const double bytes = static_cast<double>(fs::file_size(file));
    const double seconds = tarnwick::PlayTimeSeconds(analyze.state.Summary);
    std::printf("%-11s %7.1f MB, %9d frames, %6.1f kbps  %s\n", file.filename().c_str(), bytes / 1e6,
                analyze.state.Frames.Count, bytes * 8 / seconds / 1000, what);
    return analyze.state.Frames.Count;
  };
  files.cbrFrames = describe(files.cbr, "200 copies of a 65 s file from lame -b 128 -t");
  describe(files.vbr, "lame -V 9 --resample 44.1 of quiet noise, its frames repeated");
  describe(files.large, "1154 copies of the 65 s file");
  files.lowRateFrames = describe(files.lowRate, "400 copies of the 65 s file from lame -b 64 --resample 22.05 -t");
  describe(files.lowRate128, "200 copies of the 65 s file from lame -b 128 --resample 22.05 -t");
  std::printf("%d rounds (the 1.2 GB file: %d)\n", rounds, std::min(rounds, kLargeRounds));

  const Results written = RunRounds(files, cli, rounds, analyze);
  for (const fs::path& file : {files.cbr, files.vbr, files.large, files.lowRate, files.lowRate128}) {
    if (!tarnwick::bench::CacheAsReadFromDisk(file)) {
      std::fprintf(stderr, "cannot read %s back\n", file.c_str());
      return 1;
    }
  }
  const Results readBack = RunRounds(files, cli, rounds, analyze);
  Print("as cat left them when it wrote them", written, files);
  Print("as a read from the disk leaves them", readBack, files);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\npeak memory of this process: %.1f MiB (the 1.2 GB file's records: %.1f MiB)\n",
              static_cast<double>(usage.ru_maxrss) / 1024,
              static_cast<double>(analyze.state.Frames.Frames.size() * sizeof(tarnwick::frametype)) / 1048576);
  return 0;
}
