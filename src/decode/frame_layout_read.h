// SPDX-License-Identifier: GPL-3.0-or-later
// The first bytes of a frame that tell how its main data lies (header, CRC, side information),
// read through a ByteReader without reading past the frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "decode/byte_reader.h"
#include "format/frame_record.h"

namespace tarnwick {

// Header, CRC and the longest side information: enough to read any frame's layout.
inline constexpr size_t kFrameLayoutBytes = 4 + 2 + 32;

struct FrameLayoutRead {
  std::array<uint8_t, kFrameLayoutBytes> storage{};
  size_t count = 0;    // bytes read: the layout's or the whole frame's, whichever is shorter
  int32_t length = 0;  // the frame's bytes: its real or its announced length, whichever is shorter

  std::span<const uint8_t> Bytes() const { return std::span(storage).first(count); }
};

// Nothing read (count 0) for a record without a length; nullopt when the read fails.
inline std::optional<FrameLayoutRead> ReadFrameLayout(const ByteReader& reader, const frametype& record) {
  FrameLayoutRead read;
  const int32_t real = record.framelen;  // fields of the packed record are read by value
  const int32_t announced = record.estimatedlen;
  read.length = std::max(std::min(real, announced), 0);
  read.count = std::min(read.storage.size(), static_cast<size_t>(read.length));
  if (read.count > 0 && !reader.ReadAt(record.framepos, std::span(read.storage).first(read.count))) {
    return std::nullopt;
  }
  return read;
}

}  // namespace tarnwick
