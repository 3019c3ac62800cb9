// SPDX-License-Identifier: GPL-3.0-or-later
// What the level method adds to the analysis of a file, on files of 4 minutes, 10 minutes and one
// hour with 2 s of digital silence at each end and a tone between (lame -b 128 at 44.1 kHz
// stereo; the middle is a 10 s part repeated, the ends are encoded with their silence). The level
// method decodes each end only up to the sound, so its time should not grow with the file: the
// goal is at most 15 ms for the hour. Each round analyses the file as the window does, then runs
// the level method (its file opened, the shape probed, both ends detected); the figures are the
// medians of the rounds with the fastest and slowest beside them. Files are built in a temporary
// folder, deleted afterwards.
// Then a batch: tarnwick-cli batch --jobs 1 over 100 files of 54 s built the same way, cut by the
// level method at both ends against Method 1 (the default), written to a folder of their own; the
// goal is at most 1.3 times Method 1's time.
//
//   level_bench [ROUNDS]      (default 9; needs sox and lame: scripts/deps bench)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "decode/frame_decoder.h"
#include "decode/level_detection.h"
#include "engine/analyze_file.h"
#include "engine/source_file.h"
#include "large_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tarnwick::bench::RunChild;

constexpr int kPartSeconds = 10;

// Time this thread has run: on a busy machine wall time also counts the waits for a processor.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Milliseconds {
  std::vector<double> values;
  double Median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double Min() const { return *std::min_element(values.begin(), values.end()); }
  double Max() const { return *std::max_element(values.begin(), values.end()); }
};

bool Run(const std::vector<std::string>& arguments) {
  if (RunChild(arguments).ok) return true;
  std::fprintf(stderr, "%s failed\n", arguments.front().c_str());
  return false;
}

// The head (2 s of silence, then tone), the middle part and the tail (tone, then 2 s of silence),
// each encoded on its own without a seek-header frame so that they join into one stream.
bool EncodeParts(const fs::path& dir) {
  const std::string sox = "sox -R -D -n -r 44100 -c 2 -b 16 ";
  const std::string tone = " synth " + std::to_string(kPartSeconds) + " sine 440 vol 0.5";
  for (const auto& [name, pad] :
       {std::pair{"head", " pad 2 0"}, std::pair{"middle", ""}, std::pair{"tail", " pad 0 2"}}) {
    const fs::path wav = dir / (std::string(name) + ".wav");
    if (std::system((sox + wav.string() + tone + pad).c_str()) != 0) return false;
    if (!Run({"lame", "--quiet", "-t", "-b", "128", wav.string(), (dir / (std::string(name) + ".mp3")).string()})) {
      return false;
    }
  }
  return true;
}

std::vector<char> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool BuildFile(const fs::path& dir, int seconds, const fs::path& file) {
  const std::vector<char> head = Bytes(dir / "head.mp3"), middle = Bytes(dir / "middle.mp3"),
                          tail = Bytes(dir / "tail.mp3");
  std::ofstream out(file, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  for (int k = 0; k < (seconds - 4) / kPartSeconds - 2; ++k)
    out.write(middle.data(), static_cast<std::streamsize>(middle.size()));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  return static_cast<bool>(out.flush());
}

struct Figures {
  Milliseconds analysis, level, analysisCpu, levelCpu;
  int32_t frames = 0;
  tarnwick::LevelResult result;
  tarnwick::PcmShape shape;
};

bool Measure(const fs::path& file, int rounds, Figures& figures) {
  tarnwick::bench::SilentPort port;
  tarnwick::ScanBuffer buffer;
  tarnwick::AnalysisState state;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    double cpu = ThreadCpuMs();
    tarnwick::AnalysisContext context{port, buffer, {}, tarnwick::OnError::Fail};
    if (!tarnwick::AnalyzeFile(file.string(), tarnwick::AnalysisMode::SingleFile, context, state).Ok()) return false;
    figures.analysis.values.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    figures.analysisCpu.values.push_back(ThreadCpuMs() - cpu);

    start = Clock::now();
    cpu = ThreadCpuMs();
    std::shared_ptr<const tarnwick::SourceFile> source;
    if (!tarnwick::SourceFile::Open(file.string(), source).Ok()) return false;
    const tarnwick::ByteSource& reader = *source;
    const std::span<const tarnwick::frametype> records(state.Frames.Frames.data(),
                                                       static_cast<size_t>(state.Frames.Count));
    const std::optional<tarnwick::PcmShape> shape = tarnwick::ProbePcmShape(reader, records);
    if (!shape) return false;
    const int32_t limit = state.Frames.Count / 2 - 1;
    if (!tarnwick::DetectLevel(reader, records, *shape, limit, tarnwick::LevelSettings{}, figures.result).Ok()) {
      return false;
    }
    figures.level.values.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    figures.levelCpu.values.push_back(ThreadCpuMs() - cpu);
    figures.shape = *shape;
  }
  figures.frames = state.Frames.Count;
  return true;
}

void Print(const char* name, const Figures& f) {
  const tarnwick::LevelSide& begin = f.result.sides[tarnwick::Index(tarnwick::Side::Begin)];
  const tarnwick::LevelSide& end = f.result.sides[tarnwick::Index(tarnwick::Side::End)];
  std::printf("%s, %d frames:\n", name, f.frames);
  const auto row = [](const char* what, const Milliseconds& wall, const Milliseconds& cpu) {
    std::printf("  %-13s wall %7.2f ms (%.2f..%.2f)   cpu %7.2f ms (%.2f..%.2f)\n", what, wall.Median(), wall.Min(),
                wall.Max(), cpu.Median(), cpu.Min(), cpu.Max());
  };
  row("analysis", f.analysis, f.analysisCpu);
  row("level method", f.level, f.levelCpu);
  std::printf("  sound from %.4f s (frames fed %lld) to %.4f s (frames fed %lld); %.4f s in all\n",
              begin.Seconds(f.shape), static_cast<long long>(begin.framesFed), end.Seconds(f.shape),
              static_cast<long long>(end.framesFed),
              static_cast<double>(f.frames) * f.shape.samplesPerFrame / f.shape.sampleRateHz);
}

constexpr int kBatchFiles = 100;
constexpr int kBatchFileSeconds = 60;  // 54 s as built: the head, three middles, the tail
constexpr int kBatchRounds = 3;

// Median wall and CPU seconds of `rounds` batch runs with `method` at both ends.
bool TimeBatch(const fs::path& folder, const fs::path& out, const std::string& method, int rounds, Milliseconds& wall,
               Milliseconds& cpu) {
  for (int round = 0; round < rounds; ++round) {
    const tarnwick::bench::ChildRun run =
        RunChild({TARNWICK_CLI_PATH, "batch", "--jobs", "1", "--yes", "--save-as", "dir:" + out.string(), "--begin",
                  method, "--end", method, folder.string()});
    if (!run.ok) {
      std::fprintf(stderr, "batch --begin %s failed\n", method.c_str());
      return false;
    }
    wall.values.push_back(run.wallSeconds * 1e3);
    cpu.values.push_back(run.cpuSeconds * 1e3);
  }
  return true;
}

bool MeasureBatch(const fs::path& scratch, int rounds) {
  const fs::path folder = scratch / "batch", out = scratch / "batch-out";
  fs::create_directories(folder);
  fs::create_directories(out);
  for (int k = 0; k < kBatchFiles; ++k) {
    if (!BuildFile(scratch, kBatchFileSeconds, folder / ("song" + std::to_string(k) + ".mp3"))) return false;
  }
  Milliseconds m1Wall, m1Cpu, levelWall, levelCpu, unused;
  // One untimed run of each brings the files and the program into the cache.
  if (!TimeBatch(folder, out, "m1", 1, unused, unused) || !TimeBatch(folder, out, "level", 1, unused, unused))
    return false;
  for (int round = 0; round < rounds; ++round) {
    if (!TimeBatch(folder, out, "m1", 1, m1Wall, m1Cpu) || !TimeBatch(folder, out, "level", 1, levelWall, levelCpu)) {
      return false;
    }
  }
  std::printf("batch --jobs 1 of %d files of 54 s (2 s of silence at each end), %d rounds:\n", kBatchFiles, rounds);
  const auto row = [](const char* what, const Milliseconds& wall, const Milliseconds& cpu) {
    std::printf("  %-13s wall %7.0f ms (%.0f..%.0f)   cpu %7.0f ms (%.0f..%.0f)\n", what, wall.Median(), wall.Min(),
                wall.Max(), cpu.Median(), cpu.Min(), cpu.Max());
  };
  row("Method 1", m1Wall, m1Cpu);
  row("level method", levelWall, levelCpu);
  std::printf("  level / Method 1: wall %.2f, cpu %.2f (goal <= 1.3)\n", levelWall.Median() / m1Wall.Median(),
              levelCpu.Median() / m1Cpu.Median());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const tarnwick::bench::ScratchFolder scratch;
  if (!EncodeParts(scratch.path())) return 1;
  const std::vector<std::pair<const char*, int>> files = {{"4 minutes", 240}, {"10 minutes", 600}, {"1 hour", 3600}};
  std::vector<Figures> figures(files.size());
  for (size_t k = 0; k < files.size(); ++k) {
    const fs::path file = scratch.path() / ("file" + std::to_string(k) + ".mp3");
    // The first file is measured once untimed: the first rounds of a run are slower throughout.
    Figures warmUp;
    if (!BuildFile(scratch.path(), files[k].second, file) || (k == 0 && !Measure(file, rounds, warmUp)) ||
        !Measure(file, rounds, figures[k])) {
      std::fprintf(stderr, "measuring the %s file failed\n", files[k].first);
      return 1;
    }
  }
  std::printf("Level method (-50 dBFS, 5 ms hold) on top of the analysis, %d rounds:\n", rounds);
  for (size_t k = 0; k < files.size(); ++k) Print(files[k].first, figures[k]);
  std::printf("Goal: the level method adds at most 15 ms to the 1-hour file, as much as to the 10-minute one.\n");
  if (!MeasureBatch(scratch.path(), std::min(rounds, kBatchRounds))) {
    std::fprintf(stderr, "measuring the batch failed\n");
    return 1;
  }
  return 0;
}
