// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/music_crc.h"

#include <algorithm>
#include <vector>

#include "engine/source_file.h"
#include "output/crc16.h"
#include "output/trim_writer.h"

namespace tarnwick {
namespace {

// Small enough to stay in the processor's cache between the read and the sum. (Summing a mapping
// of the file instead is several times slower: page-cache pages come in 4 KiB pieces.)
constexpr size_t kChunkBytes = size_t{256} << 10;

}  // namespace

SourceFramesCrc::SourceFramesCrc(std::string sourcePath, const FrameTable& frames, int64_t first, int64_t last,
                                 uint16_t crc)
    : path_(std::move(sourcePath)), frames_(frames), first_(first), last_(last), crc_(crc) {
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

std::optional<uint16_t> SourceFramesCrc::Result() {
  if (thread_.joinable()) {
    thread_.join();
  } else if (!done_) {
    Run();
  }
  done_ = true;
  if (!ok_) return std::nullopt;
  return crc_;
}

// Frames that follow each other in the source are read as one run.
void SourceFramesCrc::Run() {
  SourceFile file;
  if (!file.Open(path_)) {
    cause_ = file.LastError();
    return;
  }
  std::vector<uint8_t> chunk(kChunkBytes);
  const std::vector<frametype>& records = frames_.Frames;
  int64_t k = first_;
  while (k < last_) {
    const int64_t start = records[static_cast<size_t>(k)].framepos;
    int64_t end = start;
    for (; k < last_ && records[static_cast<size_t>(k)].framepos == end; ++k) {
      end += CopiedFrameBytes(records[static_cast<size_t>(k)]);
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
