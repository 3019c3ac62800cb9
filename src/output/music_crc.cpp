// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/music_crc.h"

#include <algorithm>
#include <vector>

#include "format/crc16.h"

namespace tarnwick {
namespace {

// Small enough to stay in the processor's cache between the read and the sum. (Summing a mapping
// of the file instead is several times slower: page-cache pages come in 4 KiB pieces.)
constexpr int64_t kChunkBytes = int64_t{256} << 10;

}  // namespace

void ScannedBytesCrc::Scanned(int64_t offset, std::span<const uint8_t> bytes) {
  if (broken_) return;
  if (start_ < 0) {
    start_ = end_ = offset;
    prefix_.push_back(0);
  } else if (offset != end_) {
    broken_ = true;
    return;
  }
  // Checkpoints fall inside a block when blocks are not a divisor of them.
  while (!bytes.empty()) {
    const int64_t toCheckpoint = kCheckpointBytes - (end_ - start_) % kCheckpointBytes;
    const auto part = static_cast<size_t>(std::min<int64_t>(toCheckpoint, static_cast<int64_t>(bytes.size())));
    crc_ = Crc16(bytes.first(part), crc_);
    end_ += static_cast<int64_t>(part);
    bytes = bytes.subspan(part);
    if ((end_ - start_) % kCheckpointBytes == 0) prefix_.push_back(crc_);
  }
}

std::optional<uint16_t> ScannedBytesCrc::PrefixCrc(const ByteSource& source, int64_t offset) const {
  const int64_t checkpoint = (offset - start_) / kCheckpointBytes;
  const int64_t from = start_ + checkpoint * kCheckpointBytes;
  if (offset == end_) return crc_;
  std::vector<uint8_t> rest(static_cast<size_t>(offset - from));
  if (!source.ReadAt(from, rest).Ok()) return std::nullopt;
  return Crc16(rest, prefix_[static_cast<size_t>(checkpoint)]);
}

std::optional<uint16_t> ScannedBytesCrc::RangeCrc(const ByteSource& source, int64_t from, int64_t to) const {
  if (start_ < 0 || from < start_ || to < from || to > end_) return std::nullopt;
  const std::optional<uint16_t> before = PrefixCrc(source, from);
  const std::optional<uint16_t> through = PrefixCrc(source, to);
  if (!before || !through) return std::nullopt;
  return static_cast<uint16_t>(*through ^ Crc16Shift(*before, static_cast<uint64_t>(to - from)));
}

namespace {

// The CRC of bytes [offset, offset + size) of `source`, read in chunks.
std::optional<uint16_t> ReadRangeCrc(const ByteSource& source, int64_t offset, int64_t size,
                                     std::vector<uint8_t>& chunk, Outcome& failure, const std::atomic<bool>* stop) {
  uint16_t crc = 0;
  for (int64_t at = offset; at < offset + size;) {
    if (stop != nullptr && *stop) return std::nullopt;
    const auto bytes = static_cast<size_t>(std::min<int64_t>(offset + size - at, static_cast<int64_t>(chunk.size())));
    failure = source.ReadAt(at, std::span(chunk).first(bytes));
    if (!failure.Ok()) return std::nullopt;
    crc = Crc16(std::span(chunk).first(bytes), crc);
    at += static_cast<int64_t>(bytes);
  }
  return crc;
}

}  // namespace

std::optional<uint16_t> CopiedFramesCrcOf(const WritePlan& plan, Outcome& failure, const std::atomic<bool>* stop) {
  const ByteSource& source = *plan.source;
  std::vector<uint8_t> chunk;
  uint16_t crc = 0;
  for (const OutputPiece& piece : plan.pieces) {
    const auto* range = std::get_if<SourceRange>(&piece);
    if (range == nullptr || !range->Frames()) continue;
    std::optional<uint16_t> part;
    if (plan.scanned) part = plan.scanned->RangeCrc(source, range->offset, range->offset + range->size);
    if (!part) {
      // Not summed by the analysis (or a file that changed): read. No larger than the source:
      // short files do not clear 256 KiB each.
      if (chunk.empty()) chunk.resize(static_cast<size_t>(std::clamp<int64_t>(source.Size(), 1, kChunkBytes)));
      part = ReadRangeCrc(source, range->offset, range->size, chunk, failure, stop);
      if (!part) return std::nullopt;
    }
    crc = static_cast<uint16_t>(Crc16Shift(crc, static_cast<uint64_t>(range->size)) ^ *part);
  }
  failure = Outcome::Success();
  return crc;
}

CopiedFramesCrc::CopiedFramesCrc(const WritePlan& plan) : plan_(plan) {
  // With the file summed already, nothing is left to do until the result is asked for.
  if (plan_.scanned) return;
  try {
    thread_ = std::thread([this] {
      crc_ = CopiedFramesCrcOf(plan_, failure_, &stop_);
      done_ = true;
    });
  } catch (const std::system_error&) {
    // No thread to be had: Result() sums on the caller's thread.
  }
}

CopiedFramesCrc::~CopiedFramesCrc() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::optional<uint16_t> CopiedFramesCrc::Result() {
  if (thread_.joinable()) thread_.join();
  if (!done_) {
    crc_ = CopiedFramesCrcOf(plan_, failure_);
    done_ = true;
  }
  return crc_;
}

}  // namespace tarnwick
