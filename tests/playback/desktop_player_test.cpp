// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off on a real desktop setup: a stand-in player registered for audio/mpeg in the test's
// own desktop folders, found through xdg-mime, reached through xdg-open and direct starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "playback/launcher.h"
#include "playback/play_commands.h"
#include "playback/player_command.h"
#include "support/fake_user_port.h"
#include "support/standin_desktop.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::StandInDesktop;
using testing::TempDir;
using Names = std::vector<std::string>;

// Two MPEG-1 Layer III frame headers with empty bodies: audio/mpeg by its name and by its bytes.
std::vector<uint8_t> TinyMp3() {
  std::vector<uint8_t> bytes;
  for (int frame = 0; frame < 2; ++frame) {
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    bytes.insert(bytes.end(), std::begin(header), std::end(header));
    bytes.resize(bytes.size() + 413, 0);
  }
  return bytes;
}

// The stand-in desktop in a folder of the test's own.
class TestDesktop {
 public:
  explicit TestDesktop(bool registerPlayer) : desktop_(temp_.path(), registerPlayer) {}
  fs::path files() const { return desktop_.files(); }
  fs::path record() const { return desktop_.record(); }
  // The arguments of the stand-in's one run; a marker when no player came.
  Names WaitForRecord() const { return desktop_.TakeRecord().value_or(Names{"<no player came>"}); }

 private:
  TempDir temp_;
  StandInDesktop desktop_;
};

// The locale variables of the session, set for one case and put back afterwards. The test runner
// gives every test a UTF-8 locale; these cases take it away on purpose.
class SessionLocale {
 public:
  using Values = std::vector<std::pair<const char*, const char*>>;
  explicit SessionLocale(const Values& values) {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name, value, 1);
  }
  ~SessionLocale() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  SessionLocale(const SessionLocale&) = delete;
  SessionLocale& operator=(const SessionLocale&) = delete;

  // The variables as they are now, unset ones as "<unset>".
  static Names Current() {
    Names values;
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      values.push_back(std::string(name) + "=" + (value ? value : "<unset>"));
    }
    return values;
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

const PlayerCommand kStandIn{TARNWICK_STANDIN_PLAYER, {"--before"}, {"--after"}};

// Names that a shell would take apart or act on; each must reach the player byte for byte.
const Names kAwkwardNames = {
    "it's \"quoted\".mp3",
    "two  blanks .mp3",
    "$(touch pwned).mp3",
    "a; touch pwned; b.mp3",
    "`touch pwned`.mp3",
    "back\\slash & pipe|.mp3",
    "M\xc3\xbcller \xe2\x82\xac %U *?.mp3",
    "-dash.mp3",
};

TEST(DesktopPlayer, RegisteredPlayerFoundThroughTheDesktopDefault) {
  TestDesktop desktop(true);
  EXPECT_EQ(FindRegisteredPlayer(), kStandIn);
}

TEST(DesktopPlayer, NoPlayerAndMissingFilesGiveTheirResults) {
  TestDesktop desktop(false);
  EXPECT_FALSE(FindRegisteredPlayer().Known());
  const fs::path song = desktop.files() / "song.mp3";
  testing::WriteBytes(song, TinyMp3());
  DesktopLauncher launcher;
  struct Case {
    std::string what;
    int result;
    int expected;
  } cases[] = {
      {"open without a handler", launcher.OpenWithDefault(song.string()), LaunchResult::NoAssociation},
      {"open a missing file", launcher.OpenWithDefault((desktop.files() / "gone.mp3").string()),
       LaunchResult::FileNotFound},
      {"start a missing program", launcher.Start({(desktop.files() / "no-player").string(), {}}),
       LaunchResult::FileNotFound},
      {"start a program not on the path", launcher.Start({"tarnwick-no-such-player", {}}), LaunchResult::FileNotFound},
      {"start a file that is no program", launcher.Start({song.string(), {}}), LaunchResult::AccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_FALSE(fs::exists(desktop.record()));
}

TEST(DesktopPlayer, AwkwardNamesReachThePlayerUnchanged) {
  TestDesktop desktop(true);
  Names files;
  for (const std::string& name : kAwkwardNames) {
    files.push_back((desktop.files() / name).string());
    testing::WriteBytes(files.back(), TinyMp3());
  }
  FakeUserPort port;
  DesktopLauncher launcher;
  const PlayerCommand player = FindRegisteredPlayer();
  PlayContext context{port, launcher, player, desktop.files().string() + "/"};
  const PlayOutcome outcome = PlayMultipleLoaded(context, files, false);
  EXPECT_EQ(outcome.launchResult, LaunchResult::Succeeded);
  Names expected = {"--before"};
  expected.insert(expected.end(), files.begin(), files.end());
  expected.push_back("--after");
  EXPECT_EQ(desktop.WaitForRecord(), expected);
  EXPECT_TRUE(port.messages.empty());
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(desktop.files() / "pwned"));
}

TEST(DesktopPlayer, OpenedFilesReachThePlayerThroughTheDesktop) {
  struct Case {
    std::string what;
    std::function<PlayOutcome(PlayContext&, const Names& files)> run;
    std::string handed;     // the file the player gets: empty the first, "+" the second, "@" one in the data folder
    std::string listBytes;  // the list's expected content, when a list is handed
  } cases[] = {
      // No player is known here, so only xdg-open can reach the stand-in.
      {"source", [](PlayContext& c, const Names& f) { return PlaySource(c, f[0], {f[0]}, false); }, "", ""},
      {"target", [](PlayContext& c, const Names& f) { return PlayTarget(c, f[1]); }, "+", ""},
      {"preview",
       [](PlayContext& c, const Names& f) {
         return PlayPreview(c, f[0], [](PreviewSlot, const std::string& path) {
           testing::WriteBytes(path, TinyMp3());
           return true;
         });
       },
       "@tarnwick.Preview.mp3", ""},
      {"list", [](PlayContext& c, const Names& f) { return PlayMultipleSaved(c, f, true); }, "@tarnwick.m3u8", "list"},
  };
  for (const Case& c : cases) {
    TestDesktop desktop(true);
    const std::string dataDir = desktop.files().string() + "/data/";
    fs::create_directories(dataDir);
    const Names files = {(desktop.files() / kAwkwardNames[0]).string(), (desktop.files() / kAwkwardNames[6]).string()};
    for (const std::string& file : files) testing::WriteBytes(file, TinyMp3());
    FakeUserPort port;
    DesktopLauncher launcher;
    // Several files need the player itself; single files are opened by the desktop alone.
    const PlayerCommand player = c.listBytes.empty() ? PlayerCommand{} : FindRegisteredPlayer();
    PlayContext context{port, launcher, player, dataDir};
    const PlayOutcome outcome = c.run(context, files);
    EXPECT_EQ(outcome.launchResult, LaunchResult::Succeeded) << c.what;
    const std::string handed = c.handed.empty() ? files[0] : c.handed == "+" ? files[1] : dataDir + c.handed.substr(1);
    EXPECT_EQ(desktop.WaitForRecord(), (Names{"--before", handed, "--after"})) << c.what;
    EXPECT_TRUE(port.messages.empty()) << c.what;
    if (!c.listBytes.empty()) {
      const std::vector<uint8_t> bytes = testing::ReadBytes(handed);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "#EXTM3U\r\n" + files[0] + "\r\n" + files[1] + "\r\n");
    }
  }
}

// The desktop's helpers (xdg-mime, xdg-open and the Perl tools behind them) read a file name in the
// charset of their locale. A session without a UTF-8 locale (none set, C, or a locale the machine
// does not have) is ASCII to them, and a name with "ü" in it could not be typed or opened: no
// player came. Whatever the session, the file reaches the desktop's player, and the session's own
// variables are left as they were.
TEST(DesktopPlayer, NonAsciiNamesReachThePlayerWhateverTheSessionLocale) {
  const struct Case {
    std::string what;
    SessionLocale::Values locale;
  } cases[] = {
      {"no locale variable at all", {}},
      {"LC_ALL=C over a UTF-8 LANG", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}},
      {"LANG=POSIX", {{"LANG", "POSIX"}}},
      {"a locale the machine does not have", {{"LANG", "xx_XX.UTF-8"}}},
      {"UTF-8 characters, messages of a missing locale", {{"LANG", "xx_XX.UTF-8"}, {"LC_CTYPE", "C.UTF-8"}}},
      {"UTF-8 characters under C messages", {{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}},
  };
  for (const Case& c : cases) {
    TestDesktop desktop(true);
    const std::string file = (desktop.files() / kAwkwardNames[6]).string();
    testing::WriteBytes(file, TinyMp3());
    const SessionLocale session(c.locale);
    const Names before = SessionLocale::Current();
    FakeUserPort port;
    DesktopLauncher launcher;
    // No player known to the program: only the desktop's own way can reach the stand-in.
    const PlayerCommand player;
    PlayContext context{port, launcher, player, desktop.files().string() + "/"};
    EXPECT_EQ(PlayTarget(context, file).launchResult, LaunchResult::Succeeded) << c.what;
    EXPECT_EQ(desktop.WaitForRecord(), (Names{"--before", file, "--after"})) << c.what;
    EXPECT_TRUE(port.messages.empty()) << c.what;
    EXPECT_EQ(SessionLocale::Current(), before) << c.what;
  }
}

}  // namespace
}  // namespace tarnwick
