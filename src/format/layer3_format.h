// SPDX-License-Identifier: GPL-3.0-or-later
// What a Layer III header's fields stand for: bitrates, sample rates, samples per frame, the size
// of the side information, and from them the one frame length that the scan, the writers and the
// tags all use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/frame_header.h"

namespace tarnwick {

// The numbers of Layer III frames of one MPEG version.
struct Layer3Format {
  int32_t samplesPerFrame;
  std::array<uint16_t, 16> bitrateKbps;  // by bitrate index: 0 free format, 15 invalid
  std::array<int32_t, 4> sampleRateHz;   // by sample-rate index: the reserved 3 is timed as 0
  uint8_t sideInformationBytes;          // in two channels
  uint8_t monoSideInformationBytes;
  uint8_t mainDataBeginBits;  // the width of the side information's first field

  // Bytes of a frame without its padding byte: samples / 8 × kbps × 1000 / rate, 144000 × kbps /
  // rate for MPEG-1, 72000 × kbps / rate for MPEG-2 and 2.5; 0 for free format and index 15.
  constexpr int32_t FrameBytes(uint8_t bitrateIndex, uint8_t sampleRateIndex) const {
    return samplesPerFrame * 125 * bitrateKbps[bitrateIndex & 15] / sampleRateHz[sampleRateIndex & 3];
  }
  constexpr size_t SideInformationBytes(uint8_t channelMode) const {
    return channelMode == kMonoChannelMode ? monoSideInformationBytes : sideInformationBytes;
  }
  constexpr double FrameSeconds(uint8_t sampleRateIndex) const {
    return static_cast<double>(samplesPerFrame) / sampleRateHz[sampleRateIndex & 3];
  }
};

inline constexpr Layer3Format kMpeg1Layer3 = {
    .samplesPerFrame = 1152,
    .bitrateKbps = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    .sampleRateHz = {44100, 48000, 32000, 44100},
    .sideInformationBytes = 32,
    .monoSideInformationBytes = 17,
    .mainDataBeginBits = 9,
};

// The lower sample rates (LSF): one granule a frame.
inline constexpr std::array<uint16_t, 16> kLowSampleRateBitrateKbps = {0,  8,  16, 24,  32,  40,  48,  56,
                                                                       64, 80, 96, 112, 128, 144, 160, 0};
inline constexpr Layer3Format kMpeg2Layer3 = {
    .samplesPerFrame = 576,
    .bitrateKbps = kLowSampleRateBitrateKbps,
    .sampleRateHz = {22050, 24000, 16000, 22050},
    .sideInformationBytes = 17,
    .monoSideInformationBytes = 9,
    .mainDataBeginBits = 8,
};
inline constexpr Layer3Format kMpeg25Layer3 = {
    .samplesPerFrame = 576,
    .bitrateKbps = kLowSampleRateBitrateKbps,
    .sampleRateHz = {11025, 12000, 8000, 11025},
    .sideInformationBytes = 17,
    .monoSideInformationBytes = 9,
    .mainDataBeginBits = 8,
};

// The numbers a header's version stands for; a header of the reserved version is read as MPEG-1.
constexpr const Layer3Format& Layer3FormatOf(MpegVersion version) {
  switch (version) {
    case MpegVersion::Mpeg2: return kMpeg2Layer3;
    case MpegVersion::Mpeg25: return kMpeg25Layer3;
    case MpegVersion::Mpeg1:
    case MpegVersion::Reserved: break;
  }
  return kMpeg1Layer3;
}

// What the duration of a file's frames depends on: its version and its (main) sample-rate index.
// Every conversion between frames, samples and seconds goes through one of these.
struct FrameTiming {
  MpegVersion version = MpegVersion::Mpeg1;
  uint8_t rateIndex = 0;  // the reserved 3 is timed as 0

  constexpr const Layer3Format& Format() const { return Layer3FormatOf(version); }
  constexpr int32_t SamplesPerFrame() const { return Format().samplesPerFrame; }
  constexpr int32_t SampleRateHz() const { return Format().sampleRateHz[rateIndex & 3]; }
  constexpr double FrameSeconds() const { return Format().FrameSeconds(rateIndex); }
  constexpr bool operator==(const FrameTiming&) const = default;
};

// The timing of the frames like the one `header` opens.
constexpr FrameTiming TimingOf(FrameHeader header) { return {header.Version(), header.SampleRateIndex()}; }

// The length of the frame `header` opens, its padding byte included.
constexpr int32_t FrameLength(FrameHeader header) {
  return Layer3FormatOf(header.Version()).FrameBytes(header.BitrateIndex(), header.SampleRateIndex()) +
         (header.Padding() ? 1 : 0);
}

// How far the scan steps past a header: the frame length, or for free format (bitrate index 0),
// whose length no header tells, a fixed step past the header: 29 bytes in two channels, 14 in
// mono, 2 more with a CRC.
constexpr int32_t AnnouncedFrameLength(FrameHeader header) {
  if (header.BitrateIndex() == 0) return (header.IsMono() ? 14 : 29) + (header.HasCrc() ? 2 : 0);
  return FrameLength(header);
}

// Bytes of side information behind the header (and its CRC, when it has one).
constexpr size_t SideInformationBytes(FrameHeader header) {
  return Layer3FormatOf(header.Version()).SideInformationBytes(header.ChannelMode());
}

}  // namespace tarnwick
