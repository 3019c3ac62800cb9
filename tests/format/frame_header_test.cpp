// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/frame_header.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace tarnwick {
namespace {

// Every field a header decodes to, in one value: a single EXPECT_EQ compares them all through the
// defaulted ==, and a failure prints them all.
struct Fields {
  MpegVersion version;
  MpegLayer layer;
  bool crc;
  uint8_t bitrate, rate;
  bool padding, privateBit;
  uint8_t mode, modeExtension;
  bool copyright, original;
  uint8_t emphasis;
  bool operator==(const Fields&) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup for failing Fields values; the unary
// + prints the uint8_t fields as numbers rather than as characters.
void PrintTo(const Fields& f, std::ostream* os) {
  *os << "version " << static_cast<int>(f.version) << " layer " << static_cast<int>(f.layer) << " crc " << f.crc
      << " bitrate " << +f.bitrate << " rate " << +f.rate << " padding " << f.padding << " private " << f.privateBit
      << " mode " << +f.mode << " extension " << +f.modeExtension << " copyright " << f.copyright << " original "
      << f.original << " emphasis " << +f.emphasis;
}

// Aggregate initialisation is positional, so the accessors must stay in the order of the members
// of Fields.
Fields FieldsOf(FrameHeader h) {
  return {h.Version(), h.Layer(),       h.HasCrc(),        h.BitrateIndex(), h.SampleRateIndex(), h.Padding(),
          h.Private(), h.ChannelMode(), h.ModeExtension(), h.Copyright(),    h.Original(),        h.Emphasis()};
}

// Short names keep each case row on one line.
constexpr auto V1 = MpegVersion::Mpeg1;
constexpr auto V2 = MpegVersion::Mpeg2;
constexpr auto V25 = MpegVersion::Mpeg25;
constexpr auto VR = MpegVersion::Reserved;
constexpr auto L1 = MpegLayer::Layer1;
constexpr auto L2 = MpegLayer::Layer2;
constexpr auto L3 = MpegLayer::Layer3;
constexpr auto LR = MpegLayer::Reserved;

// Each field alone (the others 0, the protection bit set: no CRC), then real headers.
TEST(FrameHeader, EveryFieldFromItsBits) {
  // In "nothing", byte 1 is 0xE1 = 1110 0001: the eleventh sync bit, version bits 00 (MPEG-2.5),
  // layer bits 00 (reserved) and the protection bit 1 (no CRC); each later row changes one field
  // against it.
  struct Case {
    const char* name;
    std::array<uint8_t, 4> bytes;
    Fields fields;
  } cases[] = {
      {"nothing", {0xFF, 0xE1, 0x00, 0x00}, {V25, LR, false, 0, 0, false, false, 0, 0, false, false, 0}},
      {"version 1", {0xFF, 0xF9, 0x00, 0x00}, {V1, LR, false, 0, 0, false, false, 0, 0, false, false, 0}},
      {"version 2", {0xFF, 0xF1, 0x00, 0x00}, {V2, LR, false, 0, 0, false, false, 0, 0, false, false, 0}},
      {"reserved version", {0xFF, 0xE9, 0x00, 0x00}, {VR, LR, false, 0, 0, false, false, 0, 0, false, false, 0}},
      {"layer I", {0xFF, 0xE7, 0x00, 0x00}, {V25, L1, false, 0, 0, false, false, 0, 0, false, false, 0}},
      {"layer II", {0xFF, 0xE5, 0x00, 0x00}, {V25, L2, false, 0, 0, false, false, 0, 0, false, false, 0}},
      {"crc", {0xFF, 0xE0, 0x00, 0x00}, {V25, LR, true, 0, 0, false, false, 0, 0, false, false, 0}},
      {"bitrate", {0xFF, 0xE1, 0xA0, 0x00}, {V25, LR, false, 10, 0, false, false, 0, 0, false, false, 0}},
      {"rate", {0xFF, 0xE1, 0x08, 0x00}, {V25, LR, false, 0, 2, false, false, 0, 0, false, false, 0}},
      {"padding", {0xFF, 0xE1, 0x02, 0x00}, {V25, LR, false, 0, 0, true, false, 0, 0, false, false, 0}},
      {"private", {0xFF, 0xE1, 0x01, 0x00}, {V25, LR, false, 0, 0, false, true, 0, 0, false, false, 0}},
      {"mode", {0xFF, 0xE1, 0x00, 0x80}, {V25, LR, false, 0, 0, false, false, 2, 0, false, false, 0}},
      {"mode extension", {0xFF, 0xE1, 0x00, 0x10}, {V25, LR, false, 0, 0, false, false, 0, 1, false, false, 0}},
      {"copyright", {0xFF, 0xE1, 0x00, 0x08}, {V25, LR, false, 0, 0, false, false, 0, 0, true, false, 0}},
      {"original", {0xFF, 0xE1, 0x00, 0x04}, {V25, LR, false, 0, 0, false, false, 0, 0, false, true, 0}},
      {"emphasis", {0xFF, 0xE1, 0x00, 0x03}, {V25, LR, false, 0, 0, false, false, 0, 0, false, false, 3}},
      // 128 kbps 44.1 kHz joint stereo, mode extension 2, original: a common encoder's frame.
      {"128k joint", {0xFF, 0xFB, 0x90, 0x64}, {V1, L3, false, 9, 0, false, false, 1, 2, false, true, 0}},
      {"320k 48k mono crc padded", {0xFF, 0xFA, 0xE6, 0xC0}, {V1, L3, true, 14, 1, true, false, 3, 0, false, false, 0}},
      {"everything set", {0xFF, 0xFF, 0xFF, 0xFF}, {V1, L1, false, 15, 3, true, true, 3, 3, true, true, 3}},
  };
  // Reading then writing back must give the same four bytes, sync included, so Write keeps every
  // bit that Read takes apart.
  for (const Case& c : cases) {
    const FrameHeader header = FrameHeader::Read(c.bytes.data());
    EXPECT_EQ(FieldsOf(header), c.fields) << c.name;
    std::array<uint8_t, 4> written{};
    header.Write(written.data());
    EXPECT_EQ(written, c.bytes) << c.name;
    EXPECT_TRUE(header.HasSync()) << c.name;
  }
}

// Sync and valid indexes are checked apart: a header without sync still has valid indexes, and a
// synced MPEG-1 layer III one can have invalid ones.
TEST(FrameHeader, KindAndValidIndexes) {
  struct Case {
    std::array<uint8_t, 4> bytes;
    bool sync, mpeg1Layer3, validIndexes;
  } cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, true, true, true},   {{0xFF, 0xFA, 0xE8, 0x00}, true, true, true},  // with CRC
      {{0xFF, 0xF3, 0x90, 0x00}, true, false, true},                                                 // MPEG-2
      {{0xFF, 0xE3, 0x90, 0x00}, true, false, true},                                                 // MPEG-2.5
      {{0xFF, 0xFD, 0x90, 0x00}, true, false, true},                                                 // Layer II
      {{0xFF, 0xFB, 0xF0, 0x00}, true, true, false},                                                 // bitrate index 15
      {{0xFF, 0xFB, 0x9C, 0x00}, true, true, false},   // sample-rate index 3
      {{0xFE, 0xFB, 0x90, 0x00}, false, false, true},  // no sync
      {{0xFF, 0xDB, 0x90, 0x00}, false, false, true},
  };
  // SyncAt on the raw bytes and HasSync on the read header must agree, including for 0xFE (first
  // byte short of sync) and 0xDB (1101 1011, the third sync bit of byte 1 clear).
  for (const Case& c : cases) {
    const FrameHeader header = FrameHeader::Read(c.bytes.data());
    EXPECT_EQ(FrameHeader::SyncAt(c.bytes.data()), c.sync);
    EXPECT_EQ(header.HasSync(), c.sync);
    EXPECT_EQ(header.IsMpeg1Layer3(), c.mpeg1Layer3);
    EXPECT_EQ(header.HasValidIndexes(), c.validIndexes);
  }
}

// Only bitrate, sample rate, channel mode, mode extension and original are set, yet the result
// equals 0xFF 0xFB 0x90 0x64, so the default header gives the sync, MPEG-1, layer III and no CRC
// of byte 1.
TEST(FrameHeader, MadeHeadersStartFromMpeg1Layer3WithoutCrc) {
  const FrameHeader made = FrameHeader()
                               .WithBitrateIndex(9)
                               .WithSampleRateIndex(0)
                               .WithChannelMode(1)
                               .WithModeExtensionInPlace(0x20)
                               .WithOriginal(true);
  EXPECT_EQ(made, FrameHeader::Read(std::array<uint8_t, 4>{0xFF, 0xFB, 0x90, 0x64}.data()));
  EXPECT_EQ(made.ModeExtensionInPlace(), 0x20);
  // The key is byte 2 shifted right once: 0x90 gives 0x48, and padding sets its low bit, 0x49.
  EXPECT_EQ(made.LengthKey(), 0x90 >> 1);
  EXPECT_EQ(made.WithPadding(true).LengthKey(), (0x92 >> 1));
  // Values wider than their field keep to it; other fields stay as they were.
  EXPECT_EQ(made.WithSampleRateIndex(6).SampleRateIndex(), 2);
  EXPECT_EQ(made.WithSampleRateIndex(6).BitrateIndex(), 9);
  // 0xFF keeps only bits 5 and 4 (0x30), so byte 3 becomes 0x40 | 0x30 | 0x04 = 0x74.
  EXPECT_EQ(made.WithModeExtensionInPlace(0xFF).Byte(3), 0x74);
  // The last byte of another header, the rest kept.
  const FrameHeader audio = FrameHeader::Read(std::array<uint8_t, 4>{0xFF, 0xFA, 0xE6, 0xCB}.data());
  const FrameHeader beside = made.WithLastByteOf(audio);
  // Byte 2 keeps 0x90 and byte 1 keeps no CRC: only byte 3 comes from the other header.
  EXPECT_EQ(beside.Byte(2), 0x90);
  EXPECT_EQ(beside.Byte(3), 0xCB);
  EXPECT_FALSE(beside.HasCrc());
}

}  // namespace
}  // namespace tarnwick
