// SPDX-License-Identifier: GPL-3.0-or-later
// Runs AnalyzeFile on bytes written to a test's own folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/analyze_file.h"
#include "support/fake_user_port.h"
#include "support/frame_builder.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

struct Analysis {
  AnalysisOutcome outcome;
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

inline Analysis AnalyzeBytes(const std::vector<uint8_t>& bytes, AnalysisMode mode, uint8_t onError,
                             FakeUserPort& port) {
  TempDir dir;
  const auto file = WriteFrames(dir, "input.mp3", bytes);
  return AnalyzePath(file.string(), mode, onError, port);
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
