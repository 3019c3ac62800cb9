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
#include <thread>
#include <vector>

#include "common/byte_source.h"
#include "engine/scan_blocks.h"
#include "output/write_plan.h"

namespace tarnwick {

// The running CRC of the bytes the frame scan reads, kept every kCheckpointBytes: the analysis
// hands it each block while the block is still in the cache, which costs it a few percent.
class ScannedBytesCrc : public ScanObserver {
 public:
  static constexpr int64_t kCheckpointBytes = int64_t{1} << 20;

  void Scanned(int64_t offset, std::span<const uint8_t> bytes) override;

  // The CRC of the bytes from..to-1 of `source` (the source that was scanned), when the scan read
  // them all; else empty. The few bytes between checkpoints are read from `source`.
  std::optional<uint16_t> RangeCrc(const ByteSource& source, int64_t from, int64_t to) const;

 private:
  // The CRC of the bytes start_..offset-1.
  std::optional<uint16_t> PrefixCrc(const ByteSource& source, int64_t offset) const;

  int64_t start_ = -1;            // the first byte seen
  int64_t end_ = -1;              // one past the last byte seen
  bool broken_ = false;           // a block that did not follow the one before: no more sums
  uint16_t crc_ = 0;              // of the bytes start_..end_-1
  std::vector<uint16_t> prefix_;  // entry k: the CRC of the k * kCheckpointBytes bytes from start_
};

// The CRC of the source bytes of every frame range of `plan`, in order, from the sums the analysis
// took where it can, else read from the source; empty when a read fails (`failure` says why) or
// `stop` was raised.
std::optional<uint16_t> CopiedFramesCrcOf(const WritePlan& plan, Outcome& failure,
                                          const std::atomic<bool>* stop = nullptr);

// The same, summed on a thread of its own while the writer copies the frames, so that the copy
// never waits for the sum (unless the analysis's sums make it two short reads).
class CopiedFramesCrc {
 public:
  // `plan` must outlive this object.
  explicit CopiedFramesCrc(const WritePlan& plan);
  ~CopiedFramesCrc();
  CopiedFramesCrc(const CopiedFramesCrc&) = delete;
  CopiedFramesCrc& operator=(const CopiedFramesCrc&) = delete;

  // Waits for the sum; empty when the source could not be read (Failure() says why).
  std::optional<uint16_t> Result();
  const Outcome& Failure() const { return failure_; }

 private:
  const WritePlan& plan_;
  std::optional<uint16_t> crc_;
  Outcome failure_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  bool done_ = false;
};

}  // namespace tarnwick
