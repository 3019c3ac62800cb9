// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off on a real desktop setup: a stand-in player registered for audio/mpeg in the test's
// own XDG folders, found through xdg-mime, reached through xdg-open and direct starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "playback/launcher.h"
#include "playback/play_commands.h"
#include "playback/player_command.h"
#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::TempDir;
using Names = std::vector<std::string>;

// Two MPEG-1 Layer III frame headers with empty bodies: enough for the desktop to call it audio/mpeg.
std::vector<uint8_t> TinyMp3() {
  std::vector<uint8_t> bytes;
  for (int frame = 0; frame < 2; ++frame) {
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    bytes.insert(bytes.end(), std::begin(header), std::end(header));
    bytes.resize(bytes.size() + 413, 0);
  }
  return bytes;
}

// The test's own desktop: nothing of the machine's applications or settings is seen.
class StandInDesktop {
 public:
  explicit StandInDesktop(bool registerPlayer) {
    fs::create_directories(dir_ / "data" / "applications");
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "system");
    fs::create_directories(dir_ / "files");
    Set("XDG_DATA_HOME", dir_ / "data");
    Set("XDG_CONFIG_HOME", dir_ / "config");
    Set("XDG_DATA_DIRS", dir_ / "system");
    Set("XDG_CONFIG_DIRS", dir_ / "system");
    Set("TARNWICK_STANDIN_RECORD", record());
    // The generic desktop: xdg-open needs a display name, no desktop session or bus is asked.
    setenv("DISPLAY", ":tarnwick-none", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick", 1);
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "XDG_MENU_PREFIX",
                             "BROWSER"}) {
      unsetenv(name);
    }
    if (!registerPlayer) return;
    std::ofstream(dir_ / "data" / "applications" / "tarnwick-standin.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stand-in player\n"
        << "Exec=" << TARNWICK_STANDIN_PLAYER << " --before %U --after\n"
        << "MimeType=audio/mpeg;audio/x-mpegurl;\n";
    // The list file may be seen as a play list or as plain text, depending on the type detector.
    std::ofstream(dir_ / "config" / "mimeapps.list")
        << "[Default Applications]\n"
        << "audio/mpeg=tarnwick-standin.desktop\naudio/x-mpegurl=tarnwick-standin.desktop\n"
        << "text/plain=tarnwick-standin.desktop\n";
  }

  fs::path files() const { return dir_ / "files"; }
  fs::path record() const { return dir_ / "record"; }

  // The arguments of the stand-in's one run. It runs detached: the test waits for its record,
  // however long the machine takes.
  Names WaitForRecord() const {
    for (int i = 0; i < 6000 && !fs::exists(record()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<uint8_t> bytes = testing::ReadBytes(record());
    Names arguments;
    std::string current;
    for (const uint8_t byte : bytes) {
      if (byte == 0) {
        arguments.push_back(current);
        current.clear();
      } else {
        current.push_back(static_cast<char>(byte));
      }
    }
    return arguments;
  }

 private:
  static void Set(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }
  TempDir temp_;
  fs::path dir_ = temp_.path();
};

const PlayerCommand kStandIn{TARNWICK_STANDIN_PLAYER, {"--before"}, {"--after"}};

// Names that a shell would take apart or act on; each must reach the player byte for byte.
const Names kAwkwardNames = {
    "it's \"quoted\".mp3",   "two  blanks .mp3", "$(touch pwned).mp3", "a; touch pwned; b.mp3", "`touch pwned`.mp3",
    "back\\slash & pipe|.mp3", "M\xc3\xbcller \xe2\x82\xac %U *?.mp3", "-dash.mp3",
};

TEST(DesktopPlayer, RegisteredPlayerFoundThroughTheDesktopDefault) {
  StandInDesktop desktop(true);
  EXPECT_EQ(FindRegisteredPlayer(), kStandIn);
}

TEST(DesktopPlayer, NoPlayerAndMissingFilesGiveTheirResults) {
  StandInDesktop desktop(false);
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
      {"open a missing file", launcher.OpenWithDefault((desktop.files() / "gone.mp3").string()), LaunchResult::FileNotFound},
      {"start a missing program", launcher.Start({(desktop.files() / "no-player").string(), {}}), LaunchResult::FileNotFound},
      {"start a program not on the path", launcher.Start({"tarnwick-no-such-player", {}}), LaunchResult::FileNotFound},
      {"start a file that is no program", launcher.Start({song.string(), {}}), LaunchResult::AccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_FALSE(fs::exists(desktop.record()));
}

TEST(DesktopPlayer, AwkwardNamesReachThePlayerUnchanged) {
  StandInDesktop desktop(true);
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
    StandInDesktop desktop(true);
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

}  // namespace
}  // namespace tarnwick
