// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v1_viewer.h"

#include <gtest/gtest.h>

#include "outcome_text.h"
#include "support/temp_dir.h"
#include "tag_bytes.h"
#include "viewers/genre_name.h"
#include "viewers/viewer_source.h"

namespace tarnwick {
namespace {

using testing::Bytes;
using testing::Describe;

// Input for Id3v1 below. The default genre 255 is shown as "unknown", and a track of -1 writes no
// v1.1 track bytes.
struct Fields {
  std::string title, performer, album, year, comment;
  uint8_t genre = 255;
  int track = -1;  // ID3v1.1: a zero byte and the track in the comment's last two bytes
};

// Builds the 128-byte block: "TAG", then title at 3, performer at 33, album at 63, year at 93,
// comment at 97 and genre at 127. The buffer starts zero-filled, so any string shorter than its
// field ends with a zero. Each string must fit its field, because put writes past the field's end
// otherwise.
Bytes Id3v1(const Fields& f) {
  Bytes tag(128, 0);
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
  // Only the characters are copied, with no terminator; the zero fill supplies it.
  auto put = [&tag](size_t offset, const std::string& s) { std::copy(s.begin(), s.end(), tag.begin() + long(offset)); };
  put(3, f.title), put(33, f.performer), put(63, f.album), put(93, f.year), put(97, f.comment);
  // This runs after put, so the zero and the track number overwrite the last two comment bytes; a
  // 28-character comment therefore survives whole.
  if (f.track >= 0) tag[125] = 0, tag[126] = uint8_t(f.track);
  tag[127] = f.genre;
  return tag;
}

// Id3v1TagText takes a span with a fixed extent of 128, so the tag is handed over as exactly that
// many bytes.
std::string TextOf(const Fields& f) {
  const Bytes tag = Id3v1(f);
  return Id3v1TagText(std::span<const uint8_t, 128>(tag.data(), 128));
}

TEST(Id3v1Viewer, ShowsTheFieldsThatAreNotEmpty) {
  struct Case {
    const char* name;
    Fields fields;
    std::string expected;
  };
  // Empty text fields are left out, but the genre line always appears. A 30-character title with
  // no zero is read to the end of its field. With a track, the comment ends at the zero in byte
  // 125 and the track is not shown. Field bytes are decoded as ISO-8859-1 and keep control
  // characters, so 0xE9 becomes C3 A9 and 0x80 becomes U+0080.
  const Case cases[] = {
      {"all fields",
       {"Song", "Artist", "Album", "2001", "Fine", 17},
       "Title:Song\r\nPerformer:Artist\r\nAlbum:Album\r\nYear:2001\r\nComment:Fine\r\nGenre:Rock"},
      {"all text fields empty, genre 255", {"", "", "", "", "", 255}, "Genre:unknown"},
      {"no title", {"", "Artist", "", "1999", "", 0}, "Performer:Artist\r\nYear:1999\r\nGenre:Blues"},
      {"v1.1 track byte not shown",
       {"", "", "", "", std::string(28, 'c'), 147, 7},
       "Comment:" + std::string(28, 'c') + "\r\nGenre:Synthpop"},
      {"30 characters without a zero",
       {std::string(30, 't'), "", "", "", "", 148},
       "Title:" + std::string(30, 't') + "\r\nGenre:unknown (148)"},
      {"bytes are ISO-8859-1, controls kept",
       {"\xE9t\xE9\x01", "", "", "", "", 12},
       "Title:\xC3\xA9t\xC3\xA9\x01\r\nGenre:Other"},
      {"byte 128 is U+0080 here", {"\x80", "", "", "", "", 12}, "Title:\xC2\x80\r\nGenre:Other"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.fields), c.expected) << c.name;
}

// Genres 0 to 147 have names. From 148 to 254 the number is shown in parentheses, and 255 shows
// "unknown" with no number.
TEST(Id3v1Viewer, NamesGenres) {
  struct Case {
    uint8_t genre;
    const char* expected;
  };
  const Case cases[] = {{0, "Blues"},           {17, "Rock"},           {79, "Hard Rock"},
                        {80, "Folk"},           {123, "Acapella"},      {136, "Christian Gangs"},
                        {144, "Trash Metal"},   {146, "Jpop"},          {147, "Synthpop"},
                        {148, "unknown (148)"}, {200, "unknown (200)"}, {254, "unknown (254)"},
                        {255, "unknown"}};
  for (const Case& c : cases) EXPECT_EQ(GenreName(c.genre), c.expected) << int(c.genre);
}

// The 300 bytes of audio put the tag at offset 300. The viewer reads it at the offset given in the
// layout rather than looking for it in the file.
TEST(Id3v1Viewer, ReadsTheTagWhereTheAnalysisFoundIt) {
  testing::TempDir dir;
  const auto path = (dir / "t.mp3").string();
  const Bytes audio(300, 0xFF);
  testing::WriteBytes(path, testing::Cat({audio, Id3v1({"Song", "", "", "", "", 13})}));
  SourceLayout layout;
  layout.Blocks[SourceBlock::Id3v1].found = true;
  layout.Blocks[SourceBlock::Id3v1].offset = 300;
  const ViewerOutcome outcome = ViewId3v1Tag(*testing::ViewerSource(path), layout);
  ASSERT_TRUE(outcome.box);
  EXPECT_EQ(outcome.box->caption, "ID3v1 (footer) TAG CONTENT");
  EXPECT_EQ(Describe(outcome), "box: Title:Song\r\nGenre:Pop");
}

// Each case breaks the block at the stored offset in a different way. In the first the file is 418
// bytes, 10 short of offset plus 128. In the second an extra audio byte moves "TAG" to 301, so
// offset 300 no longer starts with it. In the third the offset is negative.
TEST(Id3v1Viewer, AChangedFileGivesTheReadError) {
  const std::string kReadError =
      "warning: Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime.";
  testing::TempDir dir;
  const auto path = (dir / "t.mp3").string();
  const Bytes tag = Id3v1({"Song", "", "", "", "", 13});
  struct Case {
    const char* name;
    Bytes file;
    int64_t offset;
  };
  const Case cases[] = {
      {"truncated after the analysis", testing::Cat({Bytes(300, 0xFF), Bytes(tag.begin(), tag.end() - 10)}), 300},
      {"no TAG at the offset any more", testing::Cat({Bytes(301, 0xFF), tag}), 300},
      {"offset before the file", tag, -1},
  };
  for (const Case& c : cases) {
    testing::WriteBytes(path, c.file);
    SourceLayout layout;
    layout.Blocks[SourceBlock::Id3v1].found = true;
    layout.Blocks[SourceBlock::Id3v1].offset = c.offset;
    EXPECT_EQ(Describe(ViewId3v1Tag(*testing::ViewerSource(path), layout)), kReadError) << c.name;
  }
  // A path that cannot be opened gives the same warning.
  SourceLayout layout;
  layout.Blocks[SourceBlock::Id3v1].offset = 0;
  EXPECT_EQ(Describe(ViewId3v1Tag(*testing::ViewerSource((dir / "missing.mp3").string()), layout)), kReadError);
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// The tag sits at 5 GiB + 3, past where a 32-bit offset can reach, so the test shows that block
// offsets are kept as 64-bit values all the way to the read.
TEST(Id3v1Viewer, ReadsPastFourGibibytes) {
  // A sparse file: nothing but the tag takes room on the disk.
  testing::TempDir dir;
  const auto path = dir / "big.mp3";
  const int64_t offset = (int64_t{5} << 30) + 3;
  { std::ofstream(path, std::ios::binary); }
  std::filesystem::resize_file(path, static_cast<uintmax_t>(offset));
  {
    // Opening with in as well as out keeps the resized content. An ofstream opened for out alone
    // would truncate the file to zero length.
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    const Bytes tag = Id3v1({"Far", "", "", "", "", 17});
    out.write(reinterpret_cast<const char*>(tag.data()), static_cast<std::streamsize>(tag.size()));
  }
  SourceLayout layout;
  layout.Blocks[SourceBlock::Id3v1].found = true;
  layout.Blocks[SourceBlock::Id3v1].offset = offset;
  EXPECT_EQ(Describe(ViewId3v1Tag(*testing::ViewerSource(path.string()), layout)), "box: Title:Far\r\nGenre:Rock");
  layout.Blocks[SourceBlock::Id3v1].offset = offset - (int64_t{1} << 32);  // where a 32-bit offset would land
  // At the 32-bit position the file holds only zeros, so there is no "TAG" there and the read
  // warning follows.
  EXPECT_EQ(Describe(ViewId3v1Tag(*testing::ViewerSource(path.string()), layout)),
            "warning: Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime.");
}

}  // namespace
}  // namespace tarnwick
