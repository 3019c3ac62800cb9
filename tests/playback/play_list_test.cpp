// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/play_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::ReadBytes;
using testing::TempDir;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PlayList, ExactBytesAndFileName) {
  struct Case {
    std::vector<std::string> names;
    std::string fileName;
    std::string bytes;
    int skipped;
  } cases[] = {
      {{"/m/a.mp3", "/m/b c.mp3"}, "tarnwick.m3u", "#EXTM3U\r\n/m/a.mp3\r\n/m/b c.mp3\r\n", 0},
      // Byte 127 is still plain; empty names leave no line.
      {{"", "/m/del\x7f.mp3", ""}, "tarnwick.m3u", "#EXTM3U\r\n/m/del\x7f.mp3\r\n", 0},
      {{}, "tarnwick.m3u", "#EXTM3U\r\n", 0},
      // One name beyond ASCII makes the whole list UTF-8, without a byte-order mark.
      {{"/m/a.mp3", "/m/M\xc3\xbcller \xe2\x82\xac.mp3"},
       "tarnwick.m3u8",
       "#EXTM3U\r\n/m/a.mp3\r\n/m/M\xc3\xbcller \xe2\x82\xac.mp3\r\n",
       0},
      // A name that is not UTF-8 cannot go into the UTF-8 list.
      {{"/m/\xff.mp3", "/m/\xc3\xa9.mp3"}, "tarnwick.m3u8", "#EXTM3U\r\n/m/\xc3\xa9.mp3\r\n", 1},
      // A line break in a name would turn its tail into an entry of its own.
      {{"/m/a\n/etc/other.mp3", "/m/b\r.mp3", "/m/c\t.mp3"}, "tarnwick.m3u8", "#EXTM3U\r\n/m/c\t.mp3\r\n", 2},
  };
  for (const Case& c : cases) {
    const PlayList list = BuildPlayList(c.names);
    EXPECT_EQ(list.fileName, c.fileName) << c.bytes;
    EXPECT_EQ(list.bytes, c.bytes);
    EXPECT_EQ(list.skippedNames, c.skipped) << c.bytes;
  }
}

TEST(PlayList, WrittenIntoTheDataFolderReplacingOnlyItsOwnName) {
  TempDir dir;
  const std::string dataDir = dir.path().string() + "/";
  testing::WriteBytes(dir / "tarnwick.m3u",
                      {'o', 'l', 'd', ' ', 'l', 'i', 's', 't', ' ', 'l', 'o', 'n', 'g', 'e', 'r'});
  testing::WriteBytes(dir / "tarnwick.m3u8", {'k', 'e', 'p', 't'});
  FakeUserPort port;

  EXPECT_EQ(WritePlayList(port, dataDir, {"/m/x.mp3"}), dataDir + "tarnwick.m3u");
  EXPECT_EQ(Text(ReadBytes(dir / "tarnwick.m3u")), "#EXTM3U\r\n/m/x.mp3\r\n");
  EXPECT_EQ(Text(ReadBytes(dir / "tarnwick.m3u8")), "kept");

  EXPECT_EQ(WritePlayList(port, dataDir, {"/m/\xc3\xa9.mp3"}), dataDir + "tarnwick.m3u8");
  EXPECT_EQ(Text(ReadBytes(dir / "tarnwick.m3u8")), "#EXTM3U\r\n/m/\xc3\xa9.mp3\r\n");
  EXPECT_EQ(Text(ReadBytes(dir / "tarnwick.m3u")), "#EXTM3U\r\n/m/x.mp3\r\n");
  EXPECT_TRUE(port.messages.empty());
}

TEST(PlayList, FailuresAreToldAndLeaveNoList) {
  TempDir dir;
  struct Case {
    std::string dataDir;
    std::string text, caption;
    std::string leftOver;  // a list name that must not exist afterwards
  } cases[] = {
      {(dir / "missing").string() + "/", "Error creating temporary m3u file.\r\nRestarting the program might help.",
       ",multiple files play", ""},
      // A full disk shows when the list is closed.
      {dir.path().string() + "/", "Error writing to internal list file.", "Warning", "tarnwick.m3u"},
  };
  fs::create_symlink("/dev/full", dir / "tarnwick.m3u");
  for (const Case& c : cases) {
    FakeUserPort port;
    EXPECT_EQ(WritePlayList(port, c.dataDir, {"/m/x.mp3"}), "") << c.text;
    ASSERT_EQ(port.messages.size(), 1u) << c.text;
    EXPECT_EQ(port.messages[0].text, c.text);
    EXPECT_EQ(port.messages[0].style, 48);
    EXPECT_EQ(port.messages[0].caption, c.caption);
    if (!c.leftOver.empty()) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir / c.leftOver))) << c.leftOver;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace tarnwick
