// SPDX-License-Identifier: GPL-3.0-or-later
// The small encodings under the tag rewriter: synchsafe numbers, unsynchronisation with its map
// back to the stored bytes, and the CRC-32 of the extended header.
#include <gtest/gtest.h>

#include "tag_builder.h"
#include "tags/id3v2_bytes.h"

namespace tarnwick {
namespace {

using testing::Bytes;

TEST(Id3v2Bytes, SynchsafeNumbers) {
  Bytes out;
  AppendSynchsafe(out, 257);
  EXPECT_EQ(out, (Bytes{0, 0, 2, 1}));
  EXPECT_EQ(ReadSynchsafe(out), 257u);
  EXPECT_TRUE(IsSynchsafe(out));
  EXPECT_FALSE(IsSynchsafe(Bytes{0, 0, 0x80, 0}));
  EXPECT_EQ(ReadBigEndian(Bytes{0, 0, 2, 1}), 513u);
}

TEST(Id3v2Bytes, UnsynchronisationAndItsMap) {
  struct Case {
    Bytes plain;
    Bytes stored;
  };
  const Case cases[] = {
      {{0xFF, 0xE0}, {0xFF, 0x00, 0xE0}}, {{0xFF, 0x00}, {0xFF, 0x00, 0x00}},
      {{0xFF, 0x7F}, {0xFF, 0x7F}},       {{0xFF, 0xFF, 0xFB}, {0xFF, 0x00, 0xFF, 0x00, 0xFB}},
      {{0x12, 0xFF}, {0x12, 0xFF}},  // a trailing 0xFF is the tag writer's business
  };
  for (const Case& c : cases) {
    Bytes stored;
    AppendUnsynchronised(stored, c.plain);
    EXPECT_EQ(stored, c.stored);
    const Resynchronised back = Resynchronise(stored);
    EXPECT_EQ(back.bytes, c.plain);
    EXPECT_EQ(ResynchronisedBytes(stored), c.plain);
    EXPECT_EQ(back.StoredOffset(c.plain.size()), stored.size());
    for (size_t i = 0; i < c.plain.size(); ++i) EXPECT_EQ(stored[back.StoredOffset(i)], c.plain[i]);
  }
}

TEST(Id3v2Bytes, UnsynchronisationLooksAtWhatIsAlreadyWritten) {
  Bytes out{0xFF};
  AppendUnsynchronised(out, Bytes{0xE2});
  EXPECT_EQ(out, (Bytes{0xFF, 0x00, 0xE2}));
}

TEST(Id3v2Bytes, Crc32CheckValue) {
  EXPECT_EQ(Crc32(testing::B("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(Bytes{}), 0u);
}

}  // namespace
}  // namespace tarnwick
