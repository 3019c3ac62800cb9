// SPDX-License-Identifier: GPL-3.0-or-later
// The frame scan's view of the source file: the bytes from the scan start to the end of the file,
// block after block, each read into the same buffer. Each block is followed by enough bytes of the
// next (zeros past the end of the file) that a frame candidate near its end decodes from this block
// alone; the scan position itself carries over from block to block, so where the blocks are cut
// changes no record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/byte_source.h"
#include "format/header_decoder.h"

namespace tarnwick {

// Scan positions per block: large enough that the read calls cost nothing next to the copying,
// small enough that the block is still in the cache when the scan reads it.
inline constexpr int64_t kScanBlockBytes = 512 * 1024;
// Bytes a block holds beyond its scan positions: the reach of a candidate on the last position.
inline constexpr int64_t kScanLookaheadBytes = kFrameHeaderReach;

struct ScanBlock {
  const uint8_t* bytes = nullptr;  // bytes[0] is the file's byte at `offset`
  int64_t offset = 0;
  int64_t scanBytes = 0;  // positions 0 .. scanBytes - 1 belong to this block
  bool last = false;      // the block that reaches the end of the file
  // All that may be read: scanBytes + kScanLookaheadBytes bytes.
  std::span<const uint8_t> window() const { return {bytes, static_cast<size_t>(scanBytes + kScanLookaheadBytes)}; }
};

// Sees the bytes of every block as the scan reads them, in file order and once each: work that
// needs every byte of the audio (a checksum) is done on bytes already in the cache instead of
// reading the file again.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void Scanned(int64_t offset, std::span<const uint8_t> bytes) = 0;
};

class ScanBlocks {
 public:
  enum class Status { Block, End, ReadError };

  // Blocks of `blockBytes` scan positions; `buffer` must hold blockBytes + kScanLookaheadBytes
  // bytes. A start at or past the end of the file gives no block.
  ScanBlocks(const ByteSource& source, int64_t start, std::span<uint8_t> buffer, int64_t blockBytes = kScanBlockBytes);

  // The next block (valid until the next call), End after the last one, or ReadError when the
  // source cannot be read or holds fewer bytes than it did when it was opened (ReadFailure() says why).
  Status Next(ScanBlock& block);
  const Outcome& ReadFailure() const { return readFailure_; }

 private:
  const ByteSource& source_;
  Outcome readFailure_;
  std::span<uint8_t> buffer_;
  int64_t blockBytes_;
  int64_t next_;  // offset of the next block
  bool done_ = false;
};

}  // namespace tarnwick
