// SPDX-License-Identifier: GPL-3.0-or-later
// The large file both benchmarks time: the audio frames of a real MP3 file, repeated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/user_port.h"

namespace tarnwick::bench {

// Answers every question No and prints nothing: a benchmark has no user.
class SilentPort : public UserPort {
 public:
  int ShowMessageBox(const std::string&, uint16_t, const std::string&) override { return MessageAnswer::No; }
  void ProcessEvents() override {}
  RunFlags& Flags() override { return flags_; }

 private:
  RunFlags flags_;
};

// A fresh temporary folder, removed with everything in it when this goes out of scope.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// `fixture` is a path, or the name of one of the test fixtures.
std::filesystem::path ResolveFixture(const std::string& fixture);

// Writes at least `megabytes` MB to `file`: the fixture's audio frames (found by the analysis, so
// without its seek-header frame) again and again. False with a message on stderr when the fixture
// has no audio frames.
bool BuildLargeFile(const std::filesystem::path& fixture, int64_t megabytes, const std::filesystem::path& file);

}  // namespace tarnwick::bench
