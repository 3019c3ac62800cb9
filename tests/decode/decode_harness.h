// SPDX-License-Identifier: GPL-3.0-or-later
// What the decode tests share: a file's frame table as the analysis builds it, and whole-file
// decodes by the command-line decoders as 32-bit float samples.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "decode/frame_decoder.h"
#include "engine/analysis_harness.h"
#include "engine/analyze_file.h"
#include "output/test_analysis.h"
#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

inline AnalysisState Analyze(const std::filesystem::path& file, AnalysisMode mode = AnalysisMode::SingleFile) {
  AnalysisState state;
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  EXPECT_TRUE(AnalyzeFile(file.string(), mode, context, state).Ok()) << file;
  return state;
}

inline std::span<const frametype> Records(const AnalysisState& state) {
  return std::span(state.Frames.Frames).first(static_cast<size_t>(state.Frames.Count));
}

inline std::vector<float> FloatsFromCommand(const std::string& command) {
  int status = 0;
  const std::string bytes = RunCommand(command, status);
  EXPECT_EQ(status, 0) << command;
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// libmpg123's whole-file decode, as its own player gives it: nothing skipped, the seek-header
// frame not decoded.
inline std::vector<float> Mpg123Floats(const std::filesystem::path& file) {
  return FloatsFromCommand("mpg123 -q --no-gapless -e f32 -s " + Quoted(file) + " 2>/dev/null");
}

// ffmpeg's decode as a user gets it (its own gapless trimming).
inline std::vector<float> FfmpegFloats(const std::filesystem::path& file) {
  return FloatsFromCommand("ffmpeg -nostdin -v error -i " + Quoted(file) + " -f f32le -");
}

// The frame table of a file of any MPEG version (the analysis takes MPEG-1 only): Layer III frames
// back to back behind an optional ID3v2 tag, a leading "Xing"/"Info" frame left out as the
// single-file analysis does. Only what the decoder reads is filled in.
inline FrameTable WalkAnyVersion(const std::filesystem::path& file) {
  constexpr int kLsfKbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  constexpr int kMpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  const std::vector<uint8_t> bytes = ReadBytes(file);
  FrameTable table;
  size_t pos = 0;
  bool first = true;
  if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
    pos = 10 + ((size_t{bytes[6]} << 21) | (size_t{bytes[7]} << 14) | (size_t{bytes[8]} << 7) | bytes[9]);
  }
  while (pos + 4 <= bytes.size() && bytes[pos] == 0xFF && (bytes[pos + 1] & 0xE0) == 0xE0) {
    const int version = (bytes[pos + 1] >> 3) & 3;
    const int bitrate = bytes[pos + 2] >> 4;
    const int rateIndex = (bytes[pos + 2] >> 2) & 3;
    if (version == 1 || rateIndex == 3 || ((bytes[pos + 1] >> 1) & 3) != 1) break;
    const int rate = kRates[version][rateIndex];
    const int kbps = version == 3 ? kMpeg1Kbps[bitrate] : kLsfKbps[bitrate];
    const int length = (version == 3 ? 144000 : 72000) * kbps / rate + ((bytes[pos + 2] >> 1) & 1);
    if (kbps == 0 || pos + static_cast<size_t>(length) > bytes.size()) break;
    const std::string head(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos) + 60);
    const bool seekHeader = first && (head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos);
    first = false;
    if (!seekHeader) {
      frametype record;
      record.framepos = static_cast<int64_t>(pos);
      record.framelen = length;
      record.estimatedlen = length;
      table.Frames.push_back(record);
    }
    pos += static_cast<size_t>(length);
  }
  table.Count = static_cast<int32_t>(table.Frames.size());
  return table;
}

// Runs a shell command that makes a test file; fails the test when it does not succeed.
inline void Make(const std::string& command) {
  int status = 0;
  RunCommand(command + " 2>&1", status);
  ASSERT_EQ(status, 0) << command;
}

// Speech-like sound as the fixtures script makes it: voiced sweeps with noise, hisses and a pause,
// between half-second silences. Quiet parts leave bits over that loud ones spend, so frames
// borrow as much of the bit reservoir as the format allows.
inline void MakeSpeechWav(const std::filesystem::path& wav, int rate, int channels) {
  const std::filesystem::path dir = wav.parent_path();
  const std::string format = " -R -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 ";
  Make("sox" + format + Quoted(dir / "v1.wav") +
       " synth 0.9 sine 180-320 sine mix 540 pinknoise amod 5 tremolo 4 70 vol 0.5");
  Make("sox" + format + Quoted(dir / "n1.wav") + " synth 0.25 whitenoise vol 0.4");
  Make("sox" + format + Quoted(dir / "v2.wav") + " synth 0.7 sine 260-150 sine mix 780 tremolo 7 60 vol 0.45");
  Make("sox" + format + Quoted(dir / "p.wav") + " trim 0 0.15");
  Make("sox " + Quoted(dir / "v1.wav") + " " + Quoted(dir / "n1.wav") + " " + Quoted(dir / "p.wav") + " " +
       Quoted(dir / "v2.wav") + " " + Quoted(dir / "n1.wav") + " " + Quoted(wav) + " pad 0.5 0.5");
}

}  // namespace tarnwick::testing
