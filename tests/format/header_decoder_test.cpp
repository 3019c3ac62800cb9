// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/header_decoder.h"

#include <gtest/gtest.h>

#include "support/frame_builder.h"

namespace tarnwick {
namespace {

using testing::BuildFrame;
using testing::FrameSpec;

// Collects the three outputs of DecodeFrameHeader. firstFrameOffset starts at -1, the value that
// lets a call with an empty table set it; PositionAndFirstFrameOffset shows that a set value is
// kept.
struct Decoded {
  frametype frame;
  FrameHeader header;
  int64_t firstFrameOffset = -1;
};

// Decodes the frame at byte 0 of `bytes`. tableEmpty defaults to true, so the seek-header search
// and the first-frame offset both take effect unless a test turns them off.
Decoded Decode(const std::vector<uint8_t>& bytes, bool tableEmpty = true, int64_t bufferOffset = 0) {
  Decoded d;
  d.header = DecodeFrameHeader(bytes, 0, bufferOffset, tableEmpty, d.firstFrameOffset, d.frame);
  return d;
}

// Lengths follow 144000 × kbps / rate, truncated, plus one padding byte: 144000 × 128 / 44100 =
// 417.96 gives 417, and 418 padded. Free format announces 29 bytes for stereo and 16 for mono with
// CRC, not the spec's length of 200; the invalid index 15 gives 0, or 1 with padding.
TEST(DecodeFrameHeader, HeaderFieldsAndAnnouncedLength) {
  struct Case {
    const char* name;
    FrameSpec spec;
    int32_t estimatedlen;
  } cases[] = {
      {"128k 44.1", {.bitrateIndex = 9}, 417},
      {"128k 44.1 padded", {.bitrateIndex = 9, .padding = true}, 418},
      {"320k 48", {.bitrateIndex = 14, .sampleRateIndex = 1}, 960},
      {"32k 32", {.bitrateIndex = 1, .sampleRateIndex = 2}, 144},
      {"free stereo", {.bitrateIndex = 0, .channelMode = 0, .length = 200}, 29},
      {"free mono crc", {.bitrateIndex = 0, .crc = true, .channelMode = 3, .length = 200}, 16},
      {"invalid bitrate", {.bitrateIndex = 15, .length = 200}, 0},
      {"invalid bitrate padded", {.bitrateIndex = 15, .padding = true, .length = 200}, 1},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(BuildFrame(c.spec));
    // The unary plus reads the field as a value instead of binding a reference to it.
    EXPECT_EQ(+d.frame.estimatedlen, c.estimatedlen) << c.name;
    // The record keeps the raw header indices for bitrate, sample rate and channel mode, not kbps
    // or Hz.
    EXPECT_EQ(d.frame.kbps, c.spec.bitrateIndex) << c.name;
    EXPECT_EQ(d.frame.freqb, c.spec.sampleRateIndex) << c.name;
    EXPECT_EQ(d.frame.stereo, c.spec.channelMode) << c.name;
  }
}

TEST(DecodeFrameHeader, LayerVersionAndModeExtensionBits) {
  struct Case {
    uint8_t layer, version, modeExtension;
  } cases[] = {{1, 3, 0}, {2, 3, 1}, {3, 2, 2}, {0, 0, 3}, {1, 1, 2}};
  for (const Case& c : cases) {
    const Decoded d =
        Decode(BuildFrame({.modeExtension = c.modeExtension, .layerBits = c.layer, .versionBits = c.version}));
    // Casting the raw bits checks that the enum values equal the header's bit patterns, including
    // 0.
    EXPECT_EQ(d.header.Layer(), static_cast<MpegLayer>(c.layer));
    EXPECT_EQ(d.header.Version(), static_cast<MpegVersion>(c.version));
    EXPECT_EQ(d.header.ModeExtension(), c.modeExtension);
    // spec holds the mode extension shifted left by four, so mode extension 2 gives 0x20.
    EXPECT_EQ(d.frame.spec, c.modeExtension << 4);
  }
}

// amplify1 receives the four global gains, and amplify0 their mean with the remainder dropped:
// 10+11+11+12 = 44 gives 11, 1+2+2+2 = 7 gives 1. Mono reads only two gains and leaves the other
// two at 0, so (201+210)/2 = 205. main_data_end takes the side information's main_data_begin.
TEST(DecodeFrameHeader, GainsAndReservoirPointer) {
  struct Case {
    const char* name;
    FrameSpec spec;
    std::array<uint8_t, 4> amplify1;
    uint8_t amplify0;
  } cases[] = {
      {"stereo", {.channelMode = 0, .gains = {10, 11, 11, 12}, .mainDataBegin = 511}, {10, 11, 11, 12}, 11},
      {"mean drops remainder", {.gains = {1, 2, 2, 2}, .mainDataBegin = 1}, {1, 2, 2, 2}, 1},
      {"extremes", {.channelMode = 2, .gains = {255, 0, 255, 1}, .mainDataBegin = 256}, {255, 0, 255, 1}, 127},
      {"stereo crc", {.crc = true, .gains = {210, 211, 212, 213}, .mainDataBegin = 300}, {210, 211, 212, 213}, 211},
      {"mono", {.channelMode = 3, .gains = {201, 210, 77, 88}, .mainDataBegin = 17}, {201, 210, 0, 0}, 205},
      {"mono crc", {.crc = true, .channelMode = 3, .gains = {128, 3, 9, 9}, .mainDataBegin = 510}, {128, 3, 0, 0}, 65},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(BuildFrame(c.spec));
    EXPECT_EQ(d.frame.amplify1, c.amplify1) << c.name;
    EXPECT_EQ(d.frame.amplify0, c.amplify0) << c.name;
    EXPECT_EQ(+d.frame.main_data_end, c.spec.mainDataBegin) << c.name;
  }
}

// Kinds are 1 Xing, 2 Info, 3 VBRI, 4 FBRI and 0 none. Tag shifts from -3 to 36 are found and 37
// is not, in mono as well as stereo. A table that is not empty disables the search.
TEST(DecodeFrameHeader, SeekHeaderOnlyWhileTableIsEmpty) {
  struct Case {
    const char* name;
    FrameSpec spec;
    bool tableEmpty;
    uint8_t kind;
  } cases[] = {
      {"Xing behind side info", {.tag = "Xing"}, true, 1},
      {"Info behind side info", {.tag = "Info"}, true, 2},
      {"VBRI", {.tag = "VBRI", .tagShift = 4}, true, 3},
      {"FBRI mono", {.channelMode = 3, .tag = "FBRI"}, true, 4},
      {"Info with crc", {.crc = true, .tag = "Info"}, true, 2},
      {"window start", {.tag = "Xing", .tagShift = -3}, true, 1},
      {"last window position", {.tag = "Xing", .tagShift = 36}, true, 1},
      {"past the window", {.tag = "Xing", .tagShift = 37}, true, 0},
      {"mono past the window", {.channelMode = 3, .tag = "Xing", .tagShift = 37}, true, 0},
      {"table not empty", {.tag = "Xing"}, false, 0},
  };
  for (const Case& c : cases) {
    FrameSpec spec = c.spec;
    // Every case sets mode extension 2, so the checks below confirm that the kind bits and the
    // mode extension share spec without overlapping.
    spec.modeExtension = 2;
    const Decoded d = Decode(BuildFrame(spec), c.tableEmpty);
    EXPECT_EQ(d.frame.spec & SeekHeader::KindMask, c.kind) << c.name;
    EXPECT_EQ(d.frame.spec & SeekHeader::ModeExtensionMask, 0x20) << c.name;
  }
}

TEST(DecodeFrameHeader, LowerPositionWinsOverTagOrder) {
  // "Info" at the window start, "Xing" behind it: the first position that matches decides.
  std::vector<uint8_t> f = BuildFrame({.tag = "Info", .tagShift = -3});
  const char xing[] = "Xing";
  // 4 + 32 + 5 puts "Xing" five bytes behind a stereo frame's header and side information, so it
  // comes after the shifted "Info".
  std::copy(xing, xing + 4, f.begin() + 4 + 32 + 5);
  EXPECT_EQ(Decode(f).frame.spec & SeekHeader::KindMask, 2);
}

TEST(DecodeFrameHeader, PositionAndFirstFrameOffset) {
  std::vector<uint8_t> bytes(10, 0);
  const auto f = BuildFrame({});
  bytes.insert(bytes.end(), f.begin(), f.end());

  frametype frame;
  int64_t first = -1;
  // framepos is the buffer offset plus the position in the buffer: 5'000'000'000 + 10. The sum
  // needs 64 bits.
  DecodeFrameHeader(bytes, 10, 5'000'000'000, true, first, frame);
  EXPECT_EQ(+frame.framepos, 5'000'000'010);
  EXPECT_EQ(first, 5'000'000'010);

  // Once set, it is kept; with a stored record it is never touched.
  DecodeFrameHeader(bytes, 10, 7, true, first, frame);
  EXPECT_EQ(first, 5'000'000'010);
  int64_t untouched = -1;
  DecodeFrameHeader(bytes, 10, 7, false, untouched, frame);
  EXPECT_EQ(untouched, -1);
  EXPECT_EQ(+frame.framepos, 17);
}

// Bytes past the end of the buffer read as zero, so the cut gains decode as 0 and no seek header
// is found.
TEST(DecodeFrameHeader, ShortBufferReadsMissingBytesAsZero) {
  auto f = BuildFrame({.gains = {50, 60, 70, 80}});
  f.resize(20);  // side information cut after the first gain
  const Decoded d = Decode(f);
  EXPECT_EQ(d.frame.amplify1[0], 50);
  EXPECT_EQ(d.frame.amplify1[3], 0);
  EXPECT_EQ(d.frame.spec & SeekHeader::KindMask, 0);
}

}  // namespace
}  // namespace tarnwick
