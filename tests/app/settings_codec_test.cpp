// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_codec.h"

#include <gtest/gtest.h>

#include "common/unicode_text.h"

namespace tarnwick {
namespace {

// Every field away from its default, texts in several scripts and beyond the basic plane.
AppOptions SampleOptions() {
  // Every field here differs from what a default-constructed AppOptions holds, so a decoder that
  // skipped or swapped any field would fail the equality check.
  AppOptions o;
  o.LastSaveDir = "/home/zoë/Музыка/";
  o.LastOpenDir = "/srv/音楽/🎵 mixes/";
  o.MainLeft = -7;
  // MainTop at the largest int32 and AboutLeft at the smallest make sure all four bytes and the
  // sign survive the little-endian round trip.
  o.MainTop = 2147483647;
  // Written as -2147483647 - 1 because 2147483648 does not fit in an int, so negating that literal
  // would not give an int32 value.
  o.AboutLeft = -2147483647 - 1;
  o.AboutTop = 12;
  o.OptFlags = 0xC5;
  o.AutoUse = 0x42;
  o.LeaveMethod = 0xFE;
  o.LeaveFrames = {38, 1000000};
  o.MultiSaveLeft = 300;
  o.MultiSaveTop = -1;
  o.BatchSaveDir = "/mnt/Ελληνικά/";
  o.BatchSaveMode = 4;
  o.ErrorLeft = 5;
  o.ErrorTop = 6;
  o.NoChangeMode = 2;
  o.ErrorWidth = 800;
  o.ErrorHeight = 600;
  o.ErrorMaximized = 1;
  o.RememberLeave = 2;
  o.SameNameDir = "/tmp/same name/";
  // Index 0 is the newest entry. The empty entry in the middle checks that a zero-length text
  // keeps its place in the list.
  o.RecentFiles = {"/a/newest.mp3", "/b/ß.mp3", "", "/d/日本.mp3", "/e/oldest.mp3"};
  return o;
}

TEST(SettingsCodec, RoundTripKeepsEveryField) {
  const AppOptions options = SampleOptions();
  const auto read = DecodeSettings(EncodeSettings(options));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, options);
  // The layout stores the list newest-last, so these two checks confirm that the decoder turns it
  // back around.
  EXPECT_EQ(read->RecentFiles[0], "/a/newest.mp3");
  EXPECT_EQ(read->RecentFiles[4], "/e/oldest.mp3");
}

TEST(SettingsCodec, WritesTheExactLayout) {
  AppOptions o;
  o.LastSaveDir = "a";
  o.LastOpenDir = "é";
  o.MainLeft = -2;
  o.MainTop = 0x01020304;
  o.AboutLeft = 5;
  o.AboutTop = 6;
  o.OptFlags = 0x32;
  o.AutoUse = 0x21;
  o.LeaveMethod = 2;
  o.LeaveFrames = {7, 8};
  o.MultiSaveLeft = 9;
  o.MultiSaveTop = 10;
  o.BatchSaveDir = "";
  o.BatchSaveMode = 3;
  o.ErrorLeft = 11;
  o.ErrorTop = 12;
  o.NoChangeMode = 2;
  o.ErrorWidth = 353;
  o.ErrorHeight = 256;
  o.ErrorMaximized = 1;
  o.RememberLeave = 2;
  o.SameNameDir = "𝄞";
  o.RecentFiles = {"0", "1", "", "", "4"};
  // Each text is a 16-bit little-endian count of UTF-16 units followed by the units. Integers are
  // 32-bit little-endian two's complement, and the flag and mode fields take one byte each. For
  // example, ErrorWidth 353 is 0x161, giving 61 01 00 00. U+1D11E minus 0x10000 is 0xD11E, which
  // splits into 0xD800+0x34 = D834 and 0xDC00+0x11E = DD1E.
  const std::vector<uint8_t> expected = {
      0x01, 0x00, 'a',  0x00,                          // LastSaveDir: one unit
      0x01, 0x00, 0xE9, 0x00,                          // LastOpenDir: U+00E9
      0xFE, 0xFF, 0xFF, 0xFF,                          // MainLeft -2
      0x04, 0x03, 0x02, 0x01,                          // MainTop, little-endian
      0x05, 0x00, 0x00, 0x00,                          // AboutLeft
      0x06, 0x00, 0x00, 0x00,                          // AboutTop
      0x32, 0x21, 0x02,                                // OptFlags, AutoUse, LeaveMethod
      0x07, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,  // LeaveFrames
      0x09, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,  // MultiSaveLeft, MultiSaveTop
      0x00, 0x00,                                      // BatchSaveDir: empty
      0x03,                                            // BatchSaveMode
      0x0B, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,  // ErrorLeft, ErrorTop
      0x02,                                            // NoChangeMode
      0x61, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,  // ErrorWidth 353, ErrorHeight 256
      0x01, 0x02,                                      // ErrorMaximized, RememberLeave
      0x02, 0x00, 0x34, 0xD8, 0x1E, 0xDD,              // SameNameDir: U+1D11E as a surrogate pair
      0x01, 0x00, '4',  0x00,                          // RecentFiles[4] comes first
      0x00, 0x00, 0x00, 0x00,                          // [3], [2]
      0x01, 0x00, '1',  0x00,                          // [1]
      0x01, 0x00, '0',  0x00,                          // [0], the most recent, comes last
  };
  EXPECT_EQ(EncodeSettings(o), expected);
  // The expected bytes must also decode back to exactly o, so both directions are pinned to the
  // same layout.
  EXPECT_EQ(DecodeSettings(expected), o);
}

TEST(SettingsCodec, EveryCutOffFileIsRejectedAndTrailingBytesIgnored) {
  const AppOptions options = SampleOptions();
  std::vector<uint8_t> bytes = EncodeSettings(options);
  const size_t fullSize = bytes.size();
  // Every proper prefix, from the empty file up to one byte short, must make the decoder return no
  // value instead of partial options.
  for (size_t length = 0; length < fullSize; ++length) {
    // std::span(...).first(length) hands the decoder a shorter view of the same buffer without
    // copying it.
    EXPECT_FALSE(DecodeSettings(std::span(bytes).first(length)).has_value()) << length;
  }
  // The extra bytes would read as a text count of 0xFFFF if the decoder went on, so accepting the
  // file shows that it stops after the last recent file.
  bytes.insert(bytes.end(), {0xFF, 0xFF, 0x00, 0x01});
  EXPECT_EQ(DecodeSettings(bytes), options);
}

TEST(SettingsCodec, NoChangeModeAboveTwoIsReadAsOne) {
  struct Case {
    uint8_t stored;
    uint8_t read;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {7, 1}, {255, 1}};
  // With every text empty the NoChangeMode byte is at offset 50.
  AppOptions o;
  o.LastSaveDir.clear();
  o.LastOpenDir.clear();
  // The marker value 0xAA at BatchSaveMode checks the offset arithmetic. ErrorWidth, which follows
  // NoChangeMode, checks that a clamped byte does not shift the fields read after it.
  o.BatchSaveMode = 0xAA;
  o.ErrorWidth = 0x5555;
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = EncodeSettings(o);
    // The offsets come from the two cleared texts plus the empty BatchSaveDir: 2+2 bytes, 16 for
    // four ints, 3 single bytes, 16 for four more ints, and 2 for BatchSaveDir give 41, then 1 + 8
    // more give 50.
    ASSERT_EQ(bytes[41], 0xAA);  // BatchSaveMode, 9 bytes before
    bytes[50] = c.stored;
    const auto read = DecodeSettings(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->NoChangeMode, c.read) << int{c.stored};
    EXPECT_EQ(read->ErrorWidth, 0x5555);
  }
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A text count above 32767 is not kept. The decoder then yields kRootFolderText, and
// LimitSettingsTexts applies the same rule to options in memory.
TEST(SettingsCodec, TextsLongerThan32767UnitsBecomeTheRootFolder) {
  struct Case {
    std::string text;
    bool kept;
  } cases[] = {
      {Repeat("a", 32767), true},       {Repeat("a", 32768), false},
      {Repeat("é", 32767), true},        // 65534 bytes of UTF-8, still 32767 units
      {Repeat("🎵", 16383) + "a", true},  // surrogate pairs count as two units
      {Repeat("🎵", 16384), false},
  };
  for (const Case& c : cases) {
    AppOptions o;
    o.SameNameDir = c.text;
    // Both a standalone folder text and an entry of the recent-files list go through the same
    // length limit.
    o.RecentFiles[3] = c.text;
    const auto read = DecodeSettings(EncodeSettings(o));
    ASSERT_TRUE(read.has_value());
    const std::string expected = c.kept ? c.text : kRootFolderText;
    EXPECT_EQ(read->SameNameDir, expected) << c.text.size();
    EXPECT_EQ(read->RecentFiles[3], expected);
    // The options that were never encoded must end up with the same texts as the decoded ones.
    LimitSettingsTexts(o);
    EXPECT_EQ(o.SameNameDir, expected);
    EXPECT_EQ(o.RecentFiles[3], expected);
  }
}

TEST(SettingsCodec, DefaultsCentreTheWindowsAndUseTheHomeFolder) {
  AppOptions o = SampleOptions();
  // ApplyDefaults resets every field but SameNameDir, including RecentFiles, AutoUse and
  // LeaveFrames. The home folder gets a trailing "/" added.
  ApplyDefaults(o, {1920, 1080}, "/home/zoë");
  AppOptions expected;
  expected.LastSaveDir = expected.LastOpenDir = expected.BatchSaveDir = "/home/zoë/";
  expected.MainLeft = 719, expected.MainTop = 266;
  expected.AboutLeft = 736, expected.AboutTop = 313;
  expected.OptFlags = 0x32;
  expected.LeaveMethod = kLeaveMethodPictureBit;  // the gain picture is shown in a new settings file
  expected.MultiSaveLeft = 801, expected.MultiSaveTop = 450;
  expected.ErrorLeft = 783, expected.ErrorTop = 411;
  expected.NoChangeMode = 1;
  expected.ErrorWidth = 353, expected.ErrorHeight = 256;
  expected.RememberLeave = 1;
  expected.SameNameDir = "/tmp/same name/";  // the defaults leave it alone
  EXPECT_EQ(o, expected);

  // Halving truncates toward zero when the screen is smaller than a window.
  ApplyDefaults(o, {400, 500}, "/");
  EXPECT_EQ(o.MainLeft, -40);
  EXPECT_EQ(o.MainTop, -23);
  EXPECT_EQ(o.LastOpenDir, "/");
}

TEST(SettingsCodec, DefaultFileSizeFollowsItsThreeFolderTexts) {
  struct Case {
    std::string home;
    size_t unitsPerFolder;  // UTF-16 units of the home folder with its trailing "/"
  } cases[] = {
      {"/root", 6},
      {"/home/zoë/", 10},
      {"/home/🎵", 9},
      {"", 1},  // no home folder: the root folder
  };
  for (const Case& c : cases) {
    AppOptions o;
    ApplyDefaults(o, {1024, 768}, c.home);
    // In a fresh AppOptions, only the three folder texts ApplyDefaults sets hold any units, at two
    // bytes each. For example, "/home/🎵" is seven code points, the note takes two units, and the
    // added "/" makes 9.
    EXPECT_EQ(EncodeSettings(o).size(), kEmptySettingsFileBytes + 3 * 2 * c.unitsPerFolder) << c.home;
  }
}

}  // namespace
}  // namespace tarnwick
