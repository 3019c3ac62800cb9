// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/memory_advice.h"

namespace tarnwick {

// 16 MiB + 4: the one I/O buffer shared by block detection, the frame scan and the writers.
// Its contents are never relied on from one use to the next.
inline constexpr size_t kScanBufferSize = 16777220;

class ScanBuffer {
 public:
  ScanBuffer() : bytes_(new uint8_t[kScanBufferSize]) { AdviseHugePages(bytes_.get(), kScanBufferSize); }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  static constexpr size_t size() { return kScanBufferSize; }
  std::span<uint8_t> span() { return {bytes_.get(), kScanBufferSize}; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace tarnwick
