// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoded_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "child_process.h"

namespace tarnwick::bench {
namespace {

constexpr int kRateHz = 44100;
// Where lame -V 9 --resample 44.1 (3.100) gives 34.2 kbps: about three frames of 32 kbps to one
// of 40. The rate climbs steeply with the level around here; the benchmark prints what it got.
constexpr double kNoiseLevel = 0.00385;

// Writes the low `bytes` bytes of `value`, low byte first. For example, 16 over 2 bytes gives 0x10
// 0x00.
void PutLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.put(static_cast<char>((value >> (8 * k)) & 0xFF));
}

}  // namespace

// Writes the 44-byte header and then the samples. For 65 s, frames is 2,866,500 and dataBytes is
// 11,466,000, so the RIFF size is 11,466,036.
bool WriteWav(const std::filesystem::path& file, Signal signal, int seconds) {
  const auto frames = static_cast<uint32_t>(kRateHz * seconds);
  const uint32_t dataBytes = frames * 4;
  std::ofstream out(file, std::ios::binary);
  out.write("RIFF", 4);
  PutLittleEndian(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLittleEndian(out, 16, 4);
  PutLittleEndian(out, 1, 2);  // PCM
  PutLittleEndian(out, 2, 2);  // channels
  PutLittleEndian(out, kRateHz, 4);
  // The byte rate is the rate times 4 bytes per stereo 16-bit frame. The block alignment of 4 and
  // the 16 bits per sample follow it.
  PutLittleEndian(out, kRateHz * 4, 4);
  PutLittleEndian(out, 4, 2);
  PutLittleEndian(out, 16, 2);
  out.write("data", 4);
  PutLittleEndian(out, dataBytes, 4);

  // A 64-bit linear congruential step that wraps modulo 2^64. The two channels draw from it in
  // turn, so they get different noise.
  uint64_t noise = 0x9E3779B97F4A7C15ull;  // a fixed seed: the same file every run
  double lowPassed[2] = {0, 0};
  std::vector<char> samples;
  samples.reserve(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    for (int channel = 0; channel < 2; ++channel) {
      double value = 0;
      if (signal == Signal::Tone) {
        value = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / kRateHz);
      } else {
        noise = noise * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits over 2^53 give [0, 1), which is then stretched to [-1, 1).
        const double white = static_cast<double>(noise >> 11) / static_cast<double>(uint64_t{1} << 53) * 2 - 1;
        // A one-pole low-pass filter, with state kept for each channel.
        lowPassed[channel] = 0.9 * lowPassed[channel] + 0.1 * white;
        value = lowPassed[channel] * kNoiseLevel;
      }
      // The value is rounded to int16, and its two's-complement bit pattern is stored low byte
      // first. The tone's peak, 0.5 × 32767 = 16383.5, rounds to 16384.
      const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767)));
      samples.push_back(static_cast<char>(sample & 0xFF));
      samples.push_back(static_cast<char>(sample >> 8));
    }
  }
  // All samples are gathered in memory and written at once: 11,466,000 bytes for 65 s.
  out.write(samples.data(), static_cast<std::streamsize>(samples.size()));
  // The flush result also reports a file that failed to open.
  return static_cast<bool>(out.flush());
}

bool Encode(const std::filesystem::path& wav, const std::vector<std::string>& options,
            const std::filesystem::path& mp3) {
  // The options go between --quiet and the input and output names.
  std::vector<std::string> arguments = {"lame", "--quiet"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(wav.string());
  arguments.push_back(mp3.string());
  return RunChild(arguments).ok;
}

// The whole part is read into memory. An empty or unreadable part gives false before `file` is
// created. Zero copies give an empty file and true.
bool RepeatWholeFile(const std::filesystem::path& part, int copies, const std::filesystem::path& file) {
  std::ifstream in(part, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return false;
  std::ofstream out(file, std::ios::binary);
  for (int k = 0; k < copies; ++k) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

bool CopyAsCatDoes(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> buffer(128 * 1024);
  ssize_t got = 0;
  // A short write counts as failure. A read error leaves got at -1, and the check below catches
  // it.
  while (ok && (got = read(in, buffer.data(), buffer.size())) > 0)
    ok = write(out, buffer.data(), static_cast<size_t>(got)) == got;
  // Only a read that ended with 0 means the whole file was copied, not a read error.
  ok = ok && got == 0;
  if (in >= 0) close(in);
  // The close of the output is checked too, since a write error can first show there.
  if (out >= 0) ok = close(out) == 0 && ok;
  std::error_code ignored;
  // The source is removed even when the copy failed.
  std::filesystem::remove(from, ignored);
  return ok;
}

bool CacheAsReadFromDisk(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The fsync comes first so the dirty pages are written out. The advice can then drop them, which
  // it can only do for clean pages. The read loop then refills the cache and throws the bytes
  // away.
  bool ok = fsync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  std::vector<char> buffer(1 << 20);
  ssize_t got = 0;
  while (ok && (got = read(fd, buffer.data(), buffer.size())) > 0) {
  }
  ok = ok && got == 0;
  close(fd);
  return ok;
}

}  // namespace tarnwick::bench
