// SPDX-License-Identifier: GPL-3.0-or-later
// The frame scan's view of the source file: the bytes from the scan start to the end of the file,
// block after block. Each block is followed by enough bytes of the next (zeros past the end of the
// file) that a frame candidate near its end decodes from this block alone; the scan position
// itself carries over from block to block, so where the blocks are cut changes no record.
//
// Copying a file out of the page cache costs about as much as scanning it, so a file of more than
// a few blocks is read ahead by a helper thread into the next slots of the buffer while the scan
// works on the current one: the copy runs beside the scan instead of before it. The helper only
// reads; every decision, question and yield stays on the caller's thread. Each ScanBlocks has its
// own helper and buffer, so analyses in several threads do not meet.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

#include "engine/frame_header.h"
#include "engine/scan_reading.h"
#include "engine/source_file.h"

namespace tarnwick {

// Bytes a block holds beyond its scan positions: the reach of a candidate on the last position.
inline constexpr int64_t kScanLookaheadBytes = kFrameHeaderReach;

struct ScanBlock {
  const uint8_t* bytes = nullptr;  // bytes[0] is the file's byte at `offset`
  int64_t offset = 0;
  int64_t scanBytes = 0;           // positions 0 .. scanBytes - 1 belong to this block
  bool last = false;               // the block that reaches the end of the file
  // All that may be read: scanBytes + kScanLookaheadBytes bytes.
  std::span<const uint8_t> window() const {
    return {bytes, static_cast<size_t>(scanBytes + kScanLookaheadBytes)};
  }
};

class ScanBlocks {
 public:
  enum class Status { Block, End, ReadError };

  // `buffer` must hold kScanSlots blocks (see BufferBytes). A start at or past the end of the file
  // gives no block.
  ScanBlocks(const SourceFile& file, int64_t start, std::span<uint8_t> buffer, ScanReading reading = {});
  // Stops the helper, which may be reading ahead, and waits for it.
  ~ScanBlocks();
  ScanBlocks(const ScanBlocks&) = delete;
  ScanBlocks& operator=(const ScanBlocks&) = delete;

  // The buffer the blocks of `blockBytes` need.
  static constexpr size_t BufferBytes(int64_t blockBytes = kScanBlockBytes) {
    return kScanSlots * SlotBytes(blockBytes);
  }

  // The next block (valid until the next call), End after the last one, or ReadError when the
  // file cannot be read or has become shorter than it was when it was opened.
  Status Next(ScanBlock& block);

 private:
  // A block and its lookahead, rounded up to whole cache lines.
  static constexpr size_t SlotBytes(int64_t blockBytes) {
    return static_cast<size_t>(blockBytes + kScanLookaheadBytes + 63) / 64 * 64;
  }

  // Reads block `index` into its slot; false on a read error or a short file.
  bool Read(int64_t index);
  uint8_t* Slot(int64_t index) { return buffer_.data() + static_cast<size_t>(index % kScanSlots) * slotBytes_; }
  void ReadAhead();

  const SourceFile& file_;
  std::span<uint8_t> buffer_;
  int64_t start_;
  int64_t blockBytes_;
  size_t slotBytes_;
  int64_t blockCount_;
  bool failed_ = false;  // Next has reported a read error: there is nothing more

  // Shared with the helper.
  int64_t next_ = 0;  // the block Next hands out next; the one before it is being scanned
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t blocksRead_ = 0;  // blocks the helper has finished, the failed one included
  bool readFailed_ = false; // the last finished block could not be read
  bool stop_ = false;
  std::thread helper_;
};

}  // namespace tarnwick
