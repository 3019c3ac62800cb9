// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan_blocks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tarnwick {

ScanBlocks::ScanBlocks(const ByteSource& source, int64_t start, std::span<uint8_t> buffer, int64_t blockBytes)
    : source_(source), buffer_(buffer), blockBytes_(blockBytes), next_(start) {
  // Next reads and zero-fills up to blockBytes + kScanLookaheadBytes bytes into the buffer, so a
  // smaller buffer is refused here rather than overrun later.
  if (blockBytes <= 0 || buffer.size() < static_cast<size_t>(blockBytes + kScanLookaheadBytes)) {
    throw std::invalid_argument("scan buffer too small for its blocks");
  }
  source_.AdviseSequential();
}

ScanBlocks::Status ScanBlocks::Next(ScanBlock& block) {
  // The size is asked for on every call, not kept from construction.
  const int64_t size = source_.Size();
  if (done_ || next_ >= size) return Status::End;
  const int64_t remaining = size - next_;
  const int64_t scanBytes = std::min(blockBytes_, remaining);
  // On the last block the read stops at the file's end. With 100 bytes remaining, 100 bytes are
  // read and the whole lookahead is zero-filled below.
  const int64_t readBytes = std::min(scanBytes + kScanLookaheadBytes, remaining);
  readFailure_ = source_.ReadAt(next_, buffer_.first(static_cast<size_t>(readBytes)));
  if (!readFailure_.Ok()) {
    // After a read failure every later call returns End without reading again.
    done_ = true;
    return Status::ReadError;
  }
  // Bytes past the end of the file read as 0, so a candidate near the end decodes from zeros.
  std::memset(buffer_.data() + readBytes, 0, static_cast<size_t>(scanBytes + kScanLookaheadBytes - readBytes));
  block.bytes = buffer_.data();
  block.offset = next_;
  block.scanBytes = scanBytes;
  // Setting done_ from the last block makes the next call return End without another read.
  block.last = scanBytes == remaining;
  next_ += scanBytes;
  done_ = block.last;
  return Status::Block;
}

}  // namespace tarnwick
