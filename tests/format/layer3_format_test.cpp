// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/layer3_format.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Builds a header that differs from a default FrameHeader only in bitrate index, sample-rate index
// and padding.
FrameHeader Header(uint8_t bitrate, uint8_t rate, bool padding = false) {
  return FrameHeader().WithBitrateIndex(bitrate).WithSampleRateIndex(rate).WithPadding(padding);
}

// Lengths are truncated before the padding byte is added: index 14 is 320 kbps, 144000 × 320 /
// 44100 = 1044.9 gives 1044, and 1045 padded. Index 3 at 48 kHz gives 144000 × 48 / 48000 = 144.
TEST(Layer3Format, FrameLengthIs144000TimesKbpsOverRate) {
  struct Case {
    uint8_t bitrate, rate;
    bool padding;
    int32_t length;
  } cases[] = {
      {9, 0, false, 417},  {9, 0, true, 418},  {14, 1, false, 960}, {1, 2, false, 144},
      {1, 1, false, 96},   {3, 0, false, 156}, {3, 1, false, 144},  {3, 2, false, 216},
      {14, 0, true, 1045}, {5, 3, false, 208},  // the reserved rate is taken as 44.1 kHz
      {0, 0, true, 1},                          // free format: no length but the padding byte
      {15, 0, false, 0},                        // invalid
  };
  for (const Case& c : cases) {
    // The unary plus prints the uint8_t index as a number instead of a character.
    EXPECT_EQ(FrameLength(Header(c.bitrate, c.rate, c.padding)), c.length) << +c.bitrate << " " << +c.rate;
  }
}

// MPEG-2 and 2.5 frames hold half the samples: 72000 × kbps / rate.
TEST(Layer3Format, LowerSampleRatesByTheirVersion) {
  // The headers are given as raw bytes, so version, channel mode and padding come from the bits.
  // For example, 72000 × 160 / 24000 = 480, plus padding, gives 481. Side information is 9 bytes
  // for mono at the lower rates and 17 otherwise in these cases.
  struct Case {
    std::array<uint8_t, 4> bytes;
    int32_t length;
    size_t sideInformation;
    int32_t samples;
  } cases[] = {
      {{0xFF, 0xF3, 0x80, 0xC0}, 208, 9, 576},    // MPEG-2, 64 kbps, 22.05 kHz, mono
      {{0xFF, 0xF3, 0xE6, 0x40}, 481, 17, 576},   // MPEG-2, 160 kbps, 24 kHz, padded
      {{0xFF, 0xE3, 0x18, 0x00}, 72, 17, 576},    // MPEG-2.5, 8 kbps, 8 kHz
      {{0xFF, 0xFB, 0x50, 0xC0}, 208, 17, 1152},  // MPEG-1, 64 kbps (index 5), 44.1 kHz, mono
  };
  for (const Case& c : cases) {
    const FrameHeader header = FrameHeader::Read(c.bytes.data());
    EXPECT_EQ(FrameLength(header), c.length);
    EXPECT_EQ(SideInformationBytes(header), c.sideInformation);
    EXPECT_EQ(Layer3FormatOf(header.Version()).samplesPerFrame, c.samples);
  }
}

// A free-format frame's announced length stands in for the frame length. It is 29 for stereo, 14
// for mono, and 16 for mono with CRC (second byte 0xFA). A known bitrate announces its real
// length, here 418.
TEST(Layer3Format, FreeFormatStepsPastItsHeader) {
  const FrameHeader free = Header(0, 0);
  EXPECT_EQ(AnnouncedFrameLength(free), 29);
  EXPECT_EQ(AnnouncedFrameLength(free.WithChannelMode(kMonoChannelMode)), 14);
  const std::array<uint8_t, 4> withCrc = {0xFF, 0xFA, 0x00, 0xC0};
  EXPECT_EQ(AnnouncedFrameLength(FrameHeader::Read(withCrc.data())), 16);
  EXPECT_EQ(AnnouncedFrameLength(Header(9, 0, true)), 418);
}

TEST(Layer3Format, SideInformationAndSamples) {
  // MPEG-1 side information takes 32 bytes for any channel mode but mono, and 17 for mono.
  EXPECT_EQ(SideInformationBytes(Header(9, 0).WithChannelMode(1)), 32u);
  EXPECT_EQ(SideInformationBytes(Header(9, 0).WithChannelMode(kMonoChannelMode)), 17u);
  EXPECT_EQ(kMpeg1Layer3.samplesPerFrame, 1152);
}

// Seconds of a frame by version and sample-rate index; the reserved index is timed as index 0.
TEST(Layer3Format, FrameTimingByVersionAndRate) {
  // FrameSeconds is SamplesPerFrame over SampleRateHz: 1152 / 48000 = 0.024. EXPECT_DOUBLE_EQ
  // allows for rounding in that division.
  struct Case {
    MpegVersion version;
    uint8_t rate;
    int32_t hz, samples;
    double seconds;
  } cases[] = {
      {MpegVersion::Mpeg1, 0, 44100, 1152, 1152.0 / 44100.0},
      {MpegVersion::Mpeg1, 1, 48000, 1152, 0.024},
      {MpegVersion::Mpeg1, 2, 32000, 1152, 0.036},
      {MpegVersion::Mpeg1, 3, 44100, 1152, 1152.0 / 44100.0},
      {MpegVersion::Mpeg2, 0, 22050, 576, 576.0 / 22050.0},
      {MpegVersion::Mpeg2, 1, 24000, 576, 0.024},
      {MpegVersion::Mpeg2, 2, 16000, 576, 0.036},
      {MpegVersion::Mpeg25, 0, 11025, 576, 576.0 / 11025.0},
      {MpegVersion::Mpeg25, 1, 12000, 576, 0.048},
      {MpegVersion::Mpeg25, 2, 8000, 576, 0.072},
  };
  for (const Case& c : cases) {
    const FrameTiming timing{c.version, c.rate};
    EXPECT_EQ(timing.SampleRateHz(), c.hz);
    EXPECT_EQ(timing.SamplesPerFrame(), c.samples);
    EXPECT_DOUBLE_EQ(timing.FrameSeconds(), c.seconds);
  }
}

}  // namespace
}  // namespace tarnwick
