// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/written_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace tarnwick {
namespace {

TEST(SilentFrame, HeaderBytesAndLengthPerRateAndBitrate) {
  struct Case {
    uint8_t bitrate, frequency, byte3;
    size_t length;
    uint8_t expectByte2, expectByte3;
  };
  const Case cases[] = {
      {9, 0, 0x60, 417, 0x90, 0x60},    // 128 kbps, 44.1 kHz, joint stereo, mode extension 2
      {1, 0, 0x40, 104, 0x10, 0x40},    // 32 kbps
      {1, 1, 0xC0, 96, 0x14, 0xC0},     // 48 kHz mono
      {14, 2, 0x0F, 1440, 0xE8, 0x0F},  // 320 kbps, 32 kHz; copyright, original, emphasis of the audio
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SilentFrameLength(c.bitrate, FrameTiming{.rateIndex = c.frequency}), c.length);
    std::vector<uint8_t> frame(c.length, 0xAA);
    const std::array<uint8_t, 4> audio = {0xFF, 0xFB, 0x00, c.byte3};
    const FrameHeader header = FrameHeader::Read(audio.data());
    FillSilentFrame(frame, header.WithBitrateIndex(c.bitrate).WithSampleRateIndex(c.frequency));
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0xFB);
    EXPECT_EQ(frame[2], c.expectByte2);
    EXPECT_EQ(frame[3], c.expectByte3);
    EXPECT_TRUE(std::all_of(frame.begin() + 4, frame.end(), [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(SilentFrameLength(0, FrameTiming{}), 32u);  // free format: never below 32 bytes
}

TEST(VbrHeaderFrame, LayoutAndLengthPerRate) {
  EXPECT_EQ(VbrHeaderLength(FrameTiming{}), 156u);
  EXPECT_EQ(VbrHeaderLength(FrameTiming{.rateIndex = 2}), 216u);
  EXPECT_EQ(VbrHeaderLength(FrameTiming{.rateIndex = 1}), 152u);  // 144 would leave no room for the table
  std::vector<uint8_t> frame(VbrHeaderLength(FrameTiming{}), 0xAA);
  // 44.1 kHz, joint stereo, mode extension 2, original, emphasis 50/15 ms: all but the rate carried
  const std::array<uint8_t, 4> joint = {0xFF, 0xFB, 0x00, 0x65};
  FillVbrHeaderFrame(frame, FrameHeader::Read(joint.data()), 0x01020304);
  const std::vector<uint8_t> head = {0xFF, 0xFB, 0x30, 0x65};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), frame.begin()));
  EXPECT_TRUE(std::all_of(frame.begin() + 4, frame.begin() + 36, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::string(frame.begin() + 36, frame.begin() + 40), "Xing");
  const std::vector<uint8_t> fields = {0, 0, 0, 7, 1, 2, 3, 4};
  EXPECT_TRUE(std::equal(fields.begin(), fields.end(), frame.begin() + 40));
  EXPECT_TRUE(std::all_of(frame.begin() + 48, frame.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(VbrPatchOffset(FrameHeader::Read(joint.data())), 48u);

  // Mono: the tag follows the 17 bytes of mono side information, where decoders look for it.
  std::vector<uint8_t> mono(VbrHeaderLength(FrameTiming{}), 0xAA);
  const std::array<uint8_t, 4> monoAudio = {0xFF, 0xFB, 0x00, 0xC0};
  FillVbrHeaderFrame(mono, FrameHeader::Read(monoAudio.data()), 9);
  EXPECT_EQ(mono[3], 0xC0);
  EXPECT_TRUE(std::all_of(mono.begin() + 4, mono.begin() + 21, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::string(mono.begin() + 21, mono.begin() + 25), "Xing");
  EXPECT_EQ(mono[28], 7);
  EXPECT_EQ(mono[32], 9);
  EXPECT_EQ(VbrPatchOffset(FrameHeader::Read(monoAudio.data())), 33u);
}

// Gives the table every frame's output offset in writing order, as a writer does.
TocFrames RecordFrames(const std::vector<int64_t>& positions) {
  TocFrames toc(static_cast<int64_t>(positions.size()));
  for (size_t k = 0; k < positions.size(); ++k) {
    if (static_cast<int64_t>(k) == toc.NextWanted()) toc.Record(positions[k]);
  }
  return toc;
}

TEST(VbrHeaderFrame, PatchHoldsByteCountAndTableOfContents) {
  // Header at 100; 201 frames of 10 bytes from 256 on; the file ends at 2266 (tail tag included).
  std::vector<int64_t> positions;
  for (int k = 0; k < 201; ++k) positions.push_back(256 + 10 * k);
  const auto patch = VbrHeaderPatch(100, 2266, RecordFrames(positions));
  EXPECT_EQ(patch[0], 0);
  EXPECT_EQ(patch[1], 0);
  EXPECT_EQ(patch[2], 0x08);  // 2166 = 0x876
  EXPECT_EQ(patch[3], 0x76);
  EXPECT_EQ(patch[4], 0);  // the table starts with 0
  // Entry i: frame j = Round(i * 2), offset 156 + 10 j from the header, / 2166 * 256, truncated.
  for (int i = 1; i < 100; ++i) {
    const int expected = static_cast<int>((156.0 + 20.0 * i) / 2166.0 * 256.0);
    EXPECT_EQ(patch[static_cast<size_t>(4 + i)], expected) << i;
  }
  EXPECT_TRUE(std::is_sorted(patch.begin() + 4, patch.end()));
}

// The table as it was built from an output offset kept for every frame written: entry i is the
// offset of frame Round(i × 0.01 × (W − 1)) from the header, over the byte count, times 256.
std::array<uint8_t, 100> TableFromEveryOffset(int64_t headerOffset, int64_t outputSize,
                                              const std::vector<int64_t>& positions) {
  std::array<uint8_t, 100> table{};
  const auto written = static_cast<int64_t>(positions.size());
  for (int i = 1; i < 100; ++i) {
    const auto j = static_cast<int64_t>(std::nearbyint(i * 0.01 * static_cast<double>(written - 1)));
    const int64_t p = std::max<int64_t>(positions[static_cast<size_t>(j)] - headerOffset, 0);
    const double entry = static_cast<double>(p) / static_cast<double>(outputSize - headerOffset) * 256.0;
    table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(std::trunc(entry), 255.0));
  }
  return table;
}

// Every frame count up to 5000 (repeated frames for W < 100, ties of the rounding at W = 51, 151,
// ...), frames of uneven length: the 99 offsets kept give the table the offsets of every frame gave.
TEST(TocFrames, EqualsTheTableFromEveryFrameOffsetForEveryFrameCountUpTo5000) {
  const int64_t header = 4321;
  std::vector<int64_t> positions;
  int64_t at = header + 156;
  for (int64_t written = 1; written <= 5000; ++written) {
    positions.push_back(at);
    at += 104 + (written * 7919) % 1337;  // uneven lengths, as VBR frames are
    const int64_t size = at + 128;        // a tail tag behind the frames
    const TocFrames toc = RecordFrames(positions);
    EXPECT_GT(toc.NextWanted(), written - 1) << written;  // every wanted frame was recorded
    for (int i = 1; i < 100; ++i) {
      const auto j = static_cast<size_t>(std::nearbyint(i * 0.01 * static_cast<double>(written - 1)));
      ASSERT_EQ(toc.OffsetFor(i), positions[j]) << "W " << written << " entry " << i;
    }
    const auto patch = VbrHeaderPatch(header, size, toc);
    const auto table = TableFromEveryOffset(header, size, positions);
    ASSERT_TRUE(std::equal(table.begin() + 1, table.end(), patch.begin() + 5)) << "W " << written;
    ASSERT_EQ(patch[4], 0);
  }
}

TEST(TocFrames, WithoutFramesNothingIsWanted) {
  for (int64_t written : {int64_t{0}, int64_t{-3}}) {
    const TocFrames toc(written);
    EXPECT_EQ(toc.NextWanted(), std::numeric_limits<int64_t>::max());
  }
  EXPECT_EQ(TocFrames().NextWanted(), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace tarnwick
