// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes at a sync position into a frame record. The decoder judges nothing: the scan
// decides from the layer and version bits whether the candidate is an MPEG-1 Layer III frame.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "format/frame_record.h"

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
// Always inlined: the call alone costs a fifth of the analysis of a low-bitrate file.
[[gnu::always_inline]] inline FrameHeaderBits DecodeFrameHeader(std::span<const uint8_t> buffer, size_t index,
                                                                int64_t bufferOffset, bool tableEmpty,
                                                                int64_t& firstFrameOffset, frametype& frame);

// The frame length the header announces: 144000 × kbps / rate (+1 with padding); for free format
// the fixed step past the header (29 two-channel, 14 mono, +2 with CRC).
inline int32_t AnnouncedFrameLength(uint8_t bitrateIndex, uint8_t sampleRateIndex, bool padding, uint8_t channelMode,
                                    bool crc);

// Defined here so that the scan, which decodes every frame, can inline the decoder.

namespace frame_header_detail {

// Sample rates in Hz by sample-rate index; the reserved index 3 is timed as 44.1 kHz.
inline constexpr std::array<int32_t, 4> kSampleRateHz = {44100, 48000, 32000, 44100};
static_assert(kSampleRateHz.size() == FrameBytesPerKbps.size());

// Seek-header tags, tried in this order; the kind is the position + 1.
inline constexpr std::array<const char*, 4> kSeekTags = {"Xing", "Info", "VBRI", "FBRI"};
inline constexpr size_t kSeekWindowPositions = 40;

// 144000 × kbps / rate by bitrate and sample-rate index, worked out once: the scan needs it for
// every frame.
inline constexpr auto kFrameBytes = [] {
  std::array<std::array<int32_t, 4>, 16> table{};
  for (size_t k = 0; k < 16; ++k) {
    for (size_t r = 0; r < 4; ++r) table[k][r] = 144000 * BitrateKbps[k] / kSampleRateHz[r];
  }
  return table;
}();

// The same with the padding byte added, indexed by header byte 2 without its private bit
// (bitrate, rate and padding bits: EEEEFFG): one look-up per frame.
inline constexpr auto kPaddedFrameBytes = [] {
  std::array<int16_t, 128> table{};
  for (size_t k = 0; k < table.size(); ++k) table[k] = static_cast<int16_t>(kFrameBytes[k >> 3][(k >> 1) & 3] + (k & 1));
  return table;
}();

// A global_gain is 8 bits that may straddle two bytes: the byte pair at `b` read big-endian and
// shifted right by `shift`.
[[gnu::always_inline]] inline uint8_t GainAt(const uint8_t* b, int shift) {
  return static_cast<uint8_t>((b[0] << 8 | b[1]) >> shift);
}

// Writes every field of the record but `framelen` with four wide stores instead of one per field:
// the scan writes a record per frame. The packed layout is checked below.
[[gnu::always_inline]] inline void WriteRecord(frametype& frame, uint8_t freqb, uint8_t stereo, uint8_t kbps,
                                               uint8_t amplify0, uint8_t spec, uint16_t mainDataEnd,
                                               int64_t framepos, int32_t estimatedlen, uint32_t gains) {
  static_assert(std::endian::native == std::endian::little);
  static_assert(offsetof(frametype, main_data_end) == 5 && offsetof(frametype, framepos) == 7 &&
                offsetof(frametype, estimatedlen) == 15 && offsetof(frametype, framelen) == 19 &&
                offsetof(frametype, amplify1) == 23);
  auto* bytes = reinterpret_cast<unsigned char*>(&frame);
  const uint64_t head = uint64_t{freqb} | uint64_t{stereo} << 8 | uint64_t{kbps} << 16 | uint64_t{amplify0} << 24 |
                        uint64_t{spec} << 32 | uint64_t{mainDataEnd} << 40 | static_cast<uint64_t>(framepos) << 56;
  std::memcpy(bytes, &head, 8);
  std::memcpy(bytes + 7, &framepos, 8);
  std::memcpy(bytes + 15, &estimatedlen, 4);
  std::memcpy(bytes + 23, &gains, 4);
}

}  // namespace frame_header_detail

inline int32_t AnnouncedFrameLength(uint8_t bitrateIndex, uint8_t sampleRateIndex, bool padding, uint8_t channelMode,
                             bool crc) {
  if (bitrateIndex == 0) return (channelMode == 3 ? 14 : 29) + (crc ? 2 : 0);
  return frame_header_detail::kFrameBytes[bitrateIndex & 0x0F][sampleRateIndex & 3] + (padding ? 1 : 0);
}

inline FrameHeaderBits DecodeFrameHeader(std::span<const uint8_t> buffer, size_t index, int64_t bufferOffset,
                                         bool tableEmpty, int64_t& firstFrameOffset, frametype& frame) {
  using namespace frame_header_detail;
  // The scan always leaves kFrameHeaderReach bytes behind a candidate; anywhere else (a short
  // buffer, a fuzzer) the missing bytes are taken as 0 rather than read out of bounds.
  std::array<uint8_t, kFrameHeaderReach> local;  // filled only for a short buffer
  const uint8_t* p = nullptr;
  if (index < buffer.size() && buffer.size() - index >= kFrameHeaderReach) {
    p = buffer.data() + index;
  } else {
    local.fill(0);
    if (index < buffer.size()) std::memcpy(local.data(), buffer.data() + index, buffer.size() - index);
    p = local.data();
  }

  // AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
  // sync, version, layer, no-CRC, bitrate, rate, padding, private, mode, mode ext, copyright, original, emphasis
  // Every byte is read before the record is written: a store through a byte-sized field may alias
  // the buffer, and reads after it would have to be repeated.
  const uint8_t h1 = p[1], h2 = p[2], h3 = p[3];
  const bool crc = (h1 & 1) == 0;
  const auto kbps = static_cast<uint8_t>(h2 >> 4);
  const auto freqb = static_cast<uint8_t>((h2 >> 2) & 3);
  const auto stereo = static_cast<uint8_t>(h3 >> 6);
  FrameHeaderBits bits;
  bits.layerBits = (h1 >> 1) & 3;
  bits.versionBits = (h1 >> 3) & 3;
  bits.modeExtension = h3 & 0x30;

  // Side information, always read with the MPEG-1 layout. Each granule/channel block is 59 bits;
  // global_gain sits 21 bits into it; the first block starts after 20 bits (two channels) or 18
  // bits (mono). Gains in the order granule 0 channel 0, g0 ch1, g1 ch0, g1 ch1; mono g0, g1, 0, 0.
  const uint8_t* b = p + 4 + (crc ? 2 : 0);
  const auto mainDataEnd = static_cast<uint16_t>(b[0] * 2 + (b[1] >> 7));
  uint32_t gains = 0;
  uint8_t meanGain = 0;
  size_t windowStart = 0;
  if (stereo != 3) {
    const uint8_t g0 = GainAt(b + 5, 7), g1 = GainAt(b + 12, 4), g2 = GainAt(b + 19, 1), g3 = GainAt(b + 27, 6);
    gains = uint32_t{g0} | uint32_t{g1} << 8 | uint32_t{g2} << 16 | uint32_t{g3} << 24;
    meanGain = static_cast<uint8_t>((g0 + g1 + g2 + g3) / 4);
    windowStart = static_cast<size_t>(b - p) + 29;
  } else {
    const uint8_t g0 = GainAt(b + 4, 1), g1 = GainAt(b + 12, 6);
    gains = uint32_t{g0} | uint32_t{g1} << 8;
    meanGain = static_cast<uint8_t>((g0 + g1) / 2);
    windowStart = static_cast<size_t>(b - p) + 14;
  }
  // The announced length; a free-format frame's is the step past its header.
  const int32_t estimatedlen =
      kbps != 0 ? kPaddedFrameBytes[h2 >> 1] : AnnouncedFrameLength(kbps, freqb, false, stereo, crc);
  const int64_t framepos = bufferOffset + static_cast<int64_t>(index);
  WriteRecord(frame, freqb, stereo, kbps, meanGain, bits.modeExtension, mainDataEnd, framepos, estimatedlen, gains);

  if (!tableEmpty) return bits;
  if (firstFrameOffset == -1) firstFrameOffset = framepos;
  // The window's last 4-byte comparison ends at windowStart + 42 <= 77, inside the reach.
  for (size_t pos = windowStart; pos < windowStart + kSeekWindowPositions; ++pos) {
    for (size_t t = 0; t < kSeekTags.size(); ++t) {
      if (std::memcmp(p + pos, kSeekTags[t], 4) == 0) {
        frame.spec = static_cast<uint8_t>(frame.spec + t + 1);
        return bits;
      }
    }
  }
  return bits;
}

}  // namespace tarnwick
