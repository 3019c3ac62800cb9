// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/player_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Words = std::vector<std::string>;

TEST(PlayerCommand, ExecLineReducedToProgramAndFixedArguments) {
  struct Case {
    std::string exec;
    PlayerCommand expected;
  } cases[] = {
      {"vlc --started-from-file %U", {"vlc", {"--started-from-file"}, {}}},
      {"\"/opt/My Player/play\" %f", {"/opt/My Player/play", {}, {}}},
      // Arguments behind the files stay behind them.
      {"/usr/bin/flatpak run --file-forwarding org.Player @@u %U @@",
       {"/usr/bin/flatpak", {"run", "--file-forwarding", "org.Player", "@@u"}, {"@@"}}},
      // No file field code: the line stays whole and the files go last.
      {"player --enqueue", {"player", {"--enqueue"}, {}}},
      {"player", {"player", {}, {}}},
      {"env LANG=C player %u", {"env", {"LANG=C", "player"}, {}}},
      // Only the first file field code places the files.
      {"player %F --then %U", {"player", {}, {"--then"}}},
      // Icon, name, entry location and the deprecated codes leave nothing behind.
      {"player %i %c %k %d %D %n %N %v %m %U", {"player", {}, {}}},
      {"player 100%% %U", {"player", {"100%"}, {}}},
      {"player --file=%f", {"player", {}, {}}},
      // Inside quotes a backslash keeps the next ", `, $ or \ literal; field codes are read there too.
      {R"("/opt/quote\"d/p\\x" "a b" "%U" "" "100%%")", {"/opt/quote\"d/p\\x", {"a b"}, {"", "100%"}}},
      {"\"$HOME/bin/p\" \"`x`\" %U", {"$HOME/bin/p", {"`x`"}, {}}},
      {"  player\t  --x  %U  ", {"player", {"--x"}, {}}},
      {"pl\"ay er\" %U", {"play er", {}, {}}},
      // Unusable lines give no player.
      {"", {}},
      {"   ", {}},
      {"\"unterminated %U", {}},
      {"player %z", {}},
      {"player 50%", {}},
      {"%U player", {}},
      {"%i", {}},
      {"\"\" %U", {}},
  };
  for (const Case& c : cases) {
    const PlayerCommand found = ReduceExecLine(c.exec);
    EXPECT_EQ(found.program, c.expected.program) << c.exec;
    EXPECT_EQ(found.argumentsBefore, c.expected.argumentsBefore) << c.exec;
    EXPECT_EQ(found.argumentsAfter, c.expected.argumentsAfter) << c.exec;
    EXPECT_EQ(found.Known(), !c.expected.program.empty()) << c.exec;
  }
}

TEST(PlayerCommand, ExecValueOfTheDesktopEntryGroup) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"[Desktop Entry]\nName=P\nExec=player %U\n", "player %U"},
      {"[Desktop Entry]\r\nExec = player %U \r\n", "player %U"},
      // Actions have Exec lines of their own; only the entry's counts.
      {"[Desktop Action Enqueue]\nExec=player --enqueue %U\n[Desktop Entry]\nExec=player %U\n", "player %U"},
      {"[Desktop Entry]\nName=P\n[Desktop Action x]\nExec=player --x\n", std::nullopt},
      {"# Exec=commented\n[Desktop Entry]\n#Exec=no\nExecutable=no\nExec=yes\n", "yes"},
      {"[Desktop Entry]\nTryExec=player\nExec[de]=spieler\nExec=player\n", "player"},
      // Value escapes come first, then the Exec quoting: \\\\ in the file is one backslash in the word.
      {"[Desktop Entry]\nExec=my\\splayer \"a\\\\\\\\b\" \\t%U\n", "my player \"a\\\\b\" \t%U"},
      {"[Desktop Entry]\nExec=\n", ""},
      {"Exec=outside any group\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopEntryExec(c.text), c.expected) << c.text;

  const std::optional<std::string> escaped = DesktopEntryExec("[Desktop Entry]\nExec=my\\splayer \"a\\\\\\\\b\" %U\n");
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(ReduceExecLine(*escaped), (PlayerCommand{"my", {"player", "a\\b"}, {}}));
}

TEST(PlayerCommand, ApplicationFoldersFollowTheBaseDirectoryRules) {
  struct Case {
    std::string dataHome, dataDirs, home;
    Words expected;
  } cases[] = {
      {"/h/data", "/s1:/s2/", "/home/u", {"/h/data/applications", "/s1/applications", "/s2/applications"}},
      {"",
       "",
       "/home/u",
       {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      // Relative entries are not used; a relative data home counts as unset.
      {"rel", "/a::rel/b:/c", "/home/u", {"/home/u/.local/share/applications", "/a/applications", "/c/applications"}},
      {"", "/x", "", {"/x/applications"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplicationFolders(c.dataHome, c.dataDirs, c.home), c.expected) << c.dataHome << " | " << c.dataDirs;
  }
}

TEST(PlayerCommand, DesktopFileFoundByIdInFolderOrder) {
  TempDir dir;
  const std::string user = (dir / "user").string();
  const std::string system = (dir / "system").string();
  fs::create_directories(dir / "user" / "vendor");
  fs::create_directories(dir / "system");
  auto write = [](const fs::path& file, const std::string& exec) {
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nExec=" << exec << "\n";
  };
  write(dir / "user" / "both.desktop", "user-player %U");
  write(dir / "system" / "both.desktop", "system-player %U");
  write(dir / "system" / "only-system.desktop", "system-only");
  write(dir / "user" / "vendor" / "sub.desktop", "vendor-player %F");
  write(dir / "system" / "broken.desktop", "\"broken");
  const Words folders = {user, (dir / "missing").string(), system};

  struct Case {
    std::string id;
    std::string file;  // relative to the temporary folder; empty: none
    std::string program;
  } cases[] = {
      {"both.desktop", "user/both.desktop", "user-player"},
      {"only-system.desktop", "system/only-system.desktop", "system-only"},
      {"vendor-sub.desktop", "user/vendor/sub.desktop", "vendor-player"},
      {"sub.desktop", "", ""},
      {"broken.desktop", "system/broken.desktop", ""},
      {"absent.desktop", "", ""},
      {"../system/both.desktop", "", ""},
      {"..", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const std::string expectedFile = c.file.empty() ? "" : (dir / c.file).string();
    EXPECT_EQ(FindDesktopFile(c.id, folders), expectedFile) << c.id;
    EXPECT_EQ(PlayerFromDesktopId(c.id, folders).program, c.program) << c.id;
  }
}

}  // namespace
}  // namespace tarnwick
