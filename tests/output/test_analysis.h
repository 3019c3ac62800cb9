// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal frame walk for the writer tests: real files made by an encoder, or by FrameBuilder,
// turned into the frame table, block layout and summary the writers read, without the engine's
// scan. Handles an ID3v2 tag in front, back-to-back frames, and an ID3v1 tag behind.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/analyze_file.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

inline int32_t HeaderFrameLength(const uint8_t* h) {
  constexpr int32_t kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  constexpr int32_t rates[4] = {44100, 48000, 32000, 0};
  const int bitrate = h[2] >> 4;
  const int rate = (h[2] >> 2) & 3;
  if (kbps[bitrate] == 0 || rates[rate] == 0) return 0;
  return 144000 * kbps[bitrate] / rates[rate] + ((h[2] >> 1) & 1);
}

inline bool IsSeekHeaderFrame(const std::vector<uint8_t>& bytes, size_t pos, int32_t length) {
  for (size_t k = pos + 4; k + 4 <= pos + static_cast<size_t>(length) && k < pos + 60; ++k) {
    const std::string tag(bytes.begin() + static_cast<long>(k), bytes.begin() + static_cast<long>(k) + 4);
    if (tag == "Xing" || tag == "Info") return true;
  }
  return false;
}

// `keepSeekHeader`: the batch analysis keeps a leading "Xing"/"Info" frame as record 0.
inline AnalysisState WalkFrames(const std::filesystem::path& file, bool keepSeekHeader) {
  const std::vector<uint8_t> bytes = ReadBytes(file);
  AnalysisState state;
  SourceLayout& layout = state.Layout;
  layout.FileSize = static_cast<int64_t>(bytes.size());
  size_t pos = 0;
  if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
    const size_t size = (size_t{bytes[6]} << 21) | (size_t{bytes[7]} << 14) | (size_t{bytes[8]} << 7) | bytes[9];
    layout.Blocks[SourceBlock::Id3v2] = {true, 0, static_cast<int64_t>(size + 10)};
    pos = size + 10;
  }
  size_t end = bytes.size();
  if (end >= 128 && bytes[end - 128] == 'T' && bytes[end - 127] == 'A' && bytes[end - 126] == 'G') {
    layout.Blocks[SourceBlock::Id3v1] = {true, static_cast<int64_t>(end - 128), 128};
    end -= 128;
  }
  layout.ScanStart = static_cast<int64_t>(pos);
  layout.FirstFrameOffset = static_cast<int64_t>(pos);
  std::array<int32_t, 3> freq{};
  std::array<int32_t, 4> mode{};
  std::array<int32_t, 15> rate{};
  bool first = true;
  while (pos + 4 <= end && bytes[pos] == 0xFF && (bytes[pos + 1] & 0xE0) == 0xE0) {
    const int32_t length = HeaderFrameLength(&bytes[pos]);
    if (length <= 0 || pos + static_cast<size_t>(length) > end) break;
    const bool seek = first && IsSeekHeaderFrame(bytes, pos, length);
    first = false;
    if (!seek || keepSeekHeader) {
      frametype f;
      f.freqb = (bytes[pos + 2] >> 2) & 3;
      f.stereo = bytes[pos + 3] >> 6;
      f.kbps = bytes[pos + 2] >> 4;
      f.spec = static_cast<uint8_t>((bytes[pos + 3] & 0x30) | (seek ? 1 : 0));
      f.framepos = static_cast<int64_t>(pos);
      f.estimatedlen = length;
      f.framelen = length;
      state.Frames.Frames.push_back(f);
      ++freq[f.freqb % 3];
      ++mode[f.stereo];
      ++rate[f.kbps % 15];
      if (state.Frames.Frames.size() == 2) state.Summary.FirstModeExtension = bytes[pos + 3] & 0x30;
    }
    pos += static_cast<size_t>(length);
  }
  state.Frames.Count = static_cast<int32_t>(state.Frames.Frames.size());
  if (pos < end) {
    layout.Blocks[SourceBlock::UnknownFooter] = {true, static_cast<int64_t>(pos), static_cast<int64_t>(end - pos)};
  }
  FileSummary& s = state.Summary;
  for (uint8_t k = 0; k < 3; ++k)
    if (freq[k] > freq[s.MainFrequencyIndex]) s.MainFrequencyIndex = k;
  for (uint8_t k = 0; k < 4; ++k)
    if (mode[k] > mode[s.MainChannelMode]) s.MainChannelMode = k;
  int used = 0;
  for (uint8_t k = 0; k < 15; ++k) {
    if (rate[k] > 0) {
      ++used;
      s.BitrateIndex = k;
    }
  }
  if (used != 1) s.BitrateIndex = 0;
  s.SilenceBitrateIndex = s.BitrateIndex > 0 ? static_cast<uint8_t>(s.BitrateIndex - 1) : 0;
  state.AnalysisOk = true;
  return state;
}

// Runs a command and returns its standard output; `status` gets the exit status.
inline std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  status = pclose(pipe);
  return out;
}

inline std::string Quoted(const std::filesystem::path& path) {
  std::string q = "'";
  for (char c : path.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Decoded {
  bool clean = false;   // the decoder printed no error and ended with status 0
  long packets = -1;    // audio frames the demuxer delivered
  double duration = 0;  // seconds the container reports
  std::string errors;
};

// Decodes the whole file with ffmpeg (errors shown) and counts its frames with ffprobe.
inline Decoded DecodeWithFfmpeg(const std::filesystem::path& file) {
  Decoded d;
  int status = 0;
  d.errors = RunCommand("ffmpeg -nostdin -v error -i " + Quoted(file) + " -f null - 2>&1", status);
  d.clean = status == 0 && d.errors.empty();
  const std::string packets = RunCommand(
      "ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets -of csv=p=0 " +
          Quoted(file),
      status);
  if (status == 0 && !packets.empty()) d.packets = std::stol(packets);
  const std::string duration =
      RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quoted(file), status);
  if (status == 0 && !duration.empty()) d.duration = std::stod(duration);
  return d;
}

}  // namespace tarnwick::testing
