// SPDX-License-Identifier: GPL-3.0-or-later
// Trim throughput: the 200 MB file of the analysis benchmark (the audio frames of a real file,
// repeated), analysed once, then trimmed and plainly copied with a warm page cache. A
// variable-bitrate fixture makes the trim write a "Xing" frame and its table as well.
// Prints the best of three runs of each, their ratio (goal: 1.5 or less) and the peak memory; then
// the same trim with sample-exact output over the plain trim (goal: 1.05 or less).
//
//   build/bench/trim_bench [MEGABYTES [FIXTURE]]   (default: 200 cbr128_joint_44k.mp3)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/user_port.h"
#include "engine/analyze_file.h"
#include "large_file.h"
#include "output/exact_output.h"
#include "output/single_file_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double PlainCopySeconds(const fs::path& from, const fs::path& to, tarnwick::ScanBuffer& buffer) {
  const auto start = Clock::now();
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!in || !out) std::abort();
  std::setvbuf(in, nullptr, _IONBF, 0);
  std::setvbuf(out, nullptr, _IONBF, 0);
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
    if (std::fwrite(buffer.data(), 1, n, out) != n) std::abort();
  }
  std::fclose(in);
  std::fclose(out);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of every thread of the process so far.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Best {
  double wall = 1e9;
  double cpu = 1e9;
};

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  const tarnwick::bench::ScratchFolder scratch;
  const fs::path& dir = scratch.path();
  const fs::path source = dir / "big.mp3";
  if (!tarnwick::bench::BuildLargeFile(tarnwick::bench::ResolveFixture(argc > 2 ? argv[2] : "cbr128_joint_44k.mp3"),
                                       megabytes, source)) {
    return 1;
  }
  std::printf("source: %.1f MB\n", static_cast<double>(fs::file_size(source)) / 1e6);

  tarnwick::bench::SilentPort port;
  tarnwick::ScanBuffer buffer;
  tarnwick::AnalysisState state;
  tarnwick::AnalysisContext analysis{port, buffer, {}, tarnwick::OnError::TryToContinue};
  const auto analysisStart = Clock::now();
  if (!tarnwick::AnalyzeFile(source.string(), tarnwick::AnalysisMode::SingleFile, analysis, state).ok) return 1;
  std::printf("analysis: %.3f s, %d frames\n", std::chrono::duration<double>(Clock::now() - analysisStart).count(),
              state.Frames.Count);

  tarnwick::TrimPlan plan;
  plan.CutFrames = {500, 700};
  plan.AddFrames = {10, 10};
  const tarnwick::WriteInput input{source.string(), &state, plan, {}};
  tarnwick::WriterContext writer{port, buffer, {}};
  PlainCopySeconds(source, dir / "warm.mp3", buffer);  // warms the page cache
  fs::remove(dir / "warm.mp3");

  // Exact output plans from the source as the session does, then writes through the same writer.
  const auto timedTrim = [&](bool exact, Best& best) {
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    tarnwick::WriteInput trim = input;
    const tarnwick::ExactPreparation preparation =
        exact ? tarnwick::PrepareExactOutput(source.string(), state, plan) : tarnwick::ExactPreparation{};
    if (exact && !preparation.output) return false;
    if (preparation.output) trim.exact = &*preparation.output;
    const auto result = tarnwick::WriteTrimmedFile(tarnwick::WriteMode::Save, (dir / "trimmed.mp3").string(), trim, writer);
    best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
    best.cpu = std::min(best.cpu, CpuSeconds() - cpuStart);
    fs::remove(dir / "trimmed.mp3");
    return result.WriteSucceeded;
  };
  double bestCopy = 1e9;
  Best trim;
  Best exact;
  for (int run = 0; run < 3; ++run) {
    bestCopy = std::min(bestCopy, PlainCopySeconds(source, dir / "copy.mp3", buffer));
    fs::remove(dir / "copy.mp3");
    if (!timedTrim(false, trim) || !timedTrim(true, exact)) return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("plain copy: %.3f s\ntrim:       %.3f s\ntrim / copy: %.2f (goal 1.5 or less)\npeak memory: %.1f MB\n",
              bestCopy, trim.wall, trim.wall / bestCopy, static_cast<double>(usage.ru_maxrss) / 1024.0);
  // The processor time shows the music CRC's share: it runs on a thread of its own, so it costs
  // wall time only when no second core is free.
  std::printf("exact trim: %.3f s\nexact / trim: %.3f (goal 1.05 or less)\nprocessor time: trim %.3f s, exact %.3f s\n",
              exact.wall, exact.wall / trim.wall, trim.cpu, exact.cpu);
  return 0;
}
