// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/lyrics3_viewer.h"

#include <gtest/gtest.h>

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

// Turns the block text into bytes and reduces the viewer's outcome to one Describe line, so each
// case compares a single string.
std::string View(const std::string& block, uint8_t version) {
  const Bytes bytes = B(block);
  return Describe(Lyrics3View(bytes, version));
}

TEST(Lyrics3Viewer, ShowsTheLyrics) {
  struct Case {
    const char* name;
    std::string block;  // from "LYRICSBEGIN" up to the end marker, marker excluded
    uint8_t version;
    std::string expected;
  };
  // 1000 characters is more than the 732 the viewer shows, so this text reaches the truncation
  // note.
  const std::string k1000(1000, 'l');
  // Version 2 shows only the LYR field when its five-digit size is a number above zero and below
  // the text's length; otherwise the whole text after LYRICSBEGIN is shown. For example, 65541
  // minus 65536 gives 5, so "abcde". Without a LYR field the box has style 48. A block not
  // starting with LYRICSBEGIN, or shorter than it, gives a warning.
  const Case cases[] = {
      {"version 1", "LYRICSBEGINHello", 1, "box: Hello"},
      {"version 1 with its end marker inside", "LYRICSBEGINHelloLYRICSEND", 1, "box: Hello"},
      {"version 2, IND then LYR", "LYRICSBEGININD0000211LYR00011eleven char000043", 2, "box: eleven char"},
      {"version 2, LYR first", "LYRICSBEGINLYR00005abcdeIND0000210000033", 2, "box: abcde"},
      {"version 2, size not a number", "LYRICSBEGINLYR0x005abcde000024", 2, "box: LYR0x005abcde000024"},
      {"version 2, size 0 keeps the text whole", "LYRICSBEGINLYR00000abcde000024", 2, "box: LYR00000abcde000024"},
      {"version 2, size not below the text length", "LYRICSBEGINLYR00099abcde000024", 2, "box: LYR00099abcde000024"},
      {"version 2, size taken modulo 65536 (65541 -> 5)", "LYRICSBEGINLYR65541abcdefghijklm", 2, "box: abcde"},
      {"version 2 without LYR", "LYRICSBEGININF00004info000024", 2, "box48 [Lyrics3 v2]: - no lyrics contained -"},
      {"version 2, LYR too near the end is not searched", "LYRICSBEGINxxLYR0001a", 2,
       "box48 [Lyrics3 v2]: - no lyrics contained -"},
      {"longer than 732 characters", "LYRICSBEGIN" + k1000, 1,
       "box: " + std::string(732, 'l') + "\r\n*** TOO LONG, TRUNCATED ***"},
      {"Windows-1252 bytes", "LYRICSBEGIN\x80\xE9", 1, "box: \xE2\x82\xAC\xC3\xA9"},
      {"changed: no LYRICSBEGIN", "LYRICSBEGAN Hello", 1, "warning: Unknown error"},
      {"changed: shorter than the marker", "LYRICS", 2, "warning: Unknown error"},
  };
  // The case name goes with each failure, so a failing row can be told from the rest.
  for (const Case& c : cases) EXPECT_EQ(View(c.block, c.version), c.expected) << c.name;
}

TEST(Lyrics3Viewer, CaptionsNameTheVersion) {
  const ViewerOutcome v1 = Lyrics3View(B("LYRICSBEGINa"), 1);
  const ViewerOutcome v2 = Lyrics3View(B("LYRICSBEGINLYR00001a000020"), 2);
  // Asserted rather than expected, so the captions below are read only when both boxes exist.
  ASSERT_TRUE(v1.box && v2.box);
  EXPECT_EQ(v1.box->caption, "Lyrics3 TAG CONTENT");
  EXPECT_EQ(v2.box->caption, "Lyrics3 v2 TAG CONTENT");
}

TEST(Lyrics3Viewer, ReadsTheBlockFromTheFile) {
  testing::TempDir dir;
  const auto path = (dir / "l.mp3").string();
  // 100 bytes of audio put the block at offset 100, the offset the layout gives below.
  const Bytes audio(100, 0xFF);
  // A version 2 block of 9000 bytes: its LYR field reaches past the 8320 bytes read, so the
  // text stays whole and only the display limit cuts it.
  const std::string lyrics(8970, 'z');
  const Bytes block = Cat({B("LYRICSBEGINLYR08970"), B(lyrics)});
  testing::WriteBytes(path, Cat({audio, block, B("009000LYRICS200")}));
  SourceLayout layout;
  layout.Blocks[SourceBlock::Lyrics3].found = true;
  layout.Lyrics3Version = 2;
  layout.Blocks[SourceBlock::Lyrics3].offset = 100;
  // The marker offset skips the block and the six-digit size field, landing on "LYRICS200": 100 +
  // 8989 + 6 = 9095.
  layout.Lyrics3MarkerOffset = 100 + int64_t(block.size()) + 6;
  // "LYR08970" has 8 characters; 8 + 724 = 732, the display limit, which cuts the text before the
  // note is added.
  EXPECT_EQ(Describe(ViewLyrics3Tag(*testing::ViewerSource(path), layout)),
            "box: LYR08970" + std::string(724, 'z') + "\r\n*** TOO LONG, TRUNCATED ***");

  struct Case {
    const char* name;
    int64_t offset, marker;
    std::string expected;
  };
  // A marker at or before the start gives the unknown-error warning. A span over 8320 bytes in a
  // cut file gives the disk-error warning. A start at 101 misses LYRICSBEGIN.
  const Case cases[] = {
      {"marker not after the start", 100, 100, "warning: Unknown error"},
      {"marker before the start", 100, 50, "warning: Unknown error"},
      {"file cut after the analysis", 100, 100 + 20000, "warning: Disk error. Perhaps the file was moved or modified."},
      {"block moved", 101, 200, "warning: Unknown error"},
  };
  for (const Case& c : cases) {
    // The layout is shared by all cases, so each case sets both its offset and its marker.
    layout.Blocks[SourceBlock::Lyrics3].offset = c.offset;
    layout.Lyrics3MarkerOffset = c.marker;
    // Only the third case spans more than 8320 bytes. The cut file then stays for the "block
    // moved" case. Its 5100 bytes still hold offsets 101 to 200, so that case reads them and gives
    // the unknown error rather than a disk error.
    if (c.marker - c.offset > 8320) {
      // Cut the file so that even the first 8320 bytes are no longer all there.
      testing::WriteBytes(path, Cat({audio, Bytes(block.begin(), block.begin() + 5000)}));
    }
    // A new source is opened for each case, so it reads the file as it is after any cut.
    EXPECT_EQ(Describe(ViewLyrics3Tag(*testing::ViewerSource(path), layout)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick
