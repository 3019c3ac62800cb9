// SPDX-License-Identifier: GPL-3.0-or-later
// A plain fuzz driver built with the normal compiler (and the sanitizers when asked): it mutates
// seed files with a seeded PRNG for a given time and hands every result to FuzzOne.
//
//   NAME_fuzz [--seconds N] [--seed N] [SEED_FILE...]   mutate (default seeds: tests/fixtures/*.mp3)
//   NAME_fuzz --replay FILE...                           run saved inputs once each
//
// When a check or a sanitizer aborts, the input at hand is saved as crash-NAME-SEED.bin in the
// current folder, and the seed is printed, so the run can be repeated.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace {

// What the abort handler saves; only this driver's own process state.
struct CrashRecord {
  const std::vector<uint8_t>* input = nullptr;
  char path[512] = {};
};
CrashRecord crashRecord;

extern "C" void SaveInputOnAbort(int signal) {
  if (crashRecord.input != nullptr) {
    const int fd = ::open(crashRecord.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      const auto& bytes = *crashRecord.input;
      ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
      (void)ignored;
      ::close(fd);
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Mutator {
 public:
  Mutator(uint64_t seed, const std::vector<std::vector<uint8_t>>& seeds) : rng_(seed), seeds_(seeds) {}

  std::vector<uint8_t> Next() {
    std::vector<uint8_t> data = seeds_[Below(seeds_.size())];
    const size_t rounds = 1 + Below(8);
    for (size_t k = 0; k < rounds; ++k) Mutate(data);
    return data;
  }

 private:
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }

  void Mutate(std::vector<uint8_t>& d) {
    static constexpr uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xE0, 0xE2, 0xF3, 0xFA, 0xFB, 0xFE, 0xFF};
    switch (Below(9)) {
      case 0:  // flip bits
        for (size_t n = 1 + Below(16); n > 0 && !d.empty(); --n) d[Below(d.size())] ^= static_cast<uint8_t>(1u << Below(8));
        break;
      case 1:  // set bytes to values that matter to frame headers
        for (size_t n = 1 + Below(16); n > 0 && !d.empty(); --n) d[Below(d.size())] = kInteresting[Below(sizeof kInteresting)];
        break;
      case 2:  // truncate
        d.resize(Below(d.size() + 1));
        break;
      case 3: {  // splice in a piece of another seed
        const auto& other = seeds_[Below(seeds_.size())];
        const size_t from = Below(other.size()), count = Below(std::min<size_t>(other.size() - from, 4096) + 1);
        d.insert(d.begin() + static_cast<long>(Below(d.size() + 1)), other.begin() + static_cast<long>(from),
                 other.begin() + static_cast<long>(from + count));
        break;
      }
      case 4: {  // a header tag, often with an absurd size, at the front
        const auto tag = TagLike(true);
        d.insert(d.begin(), tag.begin(), tag.end());
        break;
      }
      case 5: {  // a trailing tag or marker
        const auto tag = TagLike(false);
        d.insert(d.end(), tag.begin(), tag.end());
        break;
      }
      case 6: {  // cut out a range
        if (d.empty()) break;
        const size_t from = Below(d.size()), count = Below(std::min<size_t>(d.size() - from, 2048) + 1);
        d.erase(d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(from + count));
        break;
      }
      case 7: {  // repeat a range (frames copied over and over)
        if (d.empty()) break;
        const size_t from = Below(d.size()), count = Below(std::min<size_t>(d.size() - from, 1500) + 1);
        const std::vector<uint8_t> piece(d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(from + count));
        for (size_t n = Below(20); n > 0; --n) d.insert(d.begin() + static_cast<long>(from), piece.begin(), piece.end());
        break;
      }
      default:  // random bytes somewhere
        for (size_t n = Below(64); n > 0 && !d.empty(); --n) d[Below(d.size())] = static_cast<uint8_t>(rng_());
        break;
    }
  }

  std::vector<uint8_t> TagLike(bool header) {
    std::vector<uint8_t> tag;
    auto text = [&tag](const char* s) { tag.insert(tag.end(), s, s + std::strlen(s)); };
    auto bytes = [&](size_t n) {
      for (size_t k = 0; k < n; ++k) tag.push_back(Below(3) == 0 ? 0xFF : static_cast<uint8_t>(rng_()));
    };
    if (header) {
      if (Below(2)) {
        text("ID3");
        bytes(7);  // version, flags and size bytes, top bits and all
      } else {
        text("RIFF");
        bytes(Below(600));
        if (Below(2)) text("data");
      }
      bytes(Below(64));
      return tag;
    }
    switch (Below(3)) {
      case 0:
        text("TAG");
        bytes(Below(140));
        break;
      case 1:
        if (Below(2)) text("LYRICSBEGIN");
        bytes(Below(300));
        text(Below(2) ? "LYRICS200" : "LYRICSEND");
        bytes(Below(2) ? 0 : 128);
        break;
      default:
        text("LYRICSBEGIN");
        bytes(Below(100));
        text("000100LYRICS200TAG");
        bytes(125);
        break;
    }
    return tag;
  }

  std::mt19937_64 rng_;
  const std::vector<std::vector<uint8_t>>& seeds_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  double seconds = 10;
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  bool replay = false;
  std::vector<std::filesystem::path> files;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--seconds" && k + 1 < argc) {
      seconds = std::atof(argv[++k]);
    } else if (arg == "--seed" && k + 1 < argc) {
      seed = std::strtoull(argv[++k], nullptr, 10);
    } else if (arg == "--replay") {
      replay = true;
    } else if (arg == "--help" || arg == "-h") {
      std::printf("Usage: %s [--seconds N] [--seed N] [SEED_FILE...] | --replay FILE...\n", name.c_str());
      return 0;
    } else {
      files.emplace_back(arg);
    }
  }

  if (replay) {
    for (const auto& file : files) {
      const auto data = ReadFile(file);
      FuzzOne(data);
      std::printf("%s: ran %s (%zu bytes)\n", name.c_str(), file.c_str(), data.size());
    }
    return 0;
  }

  if (files.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(TARNWICK_FIXTURE_DIR)) {
      if (entry.path().extension() == ".mp3") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  }
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& file : files) seeds.push_back(ReadFile(file));
  seeds.push_back({});  // the empty input
  for (const auto& s : seeds) FuzzOne(s);

  std::printf("%s: seed %llu, %.0f seconds, %zu seed files\n", name.c_str(), static_cast<unsigned long long>(seed),
              seconds, files.size());
  std::fflush(stdout);
  std::snprintf(crashRecord.path, sizeof crashRecord.path, "crash-%s-%llu.bin", name.c_str(),
                static_cast<unsigned long long>(seed));
  std::signal(SIGABRT, SaveInputOnAbort);
  std::signal(SIGSEGV, SaveInputOnAbort);

  Mutator mutator(seed, seeds);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  std::vector<uint8_t> input;
  crashRecord.input = &input;
  while (std::chrono::steady_clock::now() < end) {
    for (int k = 0; k < 16; ++k, ++runs) {
      input = mutator.Next();
      FuzzOne(input);
    }
  }
  crashRecord.input = nullptr;
  std::printf("%s: %llu inputs, no fault\n", name.c_str(), static_cast<unsigned long long>(runs));
  return 0;
}
