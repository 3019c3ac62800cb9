// SPDX-License-Identifier: GPL-3.0-or-later
// The trimming rules as a value, without any file: what a load hands them, the level method's
// result, and the undo history of the user's changes.
#include "session/trim_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

// A file of 155 frames at 44.1 kHz, as a load hands it to the rules: limit 76, methods 1-3 at
// 30/33/35 frames at the beginning and 20/22/24 at the end.
SilenceResult Detected() {
  SilenceResult detected;
  detected.Limit = 76;
  const int32_t begin[] = {30, 33, 35}, end[] = {20, 22, 24};
  for (size_t m = 0; m < kGainMethods.size(); ++m) {
    detected.At(kGainMethods[m], Side::Begin) = begin[m];
    detected.At(kGainMethods[m], Side::End) = end[m];
  }
  return detected;
}

TrimBasis Basis() {
  TrimBasis basis;
  basis.loaded = true;
  basis.timing = FrameTiming{MpegVersion::Mpeg1, 0};
  return basis;
}

TEST(TrimRules, ALoadedFileOffersItsMethodsAndANewFileClearsTheManualEntries) {
  struct Case {
    bool newFile;
    uint8_t autoUse;  // a nibble per side: 1 is Manual
    std::array<int32_t, 2> manual;
  };
  const Case cases[] = {{true, 0x00, {0, 0}}, {true, 0x01, {7, 0}}, {true, 0x10, {0, 9}}, {false, 0x00, {7, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "new file " << c.newFile << " auto-use " << int(c.autoUse));
    TrimRules rules;
    rules.SetAutoUse(c.autoUse);
    rules.SetManualFrames(Side::Begin, 7);  // before any file: no limit, nothing kept
    EXPECT_EQ(rules.Silence().At(Method::Manual, Side::Begin), 0);
    TrimState state = rules.State();
    state.manualFrames = {7, 9};
    rules.Restore(state);
    rules.TakeFile(Basis(), Detected(), c.newFile);
    EXPECT_EQ(rules.Limit(), 76);
    EXPECT_EQ(rules.Silence().At(Method::M2, Side::Begin), 33);
    EXPECT_EQ(rules.Silence().At(Method::M3, Side::End), 24);
    EXPECT_EQ(rules.Silence().At(Method::Level, Side::Begin), 0);
    EXPECT_EQ(rules.Silence().At(Method::Manual, Side::Begin), c.manual[0]);
    EXPECT_EQ(rules.Silence().At(Method::Manual, Side::End), c.manual[1]);
  }
}

// The level method's result reaches a side that uses it; with exact output the trim is its sample.
TEST(TrimRules, TheLevelResultIsTakenBySidesOnTheLevelMethod) {
  TrimRules rules;
  rules.TakeFile(Basis(), Detected(), true);
  rules.UseMethod(Side::Begin, Method::Level);
  rules.UseMethod(Side::End, Method::M1);
  rules.TakeLevel({int64_t{40 * 1152 + 100}, int64_t{5 * 1152 + 3}}, {38, 90});
  EXPECT_EQ(rules.Trim().TrimFrames[0], 38);
  EXPECT_EQ(rules.Trim().TrimFrames[1], 20);                    // the end stays on method 1
  EXPECT_EQ(rules.Silence().At(Method::Level, Side::End), 76);  // bounded by the limit
  EXPECT_EQ(rules.Plan().CutFrames[0], 38);
  EXPECT_EQ(rules.Plan().CutSamples[0], 0);
  rules.UseExactOutput(true);
  EXPECT_EQ(rules.Plan().CutFrames[0], 40);
  EXPECT_EQ(rules.Plan().CutSamples[0], 100);
  EXPECT_EQ(rules.TrimText(Side::Begin), SamplesToMillisecondsText(40 * 1152 + 100, Basis().timing));
  // The file goes: no level sample to cut at.
  rules.DropFile();
  EXPECT_EQ(rules.PlanFor(true).CutSamples[0], 0);
}

// Each gesture is one entry: typing in a box until it is left, a run of drags, a step with its
// repeats. Undo goes back entry by entry and Redo forward; a new change forgets what could be redone.
TEST(TrimRules, UndoAndRedoGoBackAndForthByGestures) {
  TrimRules rules;
  rules.TakeFile(Basis(), Detected(), true);
  const auto change = [&rules](TrimGesture gesture, auto apply) {
    const TrimState before = rules.State();
    apply();
    rules.Record(before, gesture);
  };
  const auto text = [&rules] { return rules.TrimText(Side::Begin) + "|" + rules.TrimText(Side::End); };
  const std::string start = text();

  change(TrimGesture::TypingBegin, [&] { rules.TypeTrim(Side::Begin, "0", '.'); });
  change(TrimGesture::TypingBegin, [&] { rules.TypeTrim(Side::Begin, "0.5", '.'); });
  rules.EndGesture();  // the box was left: one entry for the typing
  const std::string typed = text();
  change(TrimGesture::Picture, [&] { rules.SetManualFrames(Side::End, 10); });
  change(TrimGesture::Picture, [&] { rules.SetManualFrames(Side::End, 12); });
  rules.EndGesture();
  const std::string dragged = text();
  change(TrimGesture::None, [&] { rules.UseMethod(Side::End, Method::M2); });
  const std::string method = text();
  change(TrimGesture::None, [&] { rules.UseMethod(Side::End, Method::M2); });  // no change: no entry

  const std::vector<std::string> back = {dragged, typed, start};
  for (const std::string& expected : back) {
    ASSERT_TRUE(rules.CanUndo());
    ASSERT_TRUE(rules.Undo());
    EXPECT_EQ(text(), expected);
  }
  EXPECT_FALSE(rules.Undo());
  ASSERT_TRUE(rules.Redo());
  EXPECT_EQ(text(), typed);
  // A change after an undo: what was undone is gone.
  change(TrimGesture::None, [&] { rules.UseMethod(Side::Begin, Method::M3); });
  EXPECT_FALSE(rules.CanRedo());
  ASSERT_TRUE(rules.Undo());
  EXPECT_EQ(text(), typed);
  EXPECT_NE(text(), method);
  // A gesture that ends where it began leaves nothing.
  change(TrimGesture::None, [&] { rules.SetManualFrames(Side::End, 10); });
  const size_t undoable = [&rules] {
    size_t n = 0;
    TrimRules copy = rules;
    while (copy.Undo()) ++n;
    return n;
  }();
  change(TrimGesture::Step, [&] { rules.StepFrame(Side::End, true); });
  change(TrimGesture::Step, [&] { rules.StepFrame(Side::End, false); });
  rules.EndGesture();
  size_t after = 0;
  while (rules.Undo()) ++after;
  EXPECT_EQ(after, undoable);
  rules.ClearHistory();
  EXPECT_FALSE(rules.CanUndo());
  EXPECT_FALSE(rules.CanRedo());
}

// The history itself: one step per gesture; undoing every step goes back to the start.
TEST(TrimHistory, KeepsOneStepPerGesture) {
  constexpr int kEnd = -1;  // the gesture under way ends
  struct Event {
    int to;  // the frames a change sets, or kEnd
    TrimGesture gesture;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    int steps;
  };
  const Case cases[] = {
      {"one drag", {{1, TrimGesture::Picture}, {2, TrimGesture::Picture}, {3, TrimGesture::Picture}}, 1},
      {"a drag back to its start", {{4, TrimGesture::Picture}, {0, TrimGesture::Picture}, {kEnd, {}}}, 0},
      {"two drags", {{1, TrimGesture::Picture}, {kEnd, {}}, {2, TrimGesture::Picture}}, 2},
      {"typing, then a step",
       {{1, TrimGesture::TypingBegin}, {2, TrimGesture::TypingBegin}, {3, TrimGesture::Step}},
       2},
      {"typing in both boxes", {{1, TrimGesture::TypingBegin}, {2, TrimGesture::TypingEnd}}, 2},
      {"method clicks", {{1, TrimGesture::None}, {2, TrimGesture::None}}, 2},
      {"a change of nothing", {{0, TrimGesture::None}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrimHistory history;
    TrimState state;
    for (const Event& event : c.events) {
      if (event.to == kEnd) {
        history.EndGesture(state);
        continue;
      }
      TrimState next = state;
      next.manualFrames[0] = event.to;
      history.Changed(state, next, event.gesture);
      state = next;
    }
    int steps = 0;
    while (const std::optional<TrimState> back = history.Undo(state)) {
      state = *back;
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(state.manualFrames[0], 0);
    EXPECT_EQ(history.CanRedo(), c.steps > 0);
  }
}

}  // namespace
}  // namespace tarnwick
