// SPDX-License-Identifier: GPL-3.0-or-later
// What the user decided about the two ends of the audio, and the plan the writers follow.
// Everything is in whole frames; seconds are only a way of showing and typing frame counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/silence.h"
#include "format/layer3_format.h"

namespace tarnwick {

// The leave-silence method (bits 0-1 of the stored byte).
namespace LeaveMethod {
inline constexpr uint8_t JustLeave = 0;  // keep that many frames of the detected silence
inline constexpr uint8_t Fill = 1;       // add artificial silence up to that many frames
inline constexpr uint8_t Replace = 2;    // cut all detected silence, then add that many frames
// Bit 2 of the same stored byte: sample-exact, gapless output. Older files hold 0 there.
inline constexpr uint8_t ExactOutputBit = 0x04;
}  // namespace LeaveMethod

// The most frames one side may trim while several files are loaded (no single file bounds it).
inline constexpr int32_t kBatchTrimLimit = 128000;
inline constexpr int32_t kMaxLeaveFrames = 9999;

struct TrimSettings {
  std::array<int32_t, 2> TrimFrames{};                                   // 0..TrimLimit per side
  std::array<Method, 2> SelectedMethod{Method::Manual, Method::Manual};  // checked method per side
  friend bool operator==(const TrimSettings&, const TrimSettings&) = default;
};

struct TrimPlan {
  std::array<int32_t, 2> CutFrames{};  // whole frames removed at each end of the frame table
  std::array<int32_t, 2> AddFrames{};  // artificial silent frames written at each end
  // Samples hidden beyond the whole frames cut, inside the outermost kept frame of that end
  // (below one frame's samples): only an exact output hides them, with its delay and padding.
  std::array<int32_t, 2> CutSamples{};

  // True when any frame or sample is cut or added; otherwise only removed blocks could change the
  // file.
  bool ChangesFrames() const {
    return CutFrames[0] > 0 || CutFrames[1] > 0 || AddFrames[0] > 0 || AddFrames[1] > 0 || CutSamples[0] > 0 ||
           CutSamples[1] > 0;
  }
};

// Records [first, end) of the frame table.
struct FrameRange {
  int32_t first = 0;
  int32_t end = 0;
  friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// The frames that let the user hear where `plan` cuts a file of `count` frames: `context` frames
// either side of the first kept frame and of the end of the last one, within the file. Ranges that
// meet or overlap become one; nothing for an empty file.
std::vector<FrameRange> CutListeningRanges(const TrimPlan& plan, int32_t count, int32_t context);

TrimPlan ComputeTrimPlan(const std::array<int32_t, 2>& trimFrames, const std::array<int32_t, 2>& leaveFrames,
                         uint8_t leaveMethod);

// Bits 0-1 of the stored byte; 3 (never written by the program) reads as 0.
uint8_t LeaveMethodOf(uint8_t stored);

struct ParsedSeconds {
  double seconds = 0.0;
  bool ok = false;
};

// Blanks and NULs are dropped; "." is tried first, then `localDecimalPoint` (the user's locale).
// A negative number is a failure.
ParsedSeconds ParseSeconds(std::string_view text, char localDecimalPoint);
// The decimal point of the user's locale ("." when it cannot be found).
char SystemDecimalPoint();

// `frames` as seconds with at most three decimals: 38 frames at 44.1 kHz show as "0.993".
std::string FramesToSecondsText(int64_t frames, FrameTiming timing);
// With exact output a trim box holds milliseconds, at most two decimals (a sample at 48 kHz is
// 0.02 ms, so the text reads back to its sample): 45,100 samples at 44.1 kHz show as "1022.68".
std::string SamplesToMillisecondsText(int64_t samples, FrameTiming timing);
// The samples of a trim box's milliseconds ("1022.68", with or without " ms"), rounded; empty when
// the text is no such number (ParseSeconds's rules).
std::optional<int64_t> MillisecondsTextToSamples(std::string_view text, FrameTiming timing, char localDecimalPoint);
// Round(seconds / frame duration), ties to even; empty beyond the 32-bit frame count.
std::optional<int32_t> SecondsToFrames(double seconds, FrameTiming timing);

// The result of typing or stepping in a trim box: the side's frames and, when the box must be
// rewritten, its new text.
struct TrimBoxResult {
  int32_t frames = 0;
  std::optional<std::string> boxText;
};

// Typing `text` into a trim box: an unreadable text gives 0 frames and stays as typed; a value
// outside 0..limit, however large, is bounded and the box rewritten.
TrimBoxResult TrimFromText(std::string_view text, FrameTiming timing, int32_t limit, char localDecimalPoint);

// The one-frame step buttons.
int32_t StepOneFrame(int32_t frames, bool more, int32_t limit, FrameTiming timing);

// The about-one-second step buttons, starting from the box text. The offsets 0.51 and 1.51 step
// between whole seconds although the shown values sit just below or above them.
TrimBoxResult StepOneSecond(std::string_view boxText, bool more, int32_t limit, FrameTiming timing,
                            char localDecimalPoint);

// Auto-use byte: low nibble for the beginning, high nibble for the end; 0 none, 1 Manual,
// 2..4 Methods 1..3, 5 the level method; anything else is cleared when it is read. A file written
// before the level method holds none of 5, so it reads as it did.
uint8_t AutoUseNibble(uint8_t autoUse, Side side);
// The method the side's nibble auto-uses; none for 0 and for a value this program does not know.
std::optional<Method> AutoUseMethod(uint8_t autoUse, Side side);
// Clicking the Auto-use box of `method` on `side`, which is now `checked`.
uint8_t ClickAutoUse(uint8_t autoUse, Side side, Method method, bool checked);

struct AutoUseView {
  std::array<std::optional<Method>, 2> checkedBox;  // method whose Auto-use box is checked
  std::array<std::string, 2> trimBoxText;           // "0" for Manual, else "n/a"
  uint8_t autoUse = 0;                              // with unknown nibbles cleared
};
AutoUseView ShowAutoUse(uint8_t autoUse);

struct AppliedAutoUse {
  std::array<Method, 2> method{Method::Manual, Method::Manual};  // radio button to check
  std::array<int32_t, 2> trimFrames{};
  uint8_t autoUse = 0;  // with unknown nibbles cleared
};
// After one file was analysed: each side takes the method of its nibble and that method's frames.
AppliedAutoUse ApplyAutoUse(uint8_t autoUse, const SilenceResult& silence);

}  // namespace tarnwick
