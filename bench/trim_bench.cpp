// SPDX-License-Identifier: GPL-3.0-or-later
// Trim throughput: the 200 MB file of the analysis benchmark (the audio frames of a real file,
// repeated), analysed once, then trimmed and plainly copied with a warm page cache. A
// variable-bitrate fixture makes the trim write a "Xing" frame and its table as well.
// Prints the best of three runs of each, their ratio (goal: 1.5 or less) and the peak memory.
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

  double bestCopy = 1e9;
  double bestTrim = 1e9;
  for (int run = 0; run < 3; ++run) {
    bestCopy = std::min(bestCopy, PlainCopySeconds(source, dir / "copy.mp3", buffer));
    fs::remove(dir / "copy.mp3");
    const auto start = Clock::now();
    const auto result = tarnwick::WriteTrimmedFile(tarnwick::WriteMode::Save, (dir / "trimmed.mp3").string(), input, writer);
    bestTrim = std::min(bestTrim, std::chrono::duration<double>(Clock::now() - start).count());
    if (!result.WriteSucceeded) return 1;
    fs::remove(dir / "trimmed.mp3");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("plain copy: %.3f s\ntrim:       %.3f s\ntrim / copy: %.2f (goal 1.5 or less)\npeak memory: %.1f MB\n",
              bestCopy, bestTrim, bestTrim / bestCopy, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
