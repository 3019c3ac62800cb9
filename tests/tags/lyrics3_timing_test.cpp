// SPDX-License-Identifier: GPL-3.0-or-later
// The Lyrics3 version 2 timing rewriter: "[mm:ss]" stamps at the start of the LYR field's lines
// move by the trim, the sizes are written anew, every other field stays as it was, and blocks
// that cannot be read are kept with a note.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tags/lyrics3_timing.h"

namespace tarnwick {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Zero-pads to the given width, as Lyrics3 version 2 sizes are written: Digits(8, 5) gives
// "00008".
std::string Digits(size_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*zu", width, value);
  return text;
}

// Builds a version 2 block from scratch, so the expected bytes never come from the code under
// test.
std::string Block(const Fields& fields) {
  std::string out = "LYRICSBEGIN";
  // Each field is its three-letter id, then its data size in five digits, then the data, in the
  // order given.
  for (const auto& [id, data] : fields) out += id + Digits(data.size(), 5) + data;
  // The six-digit size counts everything before it, LYRICSBEGIN included. For a lone LYR field "x"
  // that is 11 + 9 = 20, written as "000020".
  return out + Digits(out.size(), 6) + "LYRICS200";
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

constexpr int32_t kRate = 44100;
// Converts milliseconds to samples at 44.1 kHz, so Samples(2000) is 88200.
constexpr int64_t Samples(int64_t ms) { return ms * kRate / 1000; }
// 2 s off the start, 4 s of the 7 left.
constexpr TimingShift kTrim = {Samples(2000), Samples(4000), Samples(7000), kRate, 1152};

TEST(Lyrics3Timing, StampsMoveAndSizesFollow) {
  struct Case {
    const char* name;
    std::string lyrics;
    std::string after;  // the LYR field after kTrim
  };
  // In the first case, 1 s minus 2 s stops at [00:00], and 3 s and 5 s become 1 s and 3 s. The 7 s
  // stamp would move to 5 s, past the 4 s end, so its line goes with the line break before it.
  const Case cases[] = {
      {"a stamp per line", "[00:01]one\r\n[00:03]three\r\n[00:05]five\r\n[00:07]seven",
       "[00:00]one\r\n[00:01]three\r\n[00:03]five"},
      {"a line past the end in the middle goes with its line break", "[00:03]a\r\n[00:09]b\r\n[00:05]c",
       "[00:01]a\r\n[00:03]c"},
      {"several stamps on a line", "[00:01][00:04][00:07]chorus\r\n", "[00:00][00:02]chorus\r\n"},
      {"lines without stamps stay", "Song title\r\n[00:03]x\r\n\r\n[00:07]y\r\nthe end",
       "Song title\r\n[00:01]x\r\n\r\nthe end"},
      {"stamps only at the start of a line", "[00:03]at [00:05] five", "[00:01]at [00:05] five"},
      {"line feeds alone", "[00:03]a\n[00:05]b", "[00:01]a\n[00:03]b"},
      {"minutes", "[01:00]late\r\n[00:06]x", "[00:58]late\r\n[00:04]x"},
      {"every line past the end", "[00:07]a\r\n[00:08]b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The minutes case needs an end past 60 s, so it keeps 60 of 65 s; every other case uses
    // kTrim.
    const TimingShift shift = std::string(c.name) == "minutes"
                                  ? TimingShift{Samples(2000), Samples(60000), Samples(65000), kRate, 1152}
                                  : kTrim;
    // IND and AUT sit around LYR, so the expectation shows that only LYR is rewritten, even though
    // AUT holds stamp-like text.
    const Fields around = {{"IND", "11"}, {"LYR", c.lyrics}, {"AUT", "[00:03] Someone"}};
    const RewrittenTag result = RewriteLyrics3Timing(Bytes(Block(around)), shift);
    EXPECT_TRUE(result.notes.empty());
    ASSERT_TRUE(result.changed);
    EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()),
              Block({{"IND", "11"}, {"LYR", c.after}, {"AUT", "[00:03] Someone"}}));
  }
}

// Both shifts reuse one block, and IND after LYR checks that the field order is kept.
TEST(Lyrics3Timing, SilenceAddedAndRounding) {
  const std::string before = Block({{"LYR", "[00:05]x\r\n[00:59]y"}, {"IND", "01"}});
  // 1 s of silence in front: one second later, [00:59] becomes [01:00].
  const RewrittenTag later =
      RewriteLyrics3Timing(Bytes(before), {-Samples(1000), Samples(61000), Samples(60000), kRate, 1152});
  ASSERT_TRUE(later.changed);
  EXPECT_EQ(std::string(later.bytes.begin(), later.bytes.end()),
            Block({{"LYR", "[00:06]x\r\n[01:00]y"}, {"IND", "01"}}));
  // 2.4 s off: 5 s becomes 2.6 s, shown as [00:03].
  const RewrittenTag rounded =
      RewriteLyrics3Timing(Bytes(before), {Samples(2400), kLengthUnknown, kLengthUnknown, kRate, 1152});
  ASSERT_TRUE(rounded.changed);
  EXPECT_EQ(std::string(rounded.bytes.begin(), rounded.bytes.end()),
            Block({{"LYR", "[00:03]x\r\n[00:57]y"}, {"IND", "01"}}));
}

TEST(Lyrics3Timing, AStampThatStaysKeepsItsSpelling) {
  // Only the end cut: "[00:75]" stays as it was written, "[01:22]" is past the end.
  const auto block = Bytes(Block({{"IND", "11"}, {"LYR", "[00:75]x\r\n[01:22]y"}}));
  // A start of 0 moves no stamp, so 75 s is kept as written rather than respelled as [01:15]; only
  // the 80 s end decides what goes.
  const RewrittenTag result = RewriteLyrics3Timing(block, {0, Samples(80000), Samples(90000), kRate, 1152});
  ASSERT_TRUE(result.changed);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), Block({{"IND", "11"}, {"LYR", "[00:75]x"}}));
}

TEST(Lyrics3Timing, ReportsTheFirstAndLastStamp) {
  const auto block = Bytes(Block({{"IND", "11"}, {"LYR", "[00:01]one\r\n[00:03]three\r\n[00:07]seven"}}));
  // ListingShift moves nothing, so the block is left unchanged and the call only reports its
  // stamps.
  const RewrittenTag listed = RewriteLyrics3Timing(block, ListingShift(kRate, 1152));
  EXPECT_FALSE(listed.changed);
  // The first and last stamps, in milliseconds, appear once before and once after the shift; they
  // match because nothing moved.
  EXPECT_EQ(listed.changes, (std::vector<TimingFrameChange>{{"LYR", "", 1000, 7000, 1000, 7000, false}}));
  const RewrittenTag trimmed = RewriteLyrics3Timing(block, kTrim);
  // After kTrim, 1 s clamps to 0 and the 7 s line is dropped, which leaves 3 s moved to 1 s as the
  // last stamp.
  EXPECT_EQ(trimmed.changes, (std::vector<TimingFrameChange>{{"LYR", "", 1000, 7000, 0, 1000, false}}));
}

TEST(Lyrics3Timing, BlocksWithoutMarkedStampsStayAsTheyAre) {
  struct Case {
    const char* name;
    std::string block;
  };
  const Case cases[] = {
      {"IND says no stamps", Block({{"IND", "10"}, {"LYR", "[00:03]x"}})},
      {"no IND", Block({{"LYR", "[00:03]x"}})},
      {"IND too short", Block({{"IND", "1"}, {"LYR", "[00:03]x"}})},
      {"no LYR", Block({{"IND", "11"}, {"INF", "[00:03]x"}})},
      {"version 1", "LYRICSBEGIN[00:03]xLYRICSEND"},
      {"stamps that are not stamps", Block({{"IND", "11"}, {"LYR", "[0:03]x\r\n[aa:bb]y\r\n[00:03"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each of these blocks yields no well-formed stamp that IND marks as present, so it must come
    // back unchanged and with no note.
    const RewrittenTag result = RewriteLyrics3Timing(Bytes(c.block), kTrim);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.notes.empty());
  }
  // While the audio stays as it was, nothing changes even past a known end.
  const RewrittenTag same = RewriteLyrics3Timing(Bytes(Block({{"IND", "11"}, {"LYR", "[00:09]x"}})),
                                                 {0, Samples(7000), Samples(7000), kRate, 1152});
  // A start of 0 with the kept length equal to the whole length leaves the audio as it was, so
  // [00:09] stays even though it is past the 7 s end.
  EXPECT_FALSE(same.changed);
}

TEST(Lyrics3Timing, BlocksThatCannotBeReadAreKeptWithANote) {
  std::string wrongTotal = Block({{"IND", "11"}, {"LYR", "[00:03]x"}});
  // size() - 10 is the last digit of the six-digit total, just before LYRICS200; raising it makes
  // the total one more than the bytes it covers.
  wrongTotal[wrongTotal.size() - 10] += 1;
  std::string wrongField = Block({{"IND", "11"}, {"LYR", "[00:03]x"}});
  // Searching from 11 skips the "LYR" inside LYRICSBEGIN, and +7 is the last of the five size
  // digits, turning 00008 into 00009 for the eight-byte "[00:03]x".
  wrongField[wrongField.find("LYR", 11) + 7] += 1;
  struct Case {
    const char* name;
    std::string block;
    const char* note;
  };
  // "too short" has no six digits before LYRICS200, so it gets the same note as a missing end
  // marker. In "size that is not a number" the total of 20 is right, so only the "0x001a" field
  // size is wrong.
  const Case cases[] = {
      {"no start marker", "LYRICSBEGAN" + Block({{"LYR", "x"}}).substr(11),
       "Lyrics3 tag kept as it was: it does not start with LYRICSBEGIN."},
      {"no end marker", Block({{"LYR", "x"}}) + " ",
       "Lyrics3 tag kept as it was: it does not end with a size and LYRICS200."},
      {"too short", "LYRICSBEGINLYRICS200", "Lyrics3 tag kept as it was: it does not end with a size and LYRICS200."},
      {"block size that differs", wrongTotal, "Lyrics3 tag kept as it was: its fields and sizes do not add up."},
      {"field size that differs", wrongField, "Lyrics3 tag kept as it was: its fields and sizes do not add up."},
      {"size that is not a number", "LYRICSBEGINLYR0x001a" + Digits(20, 6) + "LYRICS200",
       "Lyrics3 tag kept as it was: its fields and sizes do not add up."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RewrittenTag result = RewriteLyrics3Timing(Bytes(c.block), kTrim);
    EXPECT_FALSE(result.changed);
    // Each unreadable block yields exactly one note and is not marked changed.
    EXPECT_EQ(result.notes, std::vector<std::string>{c.note});
  }
}

}  // namespace
}  // namespace tarnwick
