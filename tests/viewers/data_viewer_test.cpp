// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/data_viewer.h"

#include <gtest/gtest.h>

#include "engine/known_tags.h"
#include "outcome_text.h"
#include "support/temp_dir.h"
#include "tag_bytes.h"
#include "viewers/viewer_source.h"

namespace tarnwick {
namespace {

using testing::B;
using testing::Bytes;
using testing::Cat;
using testing::Describe;

// DataToText picks the encoding from the bytes alone. A byte-order mark makes the text UTF-16 even
// at an odd length, and the mark is kept as U+FEFF. Without a mark, the cases read an even-length
// run with zeros only at odd or only at even positions as UTF-16LE or UTF-16BE. Everything else
// reads as 8-bit text. So {65,0,66,0,67,0} gives "ABC", while the five bytes {65,0,66,0,67} stay
// 8-bit and each zero becomes a blank.
TEST(DataToText, GuessesTheKindOfText) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string expected;
  };
  // A lone byte is handled apart from longer 8-bit text: byte 128 alone gives the euro sign, but
  // inside 8-bit text it gives U+0080. In 8-bit text a zero becomes a blank and 10 becomes CR LF,
  // while 1, 9, 13 and 31 are dropped. UTF-16 text keeps its control characters, and a zero unit
  // in it becomes a blank.
  const Case cases[] = {
      {"no bytes", {}, ""},
      {"one byte 128 is the euro sign", {128}, "\xE2\x82\xAC"},
      {"one byte 65", {65}, "A"},
      {"one byte 10 stays a line feed", {10}, "\n"},
      {"UTF-16LE without a mark", {65, 0, 66, 0, 67, 0}, "ABC"},
      {"UTF-16BE without a mark", {0, 65, 0, 66, 0, 67}, "ABC"},
      {"UTF-16LE mark is kept as U+FEFF",
       {0xFF, 0xFE, 65, 0},
       "\xEF\xBB\xBF"
       "A"},
      {"UTF-16BE mark, odd last byte dropped",
       {0xFE, 0xFF, 0, 65, 0},
       "\xEF\xBB\xBF"
       "A"},
      {"mark alone", {0xFE, 0xFF}, "\xEF\xBB\xBF"},
      {"UTF-16 zero unit shows as a blank", {65, 0, 66, 0, 67, 0, 0, 0, 68, 0}, "ABC D"},
      {"UTF-16 keeps control characters", {65, 0, 66, 0, 10, 0, 67, 0}, "AB\nC"},
      {"UTF-16 surrogate pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, "\xEF\xBB\xBF\xF0\x9F\x98\x80"},
      {"8-bit text", {65, 66, 0, 10, 200}, "AB \r\n\xC3\x88"},
      {"8-bit drops controls, 128 is U+0080", {1, 'a', 9, 31, 13, 128}, "a\xC2\x80"},
      {"five bytes are never guessed as UTF-16", {65, 0, 66, 0, 67}, "A B C"},
      {"mixed zeros are 8-bit", {65, 0, 66, 1, 67, 0}, "A BC "},
  };
  // The case name is streamed into the failure message, so a failing row can be told apart inside
  // the single loop.
  for (const Case& c : cases) EXPECT_EQ(DataToText(c.bytes), c.expected) << c.name;
}

// The file holds 100 bytes of 0xFF, then 2000 letters starting at offset 100, then "A\0B\0C\0" at
// offset 2100, for 2106 bytes in all. ShowDataBlock shows at most the first 1024 bytes of a block
// and adds a truncation note only when the block is longer.
TEST(DataViewer, ShowsTheFirstKilobyteOfABlock) {
  testing::TempDir dir;
  const auto path = (dir / "d.mp3").string();
  Bytes file(100, 0xFF);
  // The letters cycle from 'a' to 'z', so i = 26 gives 'a' again; this lets the expected text be
  // rebuilt without reading the file.
  for (int i = 0; i < 2000; ++i) file.push_back(uint8_t('a' + i % 26));
  file.insert(file.end(), {'A', 0, 'B', 0, 'C', 0});
  testing::WriteBytes(path, file);

  std::string first1024;
  for (int i = 0; i < 1024; ++i) first1024 += char('a' + i % 26);
  struct Case {
    const char* name;
    int64_t offset, size;
    std::string expected;
  };
  // A size of zero or less gives no box at all. A block at 2100 with size 600 needs 2700 bytes of
  // a 2106-byte file, so the read fails and the six bytes that do exist are not shown.
  const Case cases[] = {
      {"2000 bytes", 100, 2000, "box: " + first1024 + "\r\n- over 1 KB, truncated -"},
      {"exactly 1024 bytes", 100, 1024, "box: " + first1024},
      {"UTF-16 footer", 2100, 6, "box: ABC"},
      {"size 0 shows nothing", 100, 0, "nothing"},
      {"negative size shows nothing", 100, -5, "nothing"},
      {"block past the end of the file", 2100, 600,
       "warning: Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime."},
  };
  // The caption "C" is passed but never appears in the expected strings, because Describe renders
  // only the outcome kind and its text.
  for (const Case& c : cases)
    EXPECT_EQ(Describe(ShowDataBlock(*testing::ViewerSource(path), c.offset, c.size, "C")), c.expected) << c.name;
}

// The file is "junk", 50 bytes of 0xFF and "tail", 58 bytes in all, so the footer block at offset
// 54 with size 4 covers exactly "tail". A default SourceLayout has neither block found, so both
// viewers first give nothing.
TEST(DataViewer, HeaderAndFooterUseTheirCaptions) {
  testing::TempDir dir;
  const auto path = (dir / "d.mp3").string();
  testing::WriteBytes(path, Cat({B("junk"), Bytes(50, 0xFF), B("tail")}));
  SourceLayout layout;
  EXPECT_EQ(Describe(ViewUnknownHeader(*testing::ViewerSource(path), layout)), "nothing");
  EXPECT_EQ(Describe(ViewUnknownFooter(*testing::ViewerSource(path), layout)), "nothing");
  // The braces set found, offset and size in that order, the same fields the ID3v1 tests assign by
  // name.
  layout.Blocks[SourceBlock::UnknownHeader] = {true, 0, 4};
  layout.Blocks[SourceBlock::UnknownFooter] = {true, 54, 4};
  const ViewerOutcome header = ViewUnknownHeader(*testing::ViewerSource(path), layout);
  const ViewerOutcome footer = ViewUnknownFooter(*testing::ViewerSource(path), layout);
  ASSERT_TRUE(header.box && footer.box);
  EXPECT_EQ(header.box->caption, "Behind-header data:");
  EXPECT_EQ(header.box->text, "junk");
  EXPECT_EQ(footer.box->caption, "Unknown footer data:");
  EXPECT_EQ(footer.box->text, "tail");
}

// The flags in UnknownHeaderTags and UnknownFooterTags put one line before the block text, naming
// each flagged tag with commas between them, APEv2 first. With no flags the block shows unchanged.
// In the last row the footer size of 40 at offset 54 runs past the 58-byte file, so the read
// warning replaces the text and the tag names with it.
TEST(DataViewer, KnownTagsAreNamedOnTheFirstLine) {
  testing::TempDir dir;
  const auto path = (dir / "d.mp3").string();
  testing::WriteBytes(path, Cat({B("head"), Bytes(50, 0xFF), B("tail")}));
  struct Case {
    const char* name;
    uint8_t headerTags, footerTags;
    int64_t footerSize;
    std::string header, footer;
  };
  const Case cases[] = {
      {"unknown data stays as it was", 0, 0, 4, "box: head", "box: tail"},
      {"APEv2 behind the audio", 0, KnownTag::Apev2, 4, "box: head", "box: APEv2 tag\r\ntail"},
      {"ID3v2 tag in front, ID3v2 at the end", KnownTag::Id3v2, KnownTag::Id3v2AtEnd, 4, "box: ID3v2 tag\r\nhead",
       "box: ID3v2 tag (at the end)\r\ntail"},
      {"both kinds behind the audio", 0, KnownTag::Apev2 | KnownTag::Id3v2AtEnd, 4, "box: head",
       "box: APEv2 tag, ID3v2 tag (at the end)\r\ntail"},
      {"a read error stays a warning", 0, KnownTag::Apev2, 40, "box: head",
       "warning: Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime."},
  };
  for (const Case& c : cases) {
    SourceLayout layout;
    layout.Blocks[SourceBlock::UnknownHeader] = {true, 0, 4};
    layout.UnknownHeaderTags = c.headerTags;
    layout.Blocks[SourceBlock::UnknownFooter] = {true, 54, c.footerSize};
    layout.UnknownFooterTags = c.footerTags;
    EXPECT_EQ(Describe(ViewUnknownHeader(*testing::ViewerSource(path), layout)), c.header) << c.name;
    EXPECT_EQ(Describe(ViewUnknownFooter(*testing::ViewerSource(path), layout)), c.footer) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick
