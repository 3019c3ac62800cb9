// SPDX-License-Identifier: GPL-3.0-or-later
// The seek-header frame of an exact output: a "Xing" (variable bitrate) or "Info" (constant
// bitrate) tag with the frame count, byte count and table of contents, followed by the LAME-style
// extension that gapless decoders read: encoder delay and padding, music length, music CRC and the
// tag's own CRC-16.
//
// Layout behind the side information (offsets from the tag name, as LAME writes it):
//   0 "Xing"/"Info"   4 flags (15)   8 frames   12 bytes   16 table of contents (100)
//   116 quality       120 encoder string (9)   129 revision and VBR method   130 lowpass
//   131 replay gain (peak 4, radio 2, audiophile 2)   139 encoding flags   140 bitrate
//   141 delay (12 bits) and padding (12 bits)   144 misc   145 MP3 gain   146 preset and surround
//   148 music length   152 music CRC   154 CRC-16 of every frame byte before it
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "format/frame_header.h"

namespace tarnwick {

inline constexpr size_t kLameExtensionOffset = 120;
inline constexpr size_t kLameExtensionBytes = 36;
inline constexpr size_t kInfoTagBytes = kLameExtensionOffset + kLameExtensionBytes;
inline constexpr int32_t kMostDelayOrPadding = 4095;
// ffmpeg and mpg123 skip the encoder delay plus the 528 + 1 samples of their own synthesis delay,
// and stop that many samples later than frames * samples per frame - padding.
inline constexpr int32_t kDecoderDelaySamples = 529;

// What the source's own tag says; read from its seek-header frame.
struct LameTag {
  std::array<uint8_t, kLameExtensionBytes> extension{};  // from the encoder string to the tag CRC
  uint32_t quality = 0;
  bool hasQuality = false;
  int32_t delay = 0;
  int32_t padding = 0;

  std::string Encoder() const;
  // ffmpeg honours delay and padding only behind these encoder names: LAME, Lavf, Lavc.
  bool GaplessForFfmpeg() const;
};

// The LAME extension of `frame`, the bytes of a "Xing" or "Info" frame (header first); empty when
// the frame has no such tag or no extension behind it (no readable encoder name).
std::optional<LameTag> ParseLameTag(std::span<const uint8_t> frame);

// Longer than any Layer III frame (free format at 640 kbps and 32 kHz: 2,880 bytes): more of a
// seek-header frame is never read.
inline constexpr int64_t kLongestFrameBytes = 2881;

// The LAME extension of the seek-header frame of `length` bytes (at most kLongestFrameBytes are
// read) at `offset` of `source`; empty when it has none or cannot be read.
std::optional<LameTag> ReadLameTag(const ByteSource& source, int64_t offset, int64_t length);

struct InfoTagFields {
  // The tag frame's bitrate, sample rate and CRC bit; the last byte's fields (channel mode, mode
  // extension, copyright, original, emphasis) are those of the audio. No padding. With a CRC the
  // tag stays where a frame without one has it (as lame writes it), and the frame's CRC covers the
  // 32 (mono 17) bytes behind the CRC as side information, the tag's first bytes among them.
  FrameHeader header;
  bool constantBitrate = false;  // "Info" rather than "Xing"
  uint32_t frameCount = 0;       // the audio frames behind the tag frame
  int32_t delay = 0;
  int32_t padding = 0;
  const LameTag* source = nullptr;  // the source's tag: its encoder and settings carry over
};

// The tag frame without byte count, table of contents, music length and CRCs; those follow once
// the audio is written (FinishInfoTagFrame). Its length is that of a frame with its header.
std::vector<uint8_t> BuildInfoTagFrame(const InfoTagFields& fields);

// The smallest bitrate index whose frame holds the whole tag, the rest of `header` as it is.
uint8_t SmallestInfoTagBitrate(FrameHeader header);
// True when the frame `header` opens holds the whole tag.
bool HoldsInfoTag(FrameHeader header);

// Puts in the byte count and table of contents (`patch`, as the writer builds it for the VBR
// header frame), the music length (tag frame and audio, in bytes), the music CRC (of the audio
// behind the tag frame) and the tag CRC.
void FinishInfoTagFrame(std::span<uint8_t> frame, std::span<const uint8_t> patch, uint32_t musicLength,
                        uint16_t musicCrc);
// Puts in the music CRC alone, and the tag CRC over it.
void SetInfoTagMusicCrc(std::span<uint8_t> frame, uint16_t musicCrc);

}  // namespace tarnwick
