// SPDX-License-Identifier: GPL-3.0-or-later
// The music CRC of an exact output covers every byte behind its tag frame. The frames the writer
// makes are summed from memory; the source frames it copies are summed here, from the source file.
// Where the file was summed while it was being analysed (ScannedBytesCrc), the sum of the copied
// frames follows from two short reads; otherwise they are summed on a thread of their own while
// the writer copies them, so that the copy never waits for the sum.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/scan_blocks.h"
#include "format/frame_record.h"

namespace tarnwick {

// The running CRC of the bytes the frame scan reads, kept every kCheckpointBytes: the analysis
// hands it each block while the block is still in the cache, which costs it a few percent.
class ScannedBytesCrc : public ScanObserver {
 public:
  static constexpr int64_t kCheckpointBytes = int64_t{1} << 20;

  explicit ScannedBytesCrc(std::string path) : path_(std::move(path)) {}

  void Scanned(int64_t offset, std::span<const uint8_t> bytes) override;
  // The source the analysis kept: the few bytes between checkpoints are read from it, not from
  // the file at the path opened anew.
  void KeepSource(std::shared_ptr<const SourceFile> source) { source_ = std::move(source); }

  // The CRC of the file's bytes from..to-1, when the scan read them all; else empty.
  std::optional<uint16_t> RangeCrc(int64_t from, int64_t to) const;

 private:
  // The CRC of the bytes start_..offset-1.
  std::optional<uint16_t> PrefixCrc(int64_t offset) const;

  std::string path_;
  std::shared_ptr<const SourceFile> source_;
  int64_t start_ = -1;            // the first byte seen
  int64_t end_ = -1;              // one past the last byte seen
  bool broken_ = false;           // a block that did not follow the one before: no more sums
  uint16_t crc_ = 0;              // of the bytes start_..end_-1
  std::vector<uint16_t> prefix_;  // entry k: the CRC of the k * kCheckpointBytes bytes from start_
};

class SourceFramesCrc {
 public:
  // Continues `crc` over the source bytes of records first..last-1, as the writer copies them from
  // a source of `sourceSize` bytes. `frames` (and `checkpoints`, when given) must outlive this object.
  SourceFramesCrc(std::shared_ptr<const SourceFile> source, const FrameTable& frames, int64_t sourceSize, int64_t first,
                  int64_t last, uint16_t crc, const ScannedBytesCrc* checkpoints = nullptr);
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

  std::shared_ptr<const SourceFile> source_;
  const FrameTable& frames_;
  int64_t sourceSize_;
  const ScannedBytesCrc* checkpoints_;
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
