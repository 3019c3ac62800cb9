// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/play_commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::FakeUserPort;
using testing::TempDir;
using Names = std::vector<std::string>;

// Records what would be launched and answers from scripted results (42 when none is left).
class FakeLauncher : public Launcher {
 public:
  // Records every path asked to open and answers with the next scripted open result, so a case can
  // make the desktop's open fail and watch what the command does next.
  int OpenWithDefault(const std::string& path) override {
    opened.push_back(path);
    return Next(openResults);
  }
  // Records the whole request, program and arguments, so the loop can compare each start with the
  // expected argument list; answers come from the separate start script.
  int Start(const LaunchRequest& request) override {
    started.push_back(request);
    return Next(startResults);
  }

  // Each deque is consumed from the front, one value per call, and only by its own kind of call: a
  // case scripting {31} for opens and {42} for starts gets 31 on the first open and 42 on the
  // first start.
  std::deque<int> openResults, startResults;
  Names opened;
  std::vector<LaunchRequest> started;

 private:
  // Once a script runs dry every further call answers 42, which the cases treat as a successful
  // launch, so cases that expect plain success need no script at all.
  static int Next(std::deque<int>& results) {
    if (results.empty()) return 42;
    const int result = results.front();
    results.pop_front();
    return result;
  }
};

// One fixed argument on each side of the files, so the expected start arguments show where the
// file names land: between "--enqueue" and "--last".
const PlayerCommand kPlayer{"/opt/player/bin/play", {"--enqueue"}, {"--last"}};
const PlayerCommand kNoPlayer{};

constexpr const char* kSourceGone = "Source file was moved or erased in the meantime.";
constexpr const char* kNoPlayerText = "No mp3 player seems to be registered.\r\nPlaying multiple files requires one.";
constexpr const char* kNoViewer = "No valid system viewer for this file type.";

// What one case must leave behind; the loop checks every field, so a case lists all launcher calls
// and messages, not a subset.
struct Expected {
  Names opened;                         // relative to the data folder when starting with "@"
  std::vector<Names> startedArguments;  // the player's arguments per start
  Names messages;                       // texts; "SYS:" marks the system-error caption and style 16
  bool launched;
  // The launch result the outcome reports; the cases expect 0 when nothing was launched.
  int result;
  // Whether the outcome asks to switch off the multiple-files control; the cases expect it when a
  // command was given too few names to play.
  bool disable;
};

struct Case {
  std::string name;
  const PlayerCommand* player;
  std::deque<int> openResults, startResults;
  // Receives the prepared context and the temporary folder with its trailing slash; the lambdas
  // capture their file names by reference instead.
  std::function<PlayOutcome(PlayContext&, const std::string& folder)> run;
  Expected expected;
};

TEST(PlayCommands, EachCommandLaunchesOrTellsWhy) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const std::string a = folder + "a.mp3", b = folder + "b c.mp3", gone = folder + "gone.mp3";
  testing::WriteBytes(a, {1});
  testing::WriteBytes(b, {2});

  // Each case scripts the launcher; a case with empty scripts sees every open and start answer 42.
  const Case cases[] = {
      {"source plays the current file",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlaySource(c, a, {a}, false); },
       {{a}, {}, {}, true, 42, false}},
      {"source gone",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlaySource(c, gone, {gone}, false); },
       {{}, {}, {kSourceGone}, false, 0, false}},
      {"source with two loaded plays them all",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) {
         // With more than one loaded name the current file is not opened alone: all names go to
         // the player in a single start.
         return PlaySource(c, a, {a, b}, false);
       },
       {{}, {{"--enqueue", a, b, "--last"}}, {}, true, 42, false}},
      {"source with two loaded through the list",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) {
         // The same two names with the list choice are written to tarnwick.m3u in the data folder,
         // and the desktop opens that list instead of the player being started.
         return PlaySource(c, a, {a, b}, true);
       },
       {{"@tarnwick.m3u"}, {}, {}, true, 42, false}},
      {"no handler: the player is started directly",
       &kPlayer,
       {31},
       {42},
       [&](PlayContext& c, auto&) { return PlaySource(c, a, {}, false); },
       {{a}, {{"--enqueue", a, "--last"}}, {}, true, 33, false}},
      {"open raised an error: the player is started directly",
       &kPlayer,
       {-1},
       {40},
       [&](PlayContext& c, auto&) { return PlayTarget(c, b); },
       {{b}, {{"--enqueue", b, "--last"}}, {}, true, 33, false}},
      {"no handler and the player fails",
       &kPlayer,
       {31},
       {2},
       [&](PlayContext& c, auto&) { return PlaySource(c, a, {}, false); },
       {{a}, {{"--enqueue", a, "--last"}}, {std::string("SYS:") + kNoViewer}, true, 31, false}},
      {"no handler and no player",
       &kNoPlayer,
       {31},
       {},
       [&](PlayContext& c, auto&) { return PlaySource(c, a, {}, false); },
       {{a}, {}, {std::string("SYS:") + kNoViewer}, true, 31, false}},
      {"other open failures are not retried",
       &kPlayer,
       {2},
       {},
       [&](PlayContext& c, auto&) { return PlaySource(c, a, {}, false); },
       {{a}, {}, {"SYS:The path/file doesn't exist any more."}, true, 2, false}},
      {"target plays the saved file",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlayTarget(c, a); },
       {{a}, {}, {}, true, 42, false}},
      {"target never saved",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlayTarget(c, ""); },
       {{}, {}, {"The file was moved or renamed in the meantime."}, false, 0, false}},
      {"target gone",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlayTarget(c, gone); },
       {{}, {}, {"The file was moved or renamed in the meantime."}, false, 0, false}},
      {"one loaded name is refused",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlayMultipleLoaded(c, {a}, false); },
       {{}, {}, {"No multiple loaded files to play"}, false, 0, true}},
      {"one saved name is accepted",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlayMultipleSaved(c, {a}, false); },
       {{}, {{"--enqueue", a, "--last"}}, {}, true, 42, false}},
      {"no saved names",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) { return PlayMultipleSaved(c, {}, true); },
       {{}, {}, {"No multiple saved files to play"}, false, 0, true}},
      {"several files need a player, also through the list",
       &kNoPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) {
         // Without a known player several files are refused before any list is written, so nothing
         // is opened even with the list choice.
         return PlayMultipleLoaded(c, {a, b}, true);
       },
       {{}, {}, {kNoPlayerText}, false, 0, false}},
      {"every name goes when one file is left",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) {
         // One name left on disk is enough; the missing name is still handed on in its place.
         return PlayMultipleLoaded(c, {gone, b}, false);
       },
       {{}, {{"--enqueue", gone, b, "--last"}}, {}, true, 42, false}},
      {"all files gone",
       &kPlayer,
       {},
       {},
       [&](PlayContext& c, auto&) {
         // Only when no name exists at all is the command refused, with a warning rather than a
         // system error.
         return PlayMultipleSaved(c, {gone, gone}, true);
       },
       {{}, {}, {"All files have been deleted, moved or renamed in the meantime."}, false, 0, false}},
      {"the player's failure is told",
       &kPlayer,
       {},
       {0},
       [&](PlayContext& c, auto&) {
         // A start answering 0 counts as a failure and is reported as an unknown error carrying
         // that code, while launched stays true.
         return PlayMultipleSaved(c, {a, b}, false);
       },
       {{}, {{"--enqueue", a, b, "--last"}}, {"SYS:Unknown error, code: 0"}, true, 0, false}},
      {"the list's opening failure is told",
       &kPlayer,
       {31},
       {},
       [&](PlayContext& c, auto&) {
         // A list the desktop cannot open ends with the no-viewer text; unlike a single file, it
         // is not retried by starting the player.
         return PlayMultipleLoaded(c, {a, b}, true);
       },
       {{"@tarnwick.m3u"}, {}, {std::string("SYS:") + kNoViewer}, true, 31, false}},
  };
  // Each case gets a fresh port and launcher, so recorded calls and leftover scripted results
  // cannot leak into the next case.
  for (const Case& c : cases) {
    FakeUserPort port;
    FakeLauncher launcher;
    launcher.openResults = c.openResults;
    launcher.startResults = c.startResults;
    // Lists go under folder/data/, which is created here so that writing a list into it can
    // succeed.
    PlayContext context{port, launcher, *c.player, folder + "data/"};
    std::filesystem::create_directories(context.dataDir);
    const PlayOutcome outcome = c.run(context, folder);

    Names opened;
    for (const std::string& name : c.expected.opened)
      opened.push_back(name[0] == '@' ? context.dataDir + name.substr(1) : name);
    EXPECT_EQ(launcher.opened, opened) << c.name;
    // Stopping on a count mismatch keeps the loop below from indexing past either vector.
    ASSERT_EQ(launcher.started.size(), c.expected.startedArguments.size()) << c.name;
    for (size_t i = 0; i < launcher.started.size(); ++i) {
      // Compared against kPlayer even in kNoPlayer cases; those cases expect no starts, so the
      // check never runs for them.
      EXPECT_EQ(launcher.started[i].program, kPlayer.program) << c.name;
      EXPECT_EQ(launcher.started[i].arguments, c.expected.startedArguments[i]) << c.name;
    }
    ASSERT_EQ(port.messages.size(), c.expected.messages.size()) << c.name;
    for (size_t i = 0; i < port.messages.size(); ++i) {
      const std::string& text = c.expected.messages[i];
      const bool system = text.starts_with("SYS:");
      // The four-character "SYS:" marker is stripped before comparing the text.
      EXPECT_EQ(port.messages[i].text, system ? text.substr(4) : text) << c.name;
      EXPECT_EQ(port.messages[i].style, system ? 16 : 48) << c.name;
      EXPECT_EQ(port.messages[i].caption, system ? " SYSTEM  ERROR" : "Warning") << c.name;
    }
    EXPECT_EQ(outcome.launched, c.expected.launched) << c.name;
    EXPECT_EQ(outcome.launchResult, c.expected.result) << c.name;
    EXPECT_EQ(outcome.disableMultipleControl, c.expected.disable) << c.name;
  }
}

// Preview writing tries tarnwick.Preview.mp3 first and, only when that write fails,
// tarnwick.Prevyu.mp3; when both fail, or the source is gone, the user is told and nothing is
// opened.
TEST(PlayCommands, PreviewTakesTheSecondFileWhenTheFirstIsHeld) {
  TempDir dir;
  const std::string source = (dir / "source.mp3").string();
  testing::WriteBytes(source, {1});
  const std::string dataDir = dir.path().string() + "/";
  struct Case {
    std::string current;
    std::vector<bool> writes;  // the writer's answers, slot by slot
    size_t writerCalls;
    std::string opened;  // empty: nothing
    std::string message;
  } cases[] = {
      {source, {true}, 1, "tarnwick.Preview.mp3", ""},
      {source, {false, true}, 2, "tarnwick.Prevyu.mp3", ""},
      {source,
       {false, false},
       2,
       "",
       "You may need to close your mp3 player so that the\r\ntemporary mp3 file can be overwritten and then played."},
      {source + ".gone", {}, 0, "", kSourceGone},
  };
  for (const Case& c : cases) {
    FakeUserPort port;
    FakeLauncher launcher;
    // So each successful write ends with the no-viewer message and result 31, and no start follows
    // as a fallback.
    launcher.openResults = {31};  // the preview is never handed to the player directly
    PlayContext context{port, launcher, kPlayer, dataDir};
    std::vector<std::pair<PreviewSlot, std::string>> calls;
    const PlayOutcome outcome = PlayPreview(context, c.current, [&](PreviewSlot slot, const std::string& path) {
      calls.emplace_back(slot, path);
      // The writer answers by call number: after the emplace the size is 1 on the first call, so
      // it reads writes[0], then writes[1].
      return c.writes[calls.size() - 1];
    });
    ASSERT_EQ(calls.size(), c.writerCalls) << c.opened;
    if (c.writerCalls > 0) {
      EXPECT_EQ(calls[0], std::make_pair(PreviewSlot::First, dataDir + "tarnwick.Preview.mp3"));
    }
    if (c.writerCalls > 1) {
      EXPECT_EQ(calls[1], std::make_pair(PreviewSlot::Second, dataDir + "tarnwick.Prevyu.mp3"));
    }
    EXPECT_TRUE(launcher.started.empty());
    if (c.opened.empty()) {
      EXPECT_TRUE(launcher.opened.empty());
      EXPECT_FALSE(outcome.launched);
      ASSERT_EQ(port.messages.size(), 1u);
      EXPECT_EQ(port.messages[0].text, c.message);
      EXPECT_EQ(port.messages[0].style, 48);
      // A missing source fails before any write and keeps the "Warning" caption; failed writes use
      // "ERROR".
      EXPECT_EQ(port.messages[0].caption, c.writerCalls ? "ERROR" : "Warning");
    } else {
      EXPECT_EQ(launcher.opened, Names{dataDir + c.opened});
      EXPECT_EQ(outcome.launchResult, 31);
      ASSERT_EQ(port.messages.size(), 1u);
      EXPECT_EQ(port.messages[0].text, kNoViewer);
    }
  }
}

// Bit 0x40 carries the m3u choice: choosing it sets 0x40 and keeps the low six bits (0x3F becomes
// 0x7F), declining it clears both 0x40 and 0x80 (0xC5 becomes 0x05).
TEST(PlayCommands, ListChoiceSetsAndClearsTheOptionBits) {
  struct Case {
    uint8_t flags;
    bool m3u;
    uint8_t expected;
  } cases[] = {
      {0x00, true, 0x40}, {0x3F, true, 0x7F}, {0xC5, false, 0x05}, {0x80, false, 0x00}, {0x40, true, 0x40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithM3uChoice(c.flags, c.m3u), c.expected) << int(c.flags);
    // Reading the choice back from the new flags must give exactly what was chosen.
    EXPECT_EQ(UsesM3uList(c.expected), c.m3u);
  }
}

// A relative name is prefixed with the working folder, so "-x.mp3" reaches the player as cwd +
// "/-x.mp3" and cannot be read as an option; absolute names pass unchanged.
TEST(PlayCommands, RelativeNamesReachThePlayerAsAbsolutePaths) {
  const std::string cwd = std::filesystem::current_path().string();
  const LaunchRequest request = PlayerLaunch(kPlayer, {"-x.mp3", "/abs/y.mp3"});
  EXPECT_EQ(request, (LaunchRequest{kPlayer.program, {"--enqueue", cwd + "/-x.mp3", "/abs/y.mp3", "--last"}}));
}

}  // namespace
}  // namespace tarnwick
