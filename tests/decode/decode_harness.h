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
#include "engine/analyze_file.h"
#include "output/test_analysis.h"
#include "support/fake_user_port.h"

namespace tarnwick::testing {

inline AnalysisState Analyze(const std::filesystem::path& file, AnalysisMode mode = AnalysisMode::SingleFile) {
  AnalysisState state;
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  EXPECT_TRUE(AnalyzeFile(file.string(), mode, context, state).ok) << file;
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

// Runs a shell command that makes a test file; fails the test when it does not succeed.
inline void Make(const std::string& command) {
  int status = 0;
  RunCommand(command + " 2>&1", status);
  ASSERT_EQ(status, 0) << command;
}

}  // namespace tarnwick::testing
