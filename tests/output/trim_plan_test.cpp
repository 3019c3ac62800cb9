// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/trim_plan.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace tarnwick {
namespace {

// The cases show each rule. JustLeave cuts trim minus leave, or nothing when that is negative, and
// adds nothing. Fill cuts the same but adds leave minus trim when trim falls short: 4/10 adds 6.
// Replace cuts the whole trim and adds the whole leave.
TEST(ComputeTrimPlan, EachLeaveMethodGivesItsCutAndAdd) {
  struct Case {
    int32_t trim, leave;
    uint8_t method;
    int32_t cut, add;
  };
  const Case cases[] = {
      {40, 10, LeaveMethod::JustLeave, 30, 0},
      {40, 10, LeaveMethod::Fill, 30, 0},
      {40, 10, LeaveMethod::Replace, 40, 10},
      {4, 10, LeaveMethod::JustLeave, 0, 0},
      {4, 10, LeaveMethod::Fill, 0, 6},
      {4, 10, LeaveMethod::Replace, 4, 10},
      {0, 5, LeaveMethod::JustLeave, 0, 0},
      {0, 5, LeaveMethod::Fill, 0, 5},
      {0, 5, LeaveMethod::Replace, 0, 5},
      {7, 0, LeaveMethod::Fill, 7, 0},
      {40, 10, 3, 30, 0},  // an unknown stored method acts as "just leave"
  };
  for (const Case& c : cases) {
    // The end side gets the same values swapped in, to see the sides stay apart.
    const TrimPlan plan = ComputeTrimPlan({c.trim, 0}, {c.leave, 0}, c.method);
    EXPECT_EQ(plan.CutFrames[0], c.cut) << c.trim << "/" << c.leave << " method " << int(c.method);
    EXPECT_EQ(plan.AddFrames[0], c.add) << c.trim << "/" << c.leave << " method " << int(c.method);
    // Putting the same values on the end side must give the same cut and add there. The begin side
    // must stay at zero cut.
    const TrimPlan swapped = ComputeTrimPlan({0, c.trim}, {0, c.leave}, c.method);
    EXPECT_EQ(swapped.CutFrames[1], c.cut);
    EXPECT_EQ(swapped.AddFrames[1], c.add);
    EXPECT_EQ(swapped.CutFrames[0], 0);
  }
}

// Spaces anywhere are dropped, so " 1 .5 " reads as 1.5. A comma is accepted only when it is the
// local decimal point. Negative, non-numeric, empty, out-of-range ("1e400") and twice-pointed text
// fail, and a failure always reports 0 seconds.
TEST(ParseSeconds, AcceptsPointNumbersThenTheLocalDecimalPoint) {
  struct Case {
    const char* text;
    char local;
    bool ok;
    double seconds;
  };
  const Case cases[] = {
      {"0.5", '.', true, 0.5},  {" 1 .5 ", '.', true, 1.5}, {"2", '.', true, 2.0},      {"1,5", ',', true, 1.5},
      {"1,5", '.', false, 0.0}, {"-1", '.', false, 0.0},    {"abc", '.', false, 0.0},   {"", '.', false, 0.0},
      {"+3", '.', true, 3.0},   {"1e400", '.', false, 0.0}, {"1.2.3", '.', false, 0.0},
  };
  for (const Case& c : cases) {
    const ParsedSeconds parsed = ParseSeconds(c.text, c.local);
    EXPECT_EQ(parsed.ok, c.ok) << c.text;
    EXPECT_DOUBLE_EQ(parsed.seconds, c.seconds) << c.text;
  }
  // A trailing NUL byte inside the string's length is still accepted.
  EXPECT_TRUE(ParseSeconds(std::string("0.5\0", 4), '.').ok);
}

// Seconds become frames by dividing by the frame duration and rounding. The box text is rewritten
// only when the count is bounded to the limit, and then it shows the limit in seconds: 1000 ×
// 0.0261224 = 26.122. Even 1e308 is bounded to the limit rather than overflowing the frame count.
TEST(TrimBox, TypedSecondsBecomeBoundedFrames) {
  struct Case {
    const char* text;
    int32_t limit;
    int32_t frames;
    const char* rewrite;  // nullptr: the text stays as typed
  };
  const Case cases[] = {
      {"0.5", 1000, 19, nullptr},  // 0.5 / 0.0261224 = 19.14
      {"2", 1000, 77, nullptr},    // stays "2", not the 2.011 of 77 frames
      {"999999", 1000, 1000, "26.122"}, {"-1", 1000, 0, nullptr},        {"abc", 1000, 0, nullptr},
      {"1e12", 1000, 1000, "26.122"},  // beyond the frame count's range: still the limit
      {"5.7e7", 1000, 1000, "26.122"},  {"1e308", 1000, 1000, "26.122"},
  };
  for (const Case& c : cases) {
    const TrimBoxResult result = TrimFromText(c.text, FrameTiming{}, c.limit, '.');
    EXPECT_EQ(result.frames, c.frames) << c.text;
    EXPECT_EQ(result.boxText.has_value(), c.rewrite != nullptr) << c.text;
    if (c.rewrite && result.boxText) {
      EXPECT_EQ(*result.boxText, c.rewrite) << c.text;
    }
  }
}

// Seconds are shown to three decimals with trailing zeros dropped: 38 × 0.0261224 = 0.99265 gives
// "0.993", and 25 frames at 48 kHz are 25 × 0.024 = "0.6".
TEST(TrimBox, SecondsShownAndRoundedHalfToEven) {
  EXPECT_EQ(FramesToSecondsText(38, FrameTiming{}), "0.993");
  EXPECT_EQ(FramesToSecondsText(10, FrameTiming{}), "0.261");
  EXPECT_EQ(FramesToSecondsText(0, FrameTiming{}), "0");
  EXPECT_EQ(FramesToSecondsText(25, FrameTiming{.rateIndex = 1}), "0.6");
  // 0.06 s at 48 kHz is exactly 2.5 frames: ties go to the even count.
  EXPECT_EQ(SecondsToFrames(0.06, FrameTiming{.rateIndex = 1}), 2);
  EXPECT_EQ(SecondsToFrames(0.084, FrameTiming{.rateIndex = 1}), 4);  // 3.5 -> 4
}

// Each step adds or takes one whole second and converts it back to frames: 3 s / 0.0261224 =
// 114.84, which gives 115. The box is rewritten every time. Unparsable text counts as 0 seconds,
// so "less" gives 0 and "0", and "more" gives 38.
TEST(StepButtons, SecondStepsWalkWholeSecondsBothWays) {
  // At 44.1 kHz "more" from an empty box: 38, 77, 115, 153 frames; "less" back to 0.
  std::string text = "";
  for (int32_t expected : {38, 77, 115, 153}) {
    const TrimBoxResult step = StepOneSecond(text, true, 100000, FrameTiming{}, '.');
    ASSERT_TRUE(step.boxText);
    EXPECT_EQ(step.frames, expected);
    text = *step.boxText;
  }
  for (int32_t expected : {115, 77, 38, 0}) {
    const TrimBoxResult step = StepOneSecond(text, false, 100000, FrameTiming{}, '.');
    ASSERT_TRUE(step.boxText);
    EXPECT_EQ(step.frames, expected);
    text = *step.boxText;
  }
  const TrimBoxResult lessOnText = StepOneSecond("abc", false, 1000, FrameTiming{}, '.');
  EXPECT_EQ(lessOnText.frames, 0);
  EXPECT_EQ(lessOnText.boxText, "0");
  EXPECT_EQ(StepOneSecond("abc", true, 1000, FrameTiming{}, '.').frames, 38);
  // 26 s is 995.3 frames, rounded to 995. 27 s would be 1033.6 frames.
  EXPECT_EQ(StepOneSecond("25", true, 1000, FrameTiming{}, '.').frames, 995);   // 26 s is still below the limit
  EXPECT_EQ(StepOneSecond("26", true, 1000, FrameTiming{}, '.').frames, 1000);  // 27 s is bounded to it
}

// One frame is added or taken, and the result is held within 0 and the limit. A limit of 0 keeps
// "more" at 0.
TEST(StepButtons, FrameStepsStayWithinZeroAndTheLimit) {
  struct Case {
    int32_t frames;
    bool more;
    int32_t limit;
    int32_t expected;
  };
  const Case cases[] = {{5, true, 10, 6}, {10, true, 10, 10}, {5, false, 10, 4}, {0, false, 10, 0}, {0, true, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(StepOneFrame(c.frames, c.more, c.limit, FrameTiming{}), c.expected) << c.frames;
}

// A side and a method cannot be passed for each other, nor as plain numbers.
static_assert(std::is_invocable_v<decltype(&ClickAutoUse), uint8_t, Side, Method, bool>);
// Side and Method are separate types that plain ints cannot stand in for, so swapping them fails
// to compile.
static_assert(!std::is_invocable_v<decltype(&ClickAutoUse), uint8_t, Method, Side, bool>);
static_assert(!std::is_invocable_v<decltype(&ClickAutoUse), uint8_t, int, int, bool>);

// The low nibble picks the begin side's method and the high nibble the end side's, and each side's
// frames are read from that method's silence result. 0x13 takes M2 at the beginning (21) and
// Manual at the end (12). Nibble 0 gives Manual with 0 frames.
TEST(AutoUse, NibblesChooseMethodAndFramesPerSide) {
  SilenceResult silence;
  silence.At(Method::Manual, Side::Begin) = 11;
  silence.At(Method::Manual, Side::End) = 12;
  silence.At(Method::M2, Side::Begin) = 21;
  silence.At(Method::M3, Side::End) = 32;
  struct Case {
    uint8_t autoUse;
    Method beginMethod, endMethod;
    int32_t beginFrames, endFrames;
    uint8_t cleaned;
  };
  const Case cases[] = {
      {0x00, Method::Manual, Method::Manual, 0, 0, 0x00},
      {0x13, Method::M2, Method::Manual, 21, 12, 0x13},
      {0x41, Method::Manual, Method::M3, 11, 32, 0x41},
      {0x9F, Method::Manual, Method::Manual, 0, 0, 0x00},  // unknown nibbles are cleared
  };
  for (const Case& c : cases) {
    const AppliedAutoUse applied = ApplyAutoUse(c.autoUse, silence);
    EXPECT_EQ(applied.method[Index(Side::Begin)], c.beginMethod) << int(c.autoUse);
    EXPECT_EQ(applied.method[Index(Side::End)], c.endMethod) << int(c.autoUse);
    EXPECT_EQ(applied.trimFrames[Index(Side::Begin)], c.beginFrames) << int(c.autoUse);
    EXPECT_EQ(applied.trimFrames[Index(Side::End)], c.endFrames) << int(c.autoUse);
    EXPECT_EQ(applied.autoUse, c.cleaned) << int(c.autoUse);
  }
  // For 0x21, the begin nibble checks Manual with the text "0", and the end nibble checks M1 with
  // the text "n/a". For 0x70, the end nibble 7 checks no box.
  const AutoUseView view = ShowAutoUse(0x21);
  EXPECT_EQ(view.checkedBox[Index(Side::Begin)], Method::Manual);
  EXPECT_EQ(view.trimBoxText[Index(Side::Begin)], "0");
  EXPECT_EQ(view.checkedBox[Index(Side::End)], Method::M1);
  EXPECT_EQ(view.trimBoxText[Index(Side::End)], "n/a");
  EXPECT_EQ(ShowAutoUse(0x70).checkedBox[Index(Side::End)], std::nullopt);
  // Checking a box writes that method's code into the clicked side's nibble. Unchecking clears the
  // nibble and leaves the other side untouched.
  EXPECT_EQ(ClickAutoUse(0x21, Side::End, Method::M3, true), 0x41);
  EXPECT_EQ(ClickAutoUse(0x21, Side::Begin, Method::Manual, false), 0x20);
}

}  // namespace
}  // namespace tarnwick
