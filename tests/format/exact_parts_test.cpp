// SPDX-License-Identifier: GPL-3.0-or-later
// The pure parts of exact output: the CRC-16 of the info tag, the bit-reservoir reader and the
// info tag itself, checked against known values and against what lame writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>

#include "format/crc16.h"
#include "format/lame_tag.h"
#include "format/main_data.h"
#include "output/music_crc.h"
#include "output/pcm_decoders.h"
#include "support/frame_builder.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::BuildFrame;
using testing::FrameSpec;
using testing::TempDir;

std::vector<uint8_t> Fixture(const char* name) { return testing::ReadBytes(fs::path(TARNWICK_FIXTURE_DIR) / name); }

uint16_t BigEndian16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

TEST(Crc16, KnownValueAndEveryPathAgree) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc16({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xBB3D);

  std::vector<uint8_t> data(70000);
  std::mt19937 random(7);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  // Lengths around the 16-, 64- and 256-byte steps of the folding paths, at odd addresses.
  for (const size_t length : {0, 1, 15, 16, 63, 64, 65, 255, 256, 257, 511, 1000, 4103, 65536}) {
    for (const size_t offset : {0, 1, 13}) {
      for (const uint16_t start : {uint16_t{0}, uint16_t{0xBEEF}}) {
        const std::span<const uint8_t> bytes(data.data() + offset, length);
        ASSERT_EQ(Crc16(bytes, start), Crc16Bytewise(bytes, start)) << length << " at " << offset << " from " << start;
      }
    }
  }
  // Continuing a sum is the sum of the joined bytes.
  const std::span<const uint8_t> all(data);
  EXPECT_EQ(Crc16(all.subspan(3001), Crc16(all.first(3001))), Crc16(all));
}

// The sum of a stretch follows from sums around it: how the music CRC of copied frames is had from
// a file summed during its analysis, without reading the stretch again.
TEST(Crc16, ShiftAndRangesFromCheckpoints) {
  std::vector<uint8_t> data((size_t{3} << 20) + 4321);
  std::mt19937 random(11);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  const std::span<const uint8_t> all(data);
  for (const size_t zeros : {size_t{0}, size_t{1}, size_t{2}, size_t{17}, size_t{4096}, size_t{1000003}}) {
    const std::vector<uint8_t> zeroBytes(zeros, 0);
    EXPECT_EQ(Crc16Shift(0xBEEF, zeros), Crc16(zeroBytes, 0xBEEF)) << zeros;
  }
  const auto [a, b] = std::pair{all.first(123457), all.subspan(123457)};
  EXPECT_EQ(Crc16(b), Crc16(all) ^ Crc16Shift(Crc16(a), b.size()));

  // Fed as a scan reads: from its start (here byte 5) in blocks that do not divide a checkpoint.
  const MemorySource source(data);
  ScannedBytesCrc scanned;
  const int64_t size = static_cast<int64_t>(data.size());
  for (int64_t at = 5; at < size; at += 300001) {
    scanned.Scanned(
        at, all.subspan(static_cast<size_t>(at)).first(static_cast<size_t>(std::min<int64_t>(300001, size - at))));
  }
  const int64_t mib = ScannedBytesCrc::kCheckpointBytes;
  const std::pair<int64_t, int64_t> ranges[] = {{5, size},        {5, mib + 5},   {mib, 2 * mib + 7},
                                                {size - 1, size}, {77, 77},       {mib + 4, mib + 6},
                                                {5, 5},           {3 * mib, size}};
  for (const auto& [from, to] : ranges) {
    EXPECT_EQ(scanned.RangeCrc(source, from, to),
              Crc16(all.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from))))
        << from << ".." << to;
  }
  EXPECT_FALSE(scanned.RangeCrc(source, 4, 10).has_value());  // before the scan's start
  EXPECT_FALSE(scanned.RangeCrc(source, 0, size + 1).has_value());

  // A block that does not follow the one before ends the sums; what came before still holds.
  ScannedBytesCrc gap;
  gap.Scanned(0, all.first(1000));
  gap.Scanned(2000, all.subspan(2000, 1000));
  EXPECT_EQ(gap.RangeCrc(source, 10, 1000), Crc16(all.subspan(10, 990)));
  EXPECT_FALSE(gap.RangeCrc(source, 2000, 3000).has_value());
  EXPECT_FALSE(ScannedBytesCrc().RangeCrc(source, 0, 0).has_value());  // nothing scanned
}

// lame's own tag: its CRC covers the frame up to the CRC field, its music CRC the audio behind it.
TEST(Crc16, MatchesTheValuesLameWrites) {
  for (const char* name : {"speech_cbr128_44k.mp3", "speech_vbr2_44k.mp3"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = Fixture(name);
    const size_t frameBytes = 417;  // the tag frame: 128 kbps at 44.1 kHz in both (VBR writes it at 128)
    const size_t extension = 36 + kLameExtensionOffset;
    EXPECT_EQ(Crc16({file.data(), extension + 34}), BigEndian16(&file[extension + 34]));
    EXPECT_EQ(Crc16({file.data() + frameBytes, file.size() - frameBytes}), BigEndian16(&file[extension + 32]));
  }
}

TEST(MainData, LayoutOfTheHeaderAndSideInformation) {
  struct Case {
    FrameSpec spec;
    size_t areaOffset;
  };
  const Case cases[] = {
      {{.channelMode = 1, .mainDataBegin = 511}, 36},
      {{.crc = true, .channelMode = 0, .mainDataBegin = 300}, 38},
      {{.channelMode = 3, .mainDataBegin = 1}, 21},
      {{.crc = true, .channelMode = 3, .mainDataBegin = 256}, 23},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> frame = BuildFrame(c.spec);
    const MainDataLayout layout = ReadMainDataLayout(frame);
    ASSERT_TRUE(layout.ok);
    EXPECT_EQ(layout.mainDataBegin, c.spec.mainDataBegin);
    EXPECT_EQ(layout.areaOffset, c.areaOffset);
    EXPECT_FALSE(ReadMainDataLayout(std::span(frame).first(c.areaOffset - 1)).ok);
  }
  const std::vector<uint8_t> junk = {0x12, 0xFB, 0x90, 0x44, 0, 0};
  EXPECT_FALSE(ReadMainDataLayout(junk).ok);

  // MPEG-2 and 2.5: one granule, an 8-bit main_data_begin, 9 (mono) or 17 bytes of side information.
  struct LowRateCase {
    uint8_t byte1;  // 111 + version + layer III + protection bit
    uint8_t byte3;  // channel mode in the top two bits
    uint8_t begin;
    size_t areaOffset;
  };
  const LowRateCase lowRate[] = {
      {0xF3, 0xC0, 200, 13},  // MPEG-2, mono
      {0xF2, 0x40, 255, 23},  // MPEG-2, joint stereo, CRC
      {0xE3, 0xC0, 7, 13},    // MPEG-2.5, mono
      {0xE2, 0x00, 1, 23},    // MPEG-2.5, stereo, CRC
  };
  for (const LowRateCase& c : lowRate) {
    std::vector<uint8_t> frame(40, 0x11);
    frame[0] = 0xFF;
    frame[1] = c.byte1;
    frame[2] = 0x80;
    frame[3] = c.byte3;
    frame[(c.byte1 & 1) != 0 ? 4 : 6] = c.begin;
    const MainDataLayout layout = ReadMainDataLayout(frame);
    ASSERT_TRUE(layout.ok);
    EXPECT_EQ(layout.mainDataBegin, c.begin);
    EXPECT_EQ(layout.areaOffset, c.areaOffset);
  }
  const std::vector<uint8_t> reservedVersion = {0xFF, 0xEB, 0x80, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ReadMainDataLayout(reservedVersion).ok);
}

// Every frame of a real file silenced: decoders play exact silence, and what later frames borrow
// (main_data_begin and the main-data areas) is untouched.
TEST(MainData, SilencedGranulesDecodeToSilence) {
  TempDir dir;
  std::vector<uint8_t> file = Fixture("speech_cbr128_44k.mp3");
  const std::vector<uint8_t> original = file;
  const size_t frameBytes = 417;  // 128 kbps at 44.1 kHz, 418 with padding
  size_t frames = 0;
  size_t audible = 0;  // frames with spectral data before they are silenced
  for (size_t pos = 0; pos + 4 <= file.size() && file[pos] == 0xFF;) {
    const size_t length = frameBytes + ((file[pos + 2] >> 1) & 1);
    const MainDataLayout layout = ReadMainDataLayout(std::span(file).subspan(pos, length));
    audible += GranulesEmpty(std::span(file).subspan(pos, length)) ? 0 : 1;
    ASSERT_TRUE(SilenceGranules(std::span(file).subspan(pos, length)));
    EXPECT_TRUE(GranulesEmpty(std::span(file).subspan(pos, length)));
    EXPECT_TRUE(std::equal(file.begin() + static_cast<long>(pos + layout.areaOffset),
                           file.begin() + static_cast<long>(pos + length),
                           original.begin() + static_cast<long>(pos + layout.areaOffset)));
    EXPECT_EQ(ReadMainDataLayout(std::span(file).subspan(pos, length)).mainDataBegin, layout.mainDataBegin);
    pos += length;
    ++frames;
  }
  EXPECT_GT(frames, 100u);
  EXPECT_GT(audible, frames / 2);
  testing::WriteBytes(dir / "silent.mp3", file);
  for (const testing::Pcm& pcm :
       {testing::DecodeWithMpg123(dir / "silent.mp3"), testing::DecodeWithFfmpegToPcm(dir / "silent.mp3", false)}) {
    EXPECT_GT(pcm.samples.size(), 100000u);
    EXPECT_TRUE(std::all_of(pcm.samples.begin(), pcm.samples.end(), [](int16_t v) { return v == 0; }));
  }
  std::vector<uint8_t> tooShort = {0xFF, 0xFB, 0x90, 0x44, 0, 0};
  EXPECT_FALSE(SilenceGranules(tooShort));
  EXPECT_EQ(tooShort, (std::vector<uint8_t>{0xFF, 0xFB, 0x90, 0x44, 0, 0}));
}

// Where each version keeps part2_3_length and big_values: a frame is empty until one bit of either
// is set in any granule and channel; main_data_begin and the global gains do not count.
TEST(MainData, GranulesEmptyReadsEveryBlockOfEveryVersion) {
  struct Case {
    const char* name;
    std::array<uint8_t, 4> header;
    size_t firstBlockBit, blockBits;
    int blocks;
  };
  const Case cases[] = {
      {"MPEG-1 joint stereo", {0xFF, 0xFB, 0x90, 0x44}, 20, 59, 4},
      {"MPEG-1 mono", {0xFF, 0xFB, 0x90, 0xC4}, 18, 59, 2},
      {"MPEG-2 joint stereo", {0xFF, 0xF3, 0x40, 0x44}, 10, 63, 2},
      {"MPEG-2.5 mono", {0xFF, 0xE3, 0x40, 0xC4}, 9, 63, 1},
  };
  const auto withBit = [](std::vector<uint8_t> frame, size_t sideBit) {
    frame[4 + sideBit / 8] |= static_cast<uint8_t>(0x80 >> sideBit % 8);
    return frame;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> frame(c.header.begin(), c.header.end());
    frame.resize(64, 0);
    EXPECT_TRUE(GranulesEmpty(frame));
    EXPECT_TRUE(GranulesEmpty(withBit(frame, 0)));  // main_data_begin
    for (int block = 0; block < c.blocks; ++block) {
      const size_t at = c.firstBlockBit + static_cast<size_t>(block) * c.blockBits;
      EXPECT_FALSE(GranulesEmpty(withBit(frame, at))) << "part2_3_length of block " << block;
      EXPECT_FALSE(GranulesEmpty(withBit(frame, at + 20))) << "big_values of block " << block;
      EXPECT_TRUE(GranulesEmpty(withBit(frame, at + 21))) << "global_gain of block " << block;
    }
  }
  EXPECT_FALSE(GranulesEmpty(std::vector<uint8_t>{0xFF, 0xFB, 0x90, 0x44, 0, 0}));  // too short to read
}

TEST(MainData, BorrowedBytesReachAsFarAsTheFurthestFrame) {
  // Areas of the frames in front: "ABCDE" then "FGH" (the nearest); then the frames from `first`.
  const std::string front1 = "ABCDE";
  const std::string front2 = "FGH";
  const std::string own(8, 'x');
  const std::string big(600, 'y');
  const auto span = [](const std::string& text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  struct Case {
    const char* name;
    std::vector<MainDataFrame> frames;  // all of them; `first` is 2
    std::string bytes;
    int32_t missing;
  };
  const Case cases[] = {
      {"nothing borrowed", {{0, span(front1)}, {0, span(front2)}, {0, span(own)}, {3, span(own)}}, "", 0},
      {"within the nearest frame", {{0, span(front1)}, {0, span(front2)}, {2, span(own)}}, "GH", 0},
      {"across two frames", {{0, span(front1)}, {0, span(front2)}, {5, span(own)}}, "DEFGH", 0},
      // The next frame starts 8 bytes on and reaches back 12: 4 bytes in front of `first`.
      {"a later frame reaches further",
       {{0, span(front1)}, {0, span(front2)}, {1, span(own)}, {12, span(own)}},
       "EFGH",
       0},
      {"more than the source holds",
       {{0, span(front1)}, {0, span(front2)}, {10, span(own)}},
       std::string(2, '\0') + "ABCDEFGH",
       2},
      // A frame 511 bytes or more behind `first` cannot reach in front of it.
      {"too far behind to matter", {{0, span(front1)}, {0, span(front2)}, {1, span(big)}, {511, span(own)}}, "H", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BorrowedBytes borrowed = BorrowedBefore(c.frames, 2);
    EXPECT_EQ(std::string(borrowed.bytes.begin(), borrowed.bytes.end()), c.bytes);
    EXPECT_EQ(borrowed.missing, c.missing);
  }
}

// lame -p: every frame's CRC (the tag frame's too, whose side information is zeros and the tag's
// first two bytes) is the frame CRC of its header and side information.
TEST(Crc16, FrameCrcMatchesWhatLameWrites) {
  const std::vector<uint8_t> file = Fixture("speech_crc160_48k.mp3");
  const size_t frameBytes = 480;  // 160 kbps at 48 kHz, no padding at this rate
  size_t checked = 0;
  for (size_t at = 0; at + frameBytes <= file.size(); at += frameBytes, ++checked) {
    ASSERT_TRUE(FrameHeader::Read(&file[at]).HasCrc());
    EXPECT_EQ(FrameCrc16(std::span(file).subspan(at, frameBytes), 32), BigEndian16(&file[at + 4])) << at;
  }
  EXPECT_GT(checked, 100u);
}

TEST(LameTag, ReadsWhatLameWrote) {
  struct Case {
    const char* fixture;
    size_t frameBytes;
    int32_t delay;
  };
  // The CRC-protected file keeps its tag where a frame without CRC has it, as lame writes it.
  for (const Case& c : {Case{"speech_cbr128_44k.mp3", 417, 576}, Case{"speech_crc160_48k.mp3", 480, 576},
                        Case{"speech_mono64_32k.mp3", 288, 576}}) {
    SCOPED_TRACE(c.fixture);
    const std::vector<uint8_t> file = Fixture(c.fixture);
    const std::optional<LameTag> tag = ParseLameTag(std::span(file).first(c.frameBytes));
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->Encoder(), "LAME3.100");
    EXPECT_TRUE(tag->GaplessForFfmpeg());
    EXPECT_EQ(tag->delay, c.delay);
    EXPECT_GT(tag->padding, 0);
    EXPECT_LT(tag->padding, 1152 + 529);
  }
  // An audio frame (no tag) and a file without any tag.
  const std::vector<uint8_t> tagged = Fixture("speech_cbr128_44k.mp3");
  const std::vector<uint8_t> untagged = Fixture("speech_notag96_44k.mp3");
  EXPECT_FALSE(ParseLameTag(std::span(tagged).subspan(417, 418)).has_value());
  EXPECT_FALSE(ParseLameTag(std::span(untagged).first(313)).has_value());
}

TEST(LameTag, WrittenTagReadsBackWithItsChecksums) {
  struct Case {
    uint8_t byte3;
    bool constant;
    size_t tagAt;
    size_t frameBytes;  // the smallest 44.1 kHz frame the tag fits in: 64 kbps, 56 in mono
  };
  const std::vector<uint8_t> patch = [] {
    std::vector<uint8_t> bytes(104);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
  }();
  for (const Case& c : {Case{0x44, true, 36, 208}, Case{0x64, false, 36, 208}, Case{0xC4, true, 21, 182}}) {
    SCOPED_TRACE(c.tagAt);
    InfoTagFields fields;
    const std::array<uint8_t, 4> audio = {0xFF, 0xFB, 0x00, c.byte3};  // 44.1 kHz
    const FrameHeader header = FrameHeader::Read(audio.data());
    fields.header = header.WithBitrateIndex(SmallestInfoTagBitrate(header));
    fields.constantBitrate = c.constant;
    fields.frameCount = 1234;
    fields.delay = 1775;
    fields.padding = 529;
    std::vector<uint8_t> frame = BuildInfoTagFrame(fields);
    EXPECT_EQ(frame.size(), c.frameBytes);
    EXPECT_EQ(frame[3], c.byte3);
    FinishInfoTagFrame(frame, patch, 99999, 0x1234);
    EXPECT_EQ(std::string(frame.begin() + static_cast<long>(c.tagAt), frame.begin() + static_cast<long>(c.tagAt) + 4),
              c.constant ? "Info" : "Xing");
    EXPECT_EQ(frame[c.tagAt + 11], 1234 % 256);
    EXPECT_TRUE(std::equal(patch.begin(), patch.end(), frame.begin() + static_cast<long>(c.tagAt + 12)));
    const size_t extension = c.tagAt + kLameExtensionOffset;
    EXPECT_EQ(BigEndian16(&frame[extension + 32]), 0x1234);
    EXPECT_EQ(BigEndian16(&frame[extension + 34]), Crc16(std::span(frame).first(extension + 34)));
    const std::optional<LameTag> tag = ParseLameTag(frame);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->delay, 1775);
    EXPECT_EQ(tag->padding, 529);
    // Without a tag of the source: an encoder name ffmpeg honours, no version claimed.
    EXPECT_EQ(tag->Encoder(), "LAME");
    EXPECT_TRUE(tag->GaplessForFfmpeg());
  }
}

// A tag frame for CRC-protected audio has the CRC bit and a right CRC, and its tag where lame puts
// it; the tag reads back the same either way.
TEST(LameTag, TagFrameOfProtectedAudioHasItsCrc) {
  const std::vector<uint8_t> lame = Fixture("speech_crc160_48k.mp3");
  for (const uint8_t byte3 : {uint8_t{0x64}, uint8_t{0xC4}}) {
    SCOPED_TRACE(int{byte3});
    InfoTagFields fields;
    const std::array<uint8_t, 4> audio = {0xFF, 0xFA, 0x94, byte3};  // 48 kHz, CRC
    fields.header = FrameHeader::Read(audio.data());
    fields.delay = 623;
    fields.padding = 529;
    std::vector<uint8_t> frame = BuildInfoTagFrame(fields);
    FinishInfoTagFrame(frame, std::vector<uint8_t>(104, 7), 5000, 0x4321);
    const FrameHeader header = FrameHeader::Read(frame.data());
    EXPECT_TRUE(header.HasCrc());
    const size_t side = header.IsMono() ? 17 : 32;
    EXPECT_EQ(std::string(frame.begin() + 4 + static_cast<long>(side), frame.begin() + 8 + static_cast<long>(side)),
              "Xing");
    EXPECT_EQ(FrameCrc16(frame, side), BigEndian16(&frame[4]));
    const std::optional<LameTag> tag = ParseLameTag(frame);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->delay, 623);
    if (byte3 == 0x64) {
      // Built for lame's own settings (160 kbps, CBR), the frame is lame's up to the encoder name.
      fields.header = FrameHeader::Read(lame.data());
      fields.constantBitrate = true;
      fields.frameCount = BigEndian16(&lame[46]);
      const std::vector<uint8_t> again = BuildInfoTagFrame(fields);
      EXPECT_TRUE(std::equal(again.begin(), again.begin() + 48, lame.begin()));
    }
  }
}

// Other encoders' names (ffmpeg's "Lavc", "Lavf") become "LAME": decoders that take delay and
// padding only behind it would play the hidden frames. The settings behind the name stay.
TEST(LameTag, WrittenEncoderNameIsAlwaysLame) {
  const std::vector<uint8_t> file = Fixture("speech_cbr128_44k.mp3");
  std::optional<LameTag> source = ParseLameTag(std::span(file).first(417));
  ASSERT_TRUE(source.has_value());
  for (const char* name : {"Lavc59.37", "Lavf58.76", "LAME3.99r"}) {
    std::copy_n(name, 9, source->extension.begin());
    InfoTagFields fields;
    fields.header = FrameHeader::Read(file.data());
    fields.source = &*source;
    const std::optional<LameTag> written = ParseLameTag(BuildInfoTagFrame(fields));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->Encoder(), std::string(name).starts_with("LAME") ? name : "LAME");
    EXPECT_EQ(written->extension[9], source->extension[9]);  // the method and what follows
  }
}

TEST(LameTag, SourceSettingsCarryOverButNotItsLoudness) {
  const std::vector<uint8_t> file = Fixture("speech_cbr128_44k.mp3");
  std::optional<LameTag> source = ParseLameTag(std::span(file).first(417));
  ASSERT_TRUE(source.has_value());
  source->extension[11] = 0x7F;  // a replay-gain peak
  InfoTagFields fields;
  fields.header = FrameHeader::Read(file.data()).WithBitrateIndex(9).WithSampleRateIndex(0);
  fields.constantBitrate = true;
  fields.delay = 623;
  fields.padding = 4095 + 10;  // beyond 12 bits: the largest value
  fields.source = &*source;
  const std::vector<uint8_t> frame = BuildInfoTagFrame(fields);
  const std::optional<LameTag> written = ParseLameTag(frame);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->Encoder(), "LAME3.100");
  EXPECT_EQ(written->delay, 623);
  EXPECT_EQ(written->padding, 4095);
  EXPECT_EQ(written->quality, source->quality);
  for (size_t k = 0; k < 36; ++k) {
    const bool changed = (k >= 11 && k < 19) || k >= 21;  // loudness, delay and padding, the sums
    if (!changed) {
      EXPECT_EQ(written->extension[k], source->extension[k]) << k;
    }
  }
  for (size_t k = 11; k < 19; ++k) EXPECT_EQ(written->extension[k], 0) << k;

  source->extension[0] = 'G';  // another encoder's name: ffmpeg would not take its delay
  EXPECT_FALSE(source->GaplessForFfmpeg());
}

}  // namespace
}  // namespace tarnwick
