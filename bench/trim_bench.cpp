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
#include <fstream>
#include <string>
#include <vector>

#include "common/user_port.h"
#include "engine/analyze_file.h"
#include "output/single_file_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuietPort : public tarnwick::UserPort {
 public:
  int ShowMessageBox(const std::string& text, uint16_t, const std::string&) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return tarnwick::MessageAnswer::Yes;
  }
  void ProcessEvents() override {}
  tarnwick::RunFlags& Flags() override { return flags_; }

 private:
  tarnwick::RunFlags flags_;
};

std::vector<char> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The audio frames of the fixture, without its leading "Xing"/"Info" frame; empty when the file
// does not start with MPEG-1 Layer III frames.
std::vector<char> AudioFrames(const fs::path& fixture) {
  const std::vector<char> bytes = ReadAll(fixture);
  constexpr int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  constexpr int rates[4] = {44100, 48000, 32000, 0};
  // Length of the frame at `at`, or 0 when there is no usable frame header there.
  const auto length = [&](size_t at) -> size_t {
    if (at + 4 > bytes.size() || static_cast<unsigned char>(bytes[at]) != 0xFF) return 0;
    const auto b2 = static_cast<unsigned char>(bytes[at + 2]);
    const int rate = rates[(b2 >> 2) & 3];
    if (rate == 0 || kbps[b2 >> 4] == 0) return 0;
    return static_cast<size_t>(144000 * kbps[b2 >> 4] / rate + ((b2 >> 1) & 1));
  };
  const size_t first = length(0);  // skip the seek-header frame
  if (first == 0) return {};
  size_t end = first;
  while (length(end) != 0 && end + length(end) <= bytes.size()) end += length(end);
  return {bytes.begin() + static_cast<long>(first), bytes.begin() + static_cast<long>(end)};
}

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
  const fs::path dir = fs::temp_directory_path() / ("tarnwick-trim-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path source = dir / "big.mp3";
  {
    // A path as given, or the name of one of the test fixtures.
    fs::path fixture = argc > 2 ? argv[2] : "cbr128_joint_44k.mp3";
    if (!fs::exists(fixture)) fixture = fs::path(TARNWICK_FIXTURE_DIR) / fixture;
    const std::vector<char> frames = AudioFrames(fixture);
    if (frames.empty()) {
      std::fprintf(stderr, "no MPEG audio frames after the first one in %s\n", fixture.c_str());
      fs::remove_all(dir);
      return 1;
    }
    std::ofstream out(source, std::ios::binary);
    for (long written = 0; written < megabytes * 1000000; written += static_cast<long>(frames.size())) {
      out.write(frames.data(), static_cast<std::streamsize>(frames.size()));
    }
  }
  std::printf("source: %.1f MB\n", static_cast<double>(fs::file_size(source)) / 1e6);

  QuietPort port;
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
  fs::remove_all(dir);
  return 0;
}
