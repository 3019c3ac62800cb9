// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the analysis on bytes written to a test's own folder, and on the same bytes in memory.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "engine/analyze_file.h"
#include "engine/source_file.h"
#include "support/fake_user_port.h"
#include "support/frame_builder.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

struct Analysis {
  Outcome outcome;
  AnalysisState state;
  std::vector<int> progress;
};

// One scan buffer for the whole test program, as the program has one for its lifetime.
inline ScanBuffer& SharedBuffer() {
  static ScanBuffer buffer;
  return buffer;
}

inline Analysis AnalyzePath(const std::string& path, AnalysisMode mode, uint8_t onError, FakeUserPort& port) {
  Analysis a;
  AnalysisContext context{port, SharedBuffer(), [&a](int percent) { a.progress.push_back(percent); }, onError};
  a.outcome = AnalyzeFile(path, mode, context, a.state);
  return a;
}

// Analyses the bytes twice, as a file and in memory, and expects the two analyses to agree in
// every record, block and count and in what the user was asked: every test of the analysis is
// also one of the in-memory source.
inline Analysis AnalyzeBytes(const std::vector<uint8_t>& bytes, AnalysisMode mode, uint8_t onError,
                             FakeUserPort& port) {
  TempDir dir;
  const auto file = WriteFrames(dir, "input.mp3", bytes);
  const size_t messagesBefore = port.messages.size();
  FakeUserPort memoryPort;
  memoryPort.answers = port.answers;
  memoryPort.unscriptedYesNo = port.unscriptedYesNo;
  memoryPort.flags = port.flags;
  Analysis a = AnalyzePath(file.string(), mode, onError, port);
  // A test that stops the analysis at a chosen yield point keeps to its one run.
  if (port.onProcessEvents) return a;

  Analysis m;
  AnalysisContext context{memoryPort, SharedBuffer(), [&m](int percent) { m.progress.push_back(percent); }, onError};
  const MemorySource source{std::span<const uint8_t>(bytes)};
  m.outcome = AnalyzeSource(source, mode, context, m.state);
  EXPECT_EQ(m.outcome.Ok(), a.outcome.Ok());
  EXPECT_EQ(m.outcome.text, a.outcome.text);
  EXPECT_EQ(BatchNoteOf(m.outcome, m.state), BatchNoteOf(a.outcome, a.state));
  EXPECT_EQ(memoryPort.messages.size(), port.messages.size() - messagesBefore);
  if (a.outcome.Ok() && m.outcome.Ok()) {
    EXPECT_EQ(m.state.Layout, a.state.Layout);
    EXPECT_EQ(m.state.Summary, a.state.Summary);
    const auto& fileFrames = a.state.Frames.Frames;
    const auto& memoryFrames = m.state.Frames.Frames;
    EXPECT_TRUE(fileFrames.size() == memoryFrames.size() &&
                std::memcmp(fileFrames.data(), memoryFrames.data(), fileFrames.size() * sizeof(frametype)) == 0);
  }
  return a;
}

inline Analysis AnalyzeBytes(const std::vector<uint8_t>& bytes, AnalysisMode mode,
                             uint8_t onError = OnError::TryToContinue) {
  FakeUserPort port;
  return AnalyzeBytes(bytes, mode, onError, port);
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> Filler(size_t count, uint8_t value = 0x20) { return std::vector<uint8_t>(count, value); }

inline std::vector<uint8_t> Truncate(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

inline std::string FixturePath(const std::string& name) { return std::string(TARNWICK_FIXTURE_DIR) + "/" + name; }

}  // namespace tarnwick::testing
