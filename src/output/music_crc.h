// SPDX-License-Identifier: GPL-3.0-or-later
// The music CRC of an exact output covers every byte behind its tag frame. The frames the writer
// makes are summed from memory; the source frames it copies are summed here, from the source file.
// Where the file was summed while it was being analysed (FileCrcCheckpoints), the sum of the copied
// frames follows from two short reads; otherwise they are summed on a thread of their own while
// the writer copies them, so that the copy never waits for the sum.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/frame_record.h"

namespace tarnwick {

// The running CRC of a whole file from its first byte, kept every kCheckpointBytes, summed on a
// thread of its own from the moment it is made: started beside the analysis, it costs the
// analysis nothing on a machine with a free core.
class FileCrcCheckpoints {
 public:
  static constexpr int64_t kCheckpointBytes = int64_t{1} << 20;

  explicit FileCrcCheckpoints(std::string path);
  ~FileCrcCheckpoints();
  FileCrcCheckpoints(const FileCrcCheckpoints&) = delete;
  FileCrcCheckpoints& operator=(const FileCrcCheckpoints&) = delete;

  // The CRC of the file's bytes from..to-1; empty when the file could not be read whole.
  // Waits for the thread the first time.
  std::optional<uint16_t> RangeCrc(int64_t from, int64_t to) const;

 private:
  void Run();
  // The CRC of the bytes 0..offset-1.
  std::optional<uint16_t> PrefixCrc(int64_t offset) const;
  void Wait() const;

  std::string path_;
  std::vector<uint16_t> prefix_;  // entry k: the CRC of the first k * kCheckpointBytes bytes
  int64_t size_ = -1;             // the size the thread read
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  mutable std::thread thread_;
};

class SourceFramesCrc {
 public:
  // Continues `crc` over the source bytes of records first..last-1, as the writer copies them.
  // `frames` (and `checkpoints`, when given) must outlive this object.
  SourceFramesCrc(std::string sourcePath, const FrameTable& frames, int64_t first, int64_t last, uint16_t crc,
                  const FileCrcCheckpoints* checkpoints = nullptr);
  ~SourceFramesCrc();
  SourceFramesCrc(const SourceFramesCrc&) = delete;
  SourceFramesCrc& operator=(const SourceFramesCrc&) = delete;

  // Waits for the sum; empty when the source could not be read (Cause() says why).
  std::optional<uint16_t> Result();
  std::error_code Cause() const { return cause_; }

 private:
  void Run();
  // Records first..last-1 as one stretch of the file, when they follow each other.
  std::optional<std::pair<int64_t, int64_t>> ContiguousBytes() const;

  std::string path_;
  const FrameTable& frames_;
  const FileCrcCheckpoints* checkpoints_;
  int64_t first_;
  int64_t last_;
  uint16_t crc_;
  bool ok_ = false;
  std::error_code cause_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  bool done_ = false;
};

}  // namespace tarnwick
