// SPDX-License-Identifier: GPL-3.0-or-later
// The first bytes of a frame that tell how its main data lies (header, CRC, side information),
// read through the source without reading past the frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/byte_source.h"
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

// Nothing read (count 0) for a record without a length; nullopt when the read fails (`failure`, when
// given, then says why).
inline std::optional<FrameLayoutRead> ReadFrameLayout(const ByteSource& source, const frametype& record,
                                                      Outcome* failure = nullptr) {
  FrameLayoutRead read;
  const int32_t real = record.framelen;  // fields of the packed record are read by value
  const int32_t announced = record.estimatedlen;
  read.length = std::max(std::min(real, announced), 0);
  read.count = std::min(read.storage.size(), static_cast<size_t>(read.length));
  if (read.count == 0) return read;
  if (Outcome outcome = source.ReadAt(record.framepos, std::span(read.storage).first(read.count)); !outcome.Ok()) {
    if (failure != nullptr) *failure = std::move(outcome);
    return std::nullopt;
  }
  return read;
}

}  // namespace tarnwick
