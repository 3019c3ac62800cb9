// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes at a sync position into a frame record. The decoder judges nothing: the scan
// decides from the layer and version bits whether the candidate is an MPEG-1 Layer III frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/frame_record.h"

namespace tarnwick {

// Header, CRC, side information and the 40-byte seek-header window: the decoder reads no byte
// at or beyond index + kFrameHeaderReach.
inline constexpr size_t kFrameHeaderReach = 78;

struct FrameHeaderBits {
  uint8_t layerBits = 0;      // 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I
  uint8_t versionBits = 0;    // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
  uint8_t modeExtension = 0;  // header byte 3 AND 0x30
};

// Decodes the candidate at buffer[index] (the caller has seen the 11-bit sync) into `frame`; every
// field but `framelen` is written. `framepos` = bufferOffset + index. Only when `tableEmpty` is the
// first-frame offset touched (set when still -1) and a seek-header tag looked for. Bytes past the
// end of `buffer` read as 0.
FrameHeaderBits DecodeFrameHeader(std::span<const uint8_t> buffer, size_t index, int64_t bufferOffset, bool tableEmpty,
                                  int64_t& firstFrameOffset, frametype& frame);

// The frame length the header announces: 144000 × kbps / rate (+1 with padding); for free format
// the fixed step past the header (29 two-channel, 14 mono, +2 with CRC).
int32_t AnnouncedFrameLength(uint8_t bitrateIndex, uint8_t sampleRateIndex, bool padding, uint8_t channelMode,
                             bool crc);

}  // namespace tarnwick
