// SPDX-License-Identifier: GPL-3.0-or-later
// The music CRC of an exact output covers every byte behind its tag frame. The frames the writer
// makes are summed from memory; the source frames it copies are summed here, from the source file,
// on a thread of its own while the writer copies them, so that the copy never waits for the sum.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "engine/frame_record.h"

namespace tarnwick {

class SourceFramesCrc {
 public:
  // Continues `crc` over the source bytes of records first..last-1, as the writer copies them.
  // `frames` must outlive this object.
  SourceFramesCrc(std::string sourcePath, const FrameTable& frames, int64_t first, int64_t last, uint16_t crc);
  ~SourceFramesCrc();
  SourceFramesCrc(const SourceFramesCrc&) = delete;
  SourceFramesCrc& operator=(const SourceFramesCrc&) = delete;

  // Waits for the sum; empty when the source could not be read (Cause() says why).
  std::optional<uint16_t> Result();
  std::error_code Cause() const { return cause_; }

 private:
  void Run();

  std::string path_;
  const FrameTable& frames_;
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
