// SPDX-License-Identifier: GPL-3.0-or-later
// The trimming rules of the session, each as a table of steps on a loaded file: typing, the step
// buttons at the limits, the methods, auto-use on load and on a click, the reset for a new file,
// batch mode and the limit.
#include "session/trim_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::FakeUserPort;

// 155 frames at 44.1 kHz: the limit is 76 frames, 1.985 s; one frame is 26.12 ms.
constexpr const char* kFile44 = "cbr128_joint_44k.mp3";
constexpr int32_t kLimit44 = 76;

std::string Fixture(const char* name) { return std::string(TARNWICK_FIXTURE_DIR) + "/" + name; }

void Load(TrimSession& session, const char* fixture, AnalysisMode mode = AnalysisMode::SingleFile) {
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  ASSERT_TRUE(session.Load(Fixture(fixture), mode, context).Ok()) << fixture;
}

// What one side holds after a rule.
struct SideState {
  int32_t frames;
  Method method;
  int32_t manual;  // the Manual entry
  std::string text;
};

void ExpectSide(const TrimSession& session, Side side, const SideState& expected, const std::string& step) {
  EXPECT_EQ(session.Rules().Trim().TrimFrames[Index(side)], expected.frames) << step;
  EXPECT_EQ(session.Rules().Trim().SelectedMethod[Index(side)], expected.method) << step;
  EXPECT_EQ(session.Rules().Silence().At(Method::Manual, side), expected.manual) << step;
  EXPECT_EQ(session.Rules().TrimText(side), expected.text) << step;
}

TEST(TrimSessionRules, TypingIsManualWithTheTextsFramesBoundedByTheLimit) {
  TrimSession session;
  Load(session, kFile44);
  ASSERT_EQ(session.Rules().Limit(), kLimit44);
  session.Rules().UseMethod(Side::Begin, Method::M1);  // typing leaves a method for Manual
  struct Case {
    const char* typed;
    char decimalPoint;
    SideState expected;
  };
  const Case cases[] = {
      {"0.5", '.', {19, Method::Manual, 19, "0.5"}},              // the text stays as typed
      {"2", '.', {kLimit44, Method::Manual, kLimit44, "1.985"}},  // 77 frames: over the limit, rewritten
      {"1,5", ',', {57, Method::Manual, 57, "1,5"}},              // the user's own decimal point
      {"1,5", '.', {0, Method::Manual, 0, "1,5"}},                // unreadable: 0 frames, the text as typed
      {"abc", '.', {0, Method::Manual, 0, "abc"}},
      {"-1", '.', {0, Method::Manual, 0, "-1"}},
      {"1e300", '.', {kLimit44, Method::Manual, kLimit44, "1.985"}},  // beyond any frame count
      {"", '.', {0, Method::Manual, 0, ""}},
  };
  for (const Case& c : cases) {
    session.Rules().TypeTrim(Side::Begin, c.typed, c.decimalPoint);
    ExpectSide(session, Side::Begin, c.expected, c.typed);
  }
  // The other side is untouched.
  ExpectSide(session, Side::End, {0, Method::Manual, 0, ""}, "end");
}

TEST(TrimSessionRules, StepsStopAtZeroAndAtTheLimitAndPutTheSideOnManual) {
  TrimSession session;
  Load(session, kFile44);
  using Rule = std::function<void(TrimSession&)>;
  const auto type = [](const char* text) {
    return Rule([text](TrimSession& s) { s.Rules().TypeTrim(Side::End, text, '.'); });
  };
  const Rule frameUp = [](TrimSession& s) { s.Rules().StepFrame(Side::End, true); };
  const Rule frameDown = [](TrimSession& s) { s.Rules().StepFrame(Side::End, false); };
  const Rule secondUp = [](TrimSession& s) { s.Rules().StepSecond(Side::End, true, '.'); };
  const Rule secondDown = [](TrimSession& s) { s.Rules().StepSecond(Side::End, false, '.'); };
  struct Case {
    const char* step;
    Rule rule;
    SideState expected;
  };
  const Case cases[] = {
      {"frame down at 0", frameDown, {0, Method::Manual, 0, "0"}},
      {"frame up", frameUp, {1, Method::Manual, 1, "0.026"}},
      {"unreadable text", type("abc"), {0, Method::Manual, 0, "abc"}},
      {"second up from an unreadable text", secondUp, {38, Method::Manual, 38, "0.993"}},
      {"second up", secondUp, {kLimit44, Method::Manual, kLimit44, "1.985"}},  // 2 s is over the limit
      {"frame up at the limit", frameUp, {kLimit44, Method::Manual, kLimit44, "1.985"}},
      {"second down from the limit", secondDown, {38, Method::Manual, 38, "0.993"}},
      {"second down", secondDown, {0, Method::Manual, 0, "0"}},
      {"unreadable text again", type("x"), {0, Method::Manual, 0, "x"}},
      {"second down from an unreadable text", secondDown, {0, Method::Manual, 0, "0"}},
      // The second steps start from the text, not from the frames it gave.
      {"typed 0.489 s (19 frames)", type("0.489"), {19, Method::Manual, 19, "0.489"}},
      {"second up from the text", secondUp, {38, Method::Manual, 38, "0.993"}},
  };
  for (const Case& c : cases) {
    c.rule(session);
    ExpectSide(session, Side::End, c.expected, c.step);
  }
  // A step from a method's frames goes on from them, on Manual.
  session.Rules().UseMethod(Side::Begin, Method::M2);
  const int32_t found = session.Rules().Silence().At(Method::M2, Side::Begin);
  session.Rules().StepFrame(Side::Begin, true);
  ExpectSide(session, Side::Begin,
             {std::min(found + 1, kLimit44), Method::Manual, std::min(found + 1, kLimit44),
              FramesToSecondsText(std::min(found + 1, kLimit44), FrameTiming{})},
             "frame up from method 2");
}

TEST(TrimSessionRules, MethodsTakeTheirEntryAndManualGivesBackTheHandSetValue) {
  TrimSession session;
  Load(session, kFile44);
  session.Rules().TypeTrim(Side::Begin, "0.5", '.');
  for (const Method method : kMethods) {
    session.Rules().UseMethod(Side::Begin, method);
    const int32_t frames = session.Rules().Silence().At(method, Side::Begin);
    ExpectSide(session, Side::Begin, {frames, method, 19, FramesToSecondsText(frames, FrameTiming{})}, "method");
  }
  session.Rules().UseMethod(Side::Begin, Method::Manual);
  ExpectSide(session, Side::Begin, {19, Method::Manual, 19, "0.496"}, "Manual again: the typed value");
  // A click on the picture: Manual with the frames, bounded by the limit.
  for (const auto& [frames, expected] : {std::pair<int64_t, int32_t>{30, 30}, {500, kLimit44}, {-4, 0}}) {
    session.Rules().UseMethod(Side::End, Method::M3);
    session.Rules().SetManualFrames(Side::End, frames);
    ExpectSide(session, Side::End, {expected, Method::Manual, expected, FramesToSecondsText(expected, FrameTiming{})},
               "picture");
  }
}

TEST(TrimSessionRules, AutoUseOnLoadKeepsManualOnlyWhereItIsChosen) {
  struct Case {
    uint8_t autoUse;
    std::array<std::optional<Method>, 2> used;
    std::array<bool, 2> keepsTrim;  // ResetForNewFile leaves the side's trim and text
  };
  const Case cases[] = {
      {0x00, {std::nullopt, std::nullopt}, {false, false}},
      {0x21, {Method::Manual, Method::M1}, {true, false}},
      {0x14, {Method::M3, Method::Manual}, {false, true}},
      {0x52, {Method::M1, Method::Level}, {false, false}},   // the level method decodes the ends on load
      {0x9F, {std::nullopt, std::nullopt}, {false, false}},  // unknown nibbles count as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.autoUse));
    TrimSession session;
    Load(session, kFile44);
    session.Rules().TypeTrim(Side::Begin, "0.5", '.');
    session.Rules().TypeTrim(Side::End, "1", '.');
    session.Rules().SetAutoUse(c.autoUse);
    EXPECT_EQ(session.Rules().AutoUse(), c.autoUse);  // kept as read until a rule reads it
    session.Rules().ResetForNewFile();
    const std::array<SideState, 2> typed = {SideState{19, Method::Manual, 19, "0.5"},
                                            SideState{38, Method::Manual, 38, "1"}};
    for (const Side side : kSides) {
      const size_t s = Index(side);
      EXPECT_EQ(session.Rules().AutoUsed(side), c.used[s]);
      const SideState reset = c.keepsTrim[s] ? typed[s] : SideState{0, Method::Manual, typed[s].manual, ""};
      ExpectSide(session, side, reset, "reset");
    }

    Load(session, "cbr96_stereo_44k.mp3");
    ASSERT_TRUE(session.ApplyAutoUse().Ok());
    EXPECT_EQ(session.Rules().AutoUse(), c.autoUse == 0x9F ? 0x00 : c.autoUse);
    for (const Side side : kSides) {
      const size_t s = Index(side);
      const int32_t manual = c.used[s] == Method::Manual ? typed[s].manual : 0;
      const Method method = c.used[s].value_or(Method::Manual);
      const int32_t frames = c.used[s] ? session.Rules().Silence().At(method, side) : 0;
      EXPECT_EQ(session.File()->LevelAt(side) != nullptr,
                c.used[Index(Side::Begin)] == Method::Level || c.used[Index(Side::End)] == Method::Level);
      ExpectSide(session, side, {frames, method, manual, FramesToSecondsText(frames, FrameTiming{})}, "applied");
    }
  }
}

TEST(TrimSessionRules, AutoUseClicksKeepOneBoxPerSide) {
  struct Case {
    uint8_t before;
    Side side;
    Method method;
    bool checked;
    uint8_t after;
  };
  const Case cases[] = {
      {0x00, Side::Begin, Method::Manual, true, 0x01}, {0x01, Side::Begin, Method::M2, true, 0x03},
      {0x03, Side::Begin, Method::M2, false, 0x00},    {0x21, Side::End, Method::M3, true, 0x41},
      {0x41, Side::End, Method::M1, false, 0x01},      {0x9F, Side::End, Method::Manual, true, 0x1F},
  };
  for (const Case& c : cases) {
    TrimSession session;
    session.Rules().SetAutoUse(c.before);
    session.Rules().ClickAutoUse(c.side, c.method, c.checked);
    EXPECT_EQ(session.Rules().AutoUse(), c.after) << int(c.before);
  }
  TrimSession session;
  session.Rules().SetAutoUse(0x9F);
  session.Rules().CleanAutoUse();
  EXPECT_EQ(session.Rules().AutoUse(), 0x00);
}

TEST(TrimSessionRules, BatchModeHasTheBatchLimitAndEachFileItsOwnFrames) {
  TrimSession session;
  Load(session, kFile44);
  session.Rules().TypeTrim(Side::Begin, "1", '.');
  session.Rules().TypeTrim(Side::End, "1", '.');
  session.Rules().SetAutoUse(0x31);  // the beginning keeps Manual, the end auto-uses method 2
  session.Rules().EnterBatchMode();
  EXPECT_TRUE(session.Rules().BatchMode());
  EXPECT_EQ(session.Rules().Limit(), kBatchTrimLimit);
  for (const Method method : kGainMethods) EXPECT_EQ(session.Rules().Silence().At(method, Side::Begin), 0);
  ExpectSide(session, Side::Begin, {38, Method::Manual, 38, "0.993"}, "batch, manual");
  ExpectSide(session, Side::End, {0, Method::M2, 0, "n/a"}, "batch, method 2");
  session.Rules().UseMethod(Side::End, Method::M1);
  ExpectSide(session, Side::End, {0, Method::M1, 0, "n/a"}, "batch, method 1 chosen");
  // Far more than one file's limit: the batch limit bounds it.
  session.Rules().TypeTrim(Side::Begin, "9999", '.');
  ExpectSide(session, Side::Begin, {kBatchTrimLimit, Method::Manual, kBatchTrimLimit, "3343.673"}, "batch, typed");

  // Each file of the batch: typed seconds in its own frames; methods from its own detection.
  TrimSession file(session.Rules());
  EXPECT_FALSE(file.Loaded());
  Load(file, "vbr_joint_48k.mp3", AnalysisMode::Batch);
  EXPECT_EQ(file.Rules().Limit(), kBatchTrimLimit);
  file.Rules().UseBatchSeconds(Side::Begin, 1.0);  // 41.67 frames of 24 ms
  file.Rules().UseMethod(Side::End, Method::M1);
  EXPECT_EQ(file.Rules().Trim().TrimFrames[0], 42);
  EXPECT_EQ(file.Rules().Trim().TrimFrames[1], file.Rules().Silence().At(Method::M1, Side::End));
  file.Rules().UseBatchSeconds(Side::Begin, 1e12);
  EXPECT_EQ(file.Rules().Trim().TrimFrames[0], kBatchTrimLimit);

  // One file loaded again: its own limit.
  session.Rules().ResetForNewFile();
  EXPECT_FALSE(session.Rules().BatchMode());
  Load(session, kFile44);
  EXPECT_EQ(session.Rules().Limit(), kLimit44);
}

TEST(TrimSessionRules, CloseClearsEverythingAndRestorePutsAStateBack) {
  TrimSession session;
  Load(session, kFile44);
  session.Rules().TypeTrim(Side::Begin, "0.5", '.');
  session.Rules().UseMethod(Side::End, Method::M1);
  const TrimState before = session.Rules().State();
  session.Rules().ClearTrim();
  for (const Side side : kSides) {
    EXPECT_EQ(session.Rules().Trim().TrimFrames[Index(side)], 0);
    EXPECT_EQ(session.Rules().TrimText(side), "");
    for (const Method method : kMethods) EXPECT_EQ(session.Rules().Silence().At(method, side), 0);
  }
  EXPECT_TRUE(session.Loaded());  // the analysis stays
  session.Rules().Restore(before);
  EXPECT_EQ(session.Rules().State(), before);
  ExpectSide(session, Side::Begin, {19, Method::Manual, 19, "0.5"}, "restored");
}

// A source opened by the caller (bytes in memory here, the browser's File in the web build) loads as
// its path does: the same silence, the same level method's samples, the same source kept.
TEST(TrimSessionLoad, AnOpenSourceLoadsAsItsPath) {
  for (const char* fixture : {kFile44, "vbr_mono_44k.mp3", "speech_lsf_cbr16_8k.mp3"}) {
    SCOPED_TRACE(fixture);
    TrimSession byPath, bySource;
    Load(byPath, fixture);
    auto source = std::make_shared<MemorySource>(testing::ReadBytes(Fixture(fixture)));
    FakeUserPort port;
    ScanBuffer buffer;
    AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
    ASSERT_TRUE(bySource.Load(source, "name.mp3", AnalysisMode::SingleFile, context).Ok());
    EXPECT_EQ(bySource.File()->Name(), "name.mp3");
    EXPECT_EQ(bySource.File()->SharedSource(), source);
    EXPECT_EQ(bySource.Rules().Silence().Frames, byPath.Rules().Silence().Frames);
    EXPECT_EQ(bySource.Rules().Silence().Limit, byPath.Rules().Silence().Limit);
    for (TrimSession* session : {&byPath, &bySource}) ASSERT_TRUE(session->DetectLevel({-50.0, -50.0}).Ok());
    for (const Side side : kSides) {
      ASSERT_NE(bySource.File()->LevelAt(side), nullptr);
      EXPECT_EQ(bySource.File()->LevelPlayedSample(side), byPath.File()->LevelPlayedSample(side));
    }
  }
}

}  // namespace
}  // namespace tarnwick
