// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/music_crc.h"

#include <algorithm>
#include <vector>

#include "engine/source_file.h"
#include "format/crc16.h"
#include "output/output_layout.h"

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

std::optional<uint16_t> ScannedBytesCrc::PrefixCrc(int64_t offset) const {
  const int64_t checkpoint = (offset - start_) / kCheckpointBytes;
  const int64_t from = start_ + checkpoint * kCheckpointBytes;
  if (offset == end_) return crc_;
  const std::shared_ptr<const SourceFile> file = KeptOrOpened(source_, path_);
  std::vector<uint8_t> rest(static_cast<size_t>(offset - from));
  if (!file->IsOpen() || !file->ReadAt(from, rest.data(), rest.size())) return std::nullopt;
  return Crc16(rest, prefix_[static_cast<size_t>(checkpoint)]);
}

std::optional<uint16_t> ScannedBytesCrc::RangeCrc(int64_t from, int64_t to) const {
  if (start_ < 0 || from < start_ || to < from || to > end_) return std::nullopt;
  const std::optional<uint16_t> before = PrefixCrc(from);
  const std::optional<uint16_t> through = PrefixCrc(to);
  if (!before || !through) return std::nullopt;
  return static_cast<uint16_t>(*through ^ Crc16Shift(*before, static_cast<uint64_t>(to - from)));
}

SourceFramesCrc::SourceFramesCrc(std::shared_ptr<const SourceFile> source, const FrameTable& frames, int64_t sourceSize,
                                 int64_t first, int64_t last, uint16_t crc, const ScannedBytesCrc* checkpoints)
    : source_(std::move(source)),
      frames_(frames),
      sourceSize_(sourceSize),
      checkpoints_(checkpoints),
      first_(first),
      last_(last),
      crc_(crc) {
  // With the file summed already, nothing is left to do until the result is asked for.
  if (checkpoints_ != nullptr) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: Result() sums on the caller's thread.
  }
}

SourceFramesCrc::~SourceFramesCrc() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::optional<std::pair<int64_t, int64_t>> SourceFramesCrc::ContiguousBytes() const {
  const std::vector<frametype>& records = frames_.Frames;
  if (first_ >= last_) return std::pair<int64_t, int64_t>{0, 0};
  const int64_t start = records[static_cast<size_t>(first_)].framepos;
  int64_t end = start;
  for (int64_t k = first_; k < last_; ++k) {
    if (records[static_cast<size_t>(k)].framepos != end) return std::nullopt;
    end += CopiedFrameBytes(records[static_cast<size_t>(k)], sourceSize_);
  }
  return std::pair{start, end};
}

std::optional<uint16_t> SourceFramesCrc::Result() {
  if (thread_.joinable()) {
    thread_.join();
  } else if (!done_ && checkpoints_ != nullptr) {
    const auto bytes = ContiguousBytes();
    const std::optional<uint16_t> copied = bytes ? checkpoints_->RangeCrc(bytes->first, bytes->second) : std::nullopt;
    if (copied) {
      crc_ = static_cast<uint16_t>(Crc16Shift(crc_, static_cast<uint64_t>(bytes->second - bytes->first)) ^ *copied);
      ok_ = true;
    } else {
      Run();  // frames apart from each other, or a file that changed: sum them directly
    }
  } else if (!done_) {
    Run();
  }
  done_ = true;
  if (!ok_) return std::nullopt;
  return crc_;
}

// Frames that follow each other in the source are read as one run.
void SourceFramesCrc::Run() {
  const SourceFile& file = *source_;
  if (!file.IsOpen()) {
    cause_ = file.LastError();
    return;
  }
  // No larger than the source: short files do not clear 256 KiB each.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::clamp<int64_t>(sourceSize_, 1, kChunkBytes)));
  const std::vector<frametype>& records = frames_.Frames;
  int64_t k = first_;
  while (k < last_) {
    const int64_t start = records[static_cast<size_t>(k)].framepos;
    int64_t end = start;
    for (; k < last_ && records[static_cast<size_t>(k)].framepos == end; ++k) {
      end += CopiedFrameBytes(records[static_cast<size_t>(k)], sourceSize_);
    }
    for (int64_t at = start; at < end;) {
      if (stop_) return;
      const auto bytes = static_cast<size_t>(std::min<int64_t>(end - at, static_cast<int64_t>(chunk.size())));
      if (!file.ReadAt(at, chunk.data(), bytes)) {
        cause_ = file.LastError() ? file.LastError() : std::make_error_code(std::errc::io_error);
        return;
      }
      crc_ = Crc16({chunk.data(), bytes}, crc_);
      at += static_cast<int64_t>(bytes);
    }
  }
  ok_ = true;
}

}  // namespace tarnwick
