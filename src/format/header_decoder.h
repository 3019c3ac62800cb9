// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes at a sync position into a frame record. The decoder judges nothing: the scan
// decides from the header's layer and version whether the candidate is a frame of the file.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "format/frame_header.h"
#include "format/frame_record.h"
#include "format/layer3_format.h"

namespace tarnwick {

// Header, CRC, side information and the 40-byte seek-header window: the decoder reads no byte
// at or beyond index + kFrameHeaderReach.
inline constexpr size_t kFrameHeaderReach = 78;

// Decodes the candidate at buffer[index] (the caller has seen the 11-bit sync) into `frame`; every
// field but `framelen` is written. `framepos` = bufferOffset + index. Only when `tableEmpty` is the
// first-frame offset touched (set when still -1) and a seek-header tag looked for. Bytes past the
// end of `buffer` read as 0. Returns the header, for the scan to judge.
// Always inlined: the call alone costs a fifth of the analysis of a low-bitrate file.
[[gnu::always_inline]] inline FrameHeader DecodeFrameHeader(std::span<const uint8_t> buffer, size_t index,
                                                            int64_t bufferOffset, bool tableEmpty,
                                                            int64_t& firstFrameOffset, frametype& frame);

// Defined here so that the scan, which decodes every frame, can inline the decoder.

namespace header_decoder_detail {

// Seek-header tags, tried in this order; the kind is the position + 1.
inline constexpr std::array<const char*, 4> kSeekTags = {"Xing", "Info", "VBRI", "FBRI"};
inline constexpr size_t kSeekWindowPositions = 40;

// The frame length by the header's version bits and length key (bitrate, sample-rate and padding
// bits), worked out once: the scan needs it for every frame.
inline constexpr auto kFrameLengthByKey = [] {
  std::array<std::array<int16_t, 128>, 4> tables{};
  for (size_t version = 0; version < tables.size(); ++version) {
    for (size_t key = 0; key < 128; ++key) {
      const FrameHeader header = FrameHeader()
                                     .WithVersion(static_cast<MpegVersion>(version))
                                     .WithBitrateIndex(static_cast<uint8_t>(key >> 3))
                                     .WithSampleRateIndex(static_cast<uint8_t>(key >> 1))
                                     .WithPadding((key & 1) != 0);
      tables[version][key] = static_cast<int16_t>(FrameLength(header));
    }
  }
  return tables;
}();
// A global_gain is 8 bits that may straddle two bytes: the byte pair at `b` read big-endian and
// shifted right by `shift`.
[[gnu::always_inline]] inline uint8_t GainAt(const uint8_t* b, int shift) {
  return static_cast<uint8_t>((b[0] << 8 | b[1]) >> shift);
}

// Writes every field of the record but `framelen` with four wide stores instead of one per field:
// the scan writes a record per frame. The packed layout is checked below.
[[gnu::always_inline]] inline void WriteRecord(frametype& frame, uint8_t freqb, uint8_t stereo, uint8_t kbps,
                                               uint8_t amplify0, uint8_t spec, uint16_t mainDataEnd, int64_t framepos,
                                               int32_t estimatedlen, uint32_t gains) {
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

}  // namespace header_decoder_detail

inline FrameHeader DecodeFrameHeader(std::span<const uint8_t> buffer, size_t index, int64_t bufferOffset,
                                     bool tableEmpty, int64_t& firstFrameOffset, frametype& frame) {
  using namespace header_decoder_detail;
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

  // Every byte is read before the record is written: a store through a byte-sized field may alias
  // the buffer, and reads after it would have to be repeated.
  const FrameHeader header = FrameHeader::Read(p);
  const bool crc = header.HasCrc();
  const uint8_t kbps = header.BitrateIndex();
  const uint8_t stereo = header.ChannelMode();

  // Side information. MPEG-1 (and the reserved version, read as MPEG-1): two granules, each
  // granule/channel block 59 bits with global_gain 21 bits into it; the first block starts after
  // 20 bits (two channels) or 18 bits (mono). Gains in the order granule 0 channel 0, g0 ch1, g1
  // ch0, g1 ch1; mono g0, g1, 0, 0. MPEG-2 and 2.5 (one granule, 8-bit main_data_begin): each
  // channel block 63 bits with global_gain 21 bits into it, the first after 10 bits (two
  // channels) or 9 (mono). Their one granule is recorded twice, so that the record, its mean gain
  // and the checks on it mean what they mean for a two-granule frame.
  const uint8_t* b = p + 4 + (crc ? 2 : 0);
  const bool lowRate = header.Version() == MpegVersion::Mpeg2 || header.Version() == MpegVersion::Mpeg25;
  uint16_t mainDataEnd = 0;
  uint32_t gains = 0;
  uint8_t meanGain = 0;
  size_t windowStart = 0;
  if (!lowRate) {
    mainDataEnd = static_cast<uint16_t>(b[0] * 2 + (b[1] >> 7));
    if (!header.IsMono()) {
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
  } else {
    mainDataEnd = b[0];
    if (!header.IsMono()) {
      const uint8_t g0 = GainAt(b + 3, 1), g1 = GainAt(b + 11, 2);
      gains = uint32_t{g0} | uint32_t{g1} << 8 | uint32_t{g0} << 16 | uint32_t{g1} << 24;
      meanGain = static_cast<uint8_t>((g0 + g1) / 2);
      windowStart = static_cast<size_t>(b - p) + 14;
    } else {
      const uint8_t g0 = GainAt(b + 3, 2);
      gains = uint32_t{g0} | uint32_t{g0} << 8;
      meanGain = g0;
      windowStart = static_cast<size_t>(b - p) + 6;
    }
  }
  // The announced length; a free-format frame's is the step past its header.
  const int32_t estimatedlen = kbps != 0 ? kFrameLengthByKey[static_cast<size_t>(header.Version())][header.LengthKey()]
                                         : AnnouncedFrameLength(header);
  const int64_t framepos = bufferOffset + static_cast<int64_t>(index);
  WriteRecord(frame, header.SampleRateIndex(), stereo, kbps, meanGain, header.ModeExtensionInPlace(), mainDataEnd,
              framepos, estimatedlen, gains);

  if (!tableEmpty) return header;
  if (firstFrameOffset == -1) firstFrameOffset = framepos;
  // The window's last 4-byte comparison ends at windowStart + 42 <= 77, inside the reach.
  for (size_t pos = windowStart; pos < windowStart + kSeekWindowPositions; ++pos) {
    for (size_t t = 0; t < kSeekTags.size(); ++t) {
      if (std::memcmp(p + pos, kSeekTags[t], 4) == 0) {
        frame.spec = static_cast<uint8_t>(frame.spec + t + 1);
        return header;
      }
    }
  }
  return header;
}

}  // namespace tarnwick
