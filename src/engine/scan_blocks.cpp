// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan_blocks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tarnwick {

ScanBlocks::ScanBlocks(const SourceFile& file, int64_t start, std::span<uint8_t> buffer, ScanReading reading)
    : file_(file),
      buffer_(buffer),
      start_(start),
      blockBytes_(reading.blockBytes),
      slotBytes_(SlotBytes(reading.blockBytes)) {
  if (blockBytes_ <= 0 || buffer.size() < BufferBytes(blockBytes_)) throw std::invalid_argument("scan buffer too small");
  const int64_t bytes = file.Size() - start;
  blockCount_ = bytes > 0 ? (bytes + blockBytes_ - 1) / blockBytes_ : 0;
  file_.AdviseSequential();
  if (!reading.readAhead || blockCount_ < kReadAheadMinBlocks) return;
  try {
    helper_ = std::thread(&ScanBlocks::ReadAhead, this);
  } catch (const std::system_error&) {
    // No thread to be had (a process or system limit): every block is read on this thread.
  }
}

ScanBlocks::~ScanBlocks() {
  if (!helper_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

bool ScanBlocks::Read(int64_t index) {
  const int64_t offset = start_ + index * blockBytes_;
  const int64_t remaining = file_.Size() - offset;
  const int64_t scanBytes = std::min(blockBytes_, remaining);
  const int64_t readBytes = std::min(scanBytes + kScanLookaheadBytes, remaining);
  uint8_t* slot = Slot(index);
  if (!file_.ReadAt(offset, slot, static_cast<size_t>(readBytes))) return false;
  // Bytes past the end of the file read as 0, so a candidate near the end decodes from zeros.
  std::memset(slot + readBytes, 0, static_cast<size_t>(scanBytes + kScanLookaheadBytes - readBytes));
  return true;
}

void ScanBlocks::ReadAhead() {
  for (int64_t index = 0; index < blockCount_; ++index) {
    {
      std::unique_lock lock(mutex_);
      // A slot is free again once the scan has asked for the block after the one it held.
      changed_.wait(lock, [&] { return stop_ || index < next_ - 1 + kScanSlots; });
      if (stop_) return;
    }
    const bool ok = Read(index);
    {
      std::lock_guard lock(mutex_);
      blocksRead_ = index + 1;
      readFailed_ = !ok;
    }
    changed_.notify_all();
    if (!ok) return;
  }
}

ScanBlocks::Status ScanBlocks::Next(ScanBlock& block) {
  if (failed_) return Status::ReadError;
  if (next_ >= blockCount_) return Status::End;
  const int64_t index = next_;
  // A file cut short while the scan was away (a question, a yield) fails here, even where the
  // helper read the block before the cut: the records would describe bytes that are gone.
  bool ok = file_.CurrentSize() >= file_.Size();
  if (helper_.joinable()) {
    std::unique_lock lock(mutex_);
    next_ = index + 1;
    changed_.notify_all();
    changed_.wait(lock, [&] { return blocksRead_ > index; });
    ok = ok && !(blocksRead_ == index + 1 && readFailed_);
  } else {
    next_ = index + 1;
    ok = ok && Read(index);
  }
  if (!ok) {
    failed_ = true;
    return Status::ReadError;
  }
  block.bytes = Slot(index);
  block.offset = start_ + index * blockBytes_;
  block.scanBytes = std::min(blockBytes_, file_.Size() - block.offset);
  block.last = index == blockCount_ - 1;
  return Status::Block;
}

}  // namespace tarnwick
