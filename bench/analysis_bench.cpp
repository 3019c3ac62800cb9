// SPDX-License-Identifier: GPL-3.0-or-later
// Analysis throughput against a plain sequential read of the same file, and peak memory.
// Builds a file of at least 200 MB by repeating the frames of a real MP3 file in a temporary
// folder (deleted afterwards), warms the page cache, then times both from the cache.
//
//   analysis_bench [MEGABYTES] [FIXTURE.mp3]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/analyze_file.h"
#include "large_file.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 9;

long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The same 1,000,000-byte reads the scan makes, doing nothing with the bytes.
double PlainReadSeconds(const std::string& path, std::vector<char>& buffer) {
  const auto start = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::setvbuf(f, nullptr, _IONBF, 0);
  size_t total = 0, got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += got;
  std::fclose(f);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return total > 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  const std::filesystem::path fixture = tarnwick::bench::ResolveFixture(argc > 2 ? argv[2] : "cbr128_joint_44k.mp3");
  const tarnwick::bench::ScratchFolder scratch;
  const std::string path = (scratch.path() / "large.mp3").string();
  if (!tarnwick::bench::BuildLargeFile(fixture, megabytes, path)) return 1;
  const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(path));

  std::vector<char> readBuffer(1000000);
  PlainReadSeconds(path, readBuffer);  // warm-up: the file is now in the page cache
  readBuffer.shrink_to_fit();

  tarnwick::bench::SilentPort port;
  tarnwick::ScanBuffer scanBuffer;
  const long rssBefore = MaxRssKiB();
  // One state for all rounds, as the program keeps one: the table's pages are reused.
  tarnwick::AnalysisState state;
  std::vector<double> reads, analyses;
  int32_t frameCount = 0;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    reads.push_back(PlainReadSeconds(path, readBuffer));
    tarnwick::AnalysisContext context{port, scanBuffer, {}, tarnwick::OnError::Fail};
    const auto start = Clock::now();
    ok = ok && tarnwick::AnalyzeFile(path, tarnwick::AnalysisMode::SingleFile, context, state).ok;
    analyses.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    frameCount = state.Frames.Count;
  }
  const long rssAfter = MaxRssKiB();
  if (!ok) {
    std::fprintf(stderr, "analysis failed\n");
    return 1;
  }

  std::sort(reads.begin(), reads.end());
  std::sort(analyses.begin(), analyses.end());
  const double read = reads[kRounds / 2], analysis = analyses[kRounds / 2];  // medians
  std::printf("file: %.1f MB, %d frames\n", static_cast<double>(fileBytes) / 1e6, frameCount);
  // Medians of the rounds, with the fastest and slowest round: a wide spread means a loaded machine.
  std::printf("plain read: %.3f s (%.0f MB/s; rounds %.3f..%.3f s)\n", read, static_cast<double>(fileBytes) / 1e6 / read,
              reads.front(), reads.back());
  std::printf("analysis:   %.3f s (%.0f MB/s; rounds %.3f..%.3f s)\n", analysis,
              static_cast<double>(fileBytes) / 1e6 / analysis, analyses.front(), analyses.back());
  std::printf("ratio analysis / read: %.2f (goal <= 1.5)\n", analysis / read);
  std::printf("peak memory: %.1f MiB (%.1f MiB before the analyses; %.1f bytes per frame above that)\n",
              static_cast<double>(rssAfter) / 1024.0, static_cast<double>(rssBefore) / 1024.0,
              frameCount > 0 ? static_cast<double>(rssAfter - rssBefore) * 1024.0 / frameCount : 0.0);
  return 0;
}
