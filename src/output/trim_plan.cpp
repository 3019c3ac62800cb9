// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/trim_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <stdexcept>

#include "common/number_text.h"

namespace tarnwick {
namespace {

// A plain decimal number with "." as the point, the whole text consumed.
std::optional<double> ReadNumber(std::string_view text) {
  // One leading '+' is allowed; a second one, or a '+' with nothing behind it, fails on the next
  // line.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0.0;
  const auto [end, error] = FromCharsDouble(text.data(), text.data() + text.size(), value);
  // Trailing text such as "1.5s" leaves `end` short of the text's end and is rejected, as is an
  // infinite or NaN value.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

TrimPlan ComputeTrimPlan(const std::array<int32_t, 2>& trimFrames, const std::array<int32_t, 2>& leaveFrames,
                         uint8_t leaveMethod) {
  TrimPlan plan;
  const uint8_t method = LeaveMethodOf(leaveMethod);
  for (size_t side = 0; side < 2; ++side) {
    const int64_t trim = trimFrames[side];
    const int64_t leave = leaveFrames[side];
    // The subtraction runs in 64 bits. With JustLeave, trim 10 and leave 4 cut 6 frames and add
    // none; with Fill, trim 2 and leave 5 cut nothing and add 3.
    plan.CutFrames[side] = static_cast<int32_t>(trim > leave ? trim - leave : 0);
    plan.AddFrames[side] = 0;
    if (method == LeaveMethod::Fill && trim < leave) plan.AddFrames[side] = static_cast<int32_t>(leave - trim);
    // Replace cuts all `trim` frames and adds all `leave` frames: trim 10, leave 4 gives cut 10,
    // add 4. CutSamples stays zero here.
    if (method == LeaveMethod::Replace) {
      plan.CutFrames[side] = static_cast<int32_t>(trim);
      plan.AddFrames[side] = static_cast<int32_t>(leave);
    }
  }
  return plan;
}

uint8_t LeaveMethodOf(uint8_t stored) {
  const uint8_t bits = stored & 3;
  // Bit 2 (ExactOutputBit) and higher bits are masked away: 0x05 reads as Fill, 0x07 as JustLeave.
  return bits == 3 ? LeaveMethod::JustLeave : bits;
}

ParsedSeconds ParseSeconds(std::string_view text, char localDecimalPoint) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\0') cleaned.push_back(c);
  }
  if (const auto value = ReadNumber(cleaned); value && *value >= 0.0) return {*value, true};
  // The local point is tried only when the text has no '.': with ',' as the point, "1,5" reads as
  // 1.5, while "1.000,5" fails.
  if (localDecimalPoint != '.' && cleaned.find('.') == std::string::npos) {
    std::string local = cleaned;
    for (char& c : local) {
      if (c == localDecimalPoint) c = '.';
    }
    if (const auto value = ReadNumber(local); value && *value >= 0.0) return {*value, true};
  }
  return {0.0, false};
}

char SystemDecimalPoint() {
  try {
    // std::locale("") takes the locale named by the environment and throws std::runtime_error when
    // that name is not valid.
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::runtime_error&) {
    return '.';  // the environment names a locale this system does not have
  }
}

std::string FramesToSecondsText(int64_t frames, FrameTiming timing) {
  return FormatFixed(static_cast<double>(frames) * timing.FrameSeconds(), 3, true);
}

std::string SamplesToMillisecondsText(int64_t samples, FrameTiming timing) {
  const int32_t rate = timing.SampleRateHz();
  // A rate of zero or less shows "0" rather than dividing by it.
  return FormatFixed(rate > 0 ? static_cast<double>(samples) * 1000.0 / rate : 0.0, 2, true);
}

std::optional<int64_t> MillisecondsTextToSamples(std::string_view text, FrameTiming timing, char localDecimalPoint) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  // A trailing "ms" in any letter case is removed; blanks left before it are dropped by
  // ParseSeconds.
  if (text.size() >= 2 && (text[text.size() - 2] | 0x20) == 'm' && (text.back() | 0x20) == 's') text.remove_suffix(2);
  const ParsedSeconds parsed = ParseSeconds(text, localDecimalPoint);
  const int32_t rate = timing.SampleRateHz();
  // A huge value is bounded before it is rounded: it only means "as far as the limit".
  if (!parsed.ok || rate <= 0) return std::nullopt;
  // "1022.68" at 44.1 kHz gives 1022.68 × 44100 / 1000 = 45100.19, rounded to 45100 samples.
  return static_cast<int64_t>(std::llround(std::min(parsed.seconds * rate / 1000.0, 1e15)));
}

std::optional<int32_t> SecondsToFrames(double seconds, FrameTiming timing) {
  // nearbyint under the default rounding mode rounds ties to even.
  const double frames = std::nearbyint(seconds / timing.FrameSeconds());
  // Outside the int32 range the cast would be undefined, so the value is refused instead; a frame
  // of 1152 samples at 44.1 kHz turns 1 s into 38.28, which rounds to 38.
  if (!std::isfinite(frames) || frames > 2147483647.0 || frames < -2147483648.0) return std::nullopt;
  return static_cast<int32_t>(frames);
}

TrimBoxResult TrimFromText(std::string_view text, FrameTiming timing, int32_t limit, char localDecimalPoint) {
  const ParsedSeconds parsed = ParseSeconds(text, localDecimalPoint);
  // The box keeps the unreadable text unchanged; only the side's frame count drops to 0.
  if (!parsed.ok) return {0, std::nullopt};
  const std::optional<int32_t> rounded = SecondsToFrames(parsed.seconds, timing);
  // More seconds than a frame count can hold are still more than the limit.
  if (!rounded) return {std::max(limit, 0), FramesToSecondsText(std::max(limit, 0), timing)};
  int32_t frames = *rounded;
  if (frames > limit) frames = limit;
  if (frames < 0) frames = 0;
  // The box is rewritten only when bounding changed the value: with limit 100 a typed value of 150
  // frames becomes 100 and its seconds text.
  if (frames != *rounded) return {frames, FramesToSecondsText(frames, timing)};
  return {frames, std::nullopt};
}

int32_t StepOneFrame(int32_t frames, bool more, int32_t limit, FrameTiming timing) {
  const double d = timing.FrameSeconds();
  if (more) {
    // Stepping up in 64 bits avoids overflow at the int32 maximum; the result never exceeds
    // `limit`.
    const int64_t next = static_cast<int64_t>(frames) + 1;
    return static_cast<double>(next) * d > static_cast<double>(limit) * d ? limit : static_cast<int32_t>(next);
  }
  // Stepping down stops at 0.
  return frames > 0 ? frames - 1 : 0;
}

TrimBoxResult StepOneSecond(std::string_view boxText, bool more, int32_t limit, FrameTiming timing,
                            char localDecimalPoint) {
  const ParsedSeconds parsed = ParseSeconds(boxText, localDecimalPoint);
  double target = 0.0;
  if (more) {
    // From "0.993" (38 frames) the target is trunc(2.503) = 2 s, which rounds to 77 frames and
    // shows as "2.011"; unreadable text steps up from 0 to 1 s.
    target = std::trunc((parsed.ok ? parsed.seconds : 0.0) + 1.51);
    const double most = static_cast<double>(limit) * timing.FrameSeconds();
    // The target never goes past the limit's length in seconds.
    if (most < target) target = most;
  } else {
    if (!parsed.ok) return {0, std::string("0")};
    // From "2.011" the target is trunc(1.501) = 1 s, which gives 38 frames and shows "0.993"
    // again.
    target = std::trunc(parsed.seconds - 0.51);
    if (target < 0.0) target = 0.0;
  }
  const int32_t frames = SecondsToFrames(target, timing).value_or(0);
  return {frames, FramesToSecondsText(frames, timing)};
}

uint8_t AutoUseNibble(uint8_t autoUse, Side side) {
  const uint8_t nibble = side == Side::Begin ? (autoUse & 0x0F) : (autoUse >> 4);
  // A nibble above kMethodCount reads as 0 (none); 0x25 gives 5 for the beginning and 2 for the
  // end.
  return nibble <= kMethodCount ? nibble : 0;
}

std::optional<Method> AutoUseMethod(uint8_t autoUse, Side side) {
  const uint8_t nibble = AutoUseNibble(autoUse, side);
  if (nibble == 0) return std::nullopt;
  // Nibbles 1.. map to method indices 0.., so nibble 1 is the first method.
  return MethodAt(nibble - 1U);
}

namespace {
uint8_t WithNibble(uint8_t autoUse, Side side, uint8_t nibble) {
  // Only the side's own nibble is replaced; the other side's nibble is kept as it was.
  return side == Side::Begin ? static_cast<uint8_t>((autoUse & 0xF0) | nibble)
                             : static_cast<uint8_t>((autoUse & 0x0F) | (nibble << 4));
}
}  // namespace

uint8_t ClickAutoUse(uint8_t autoUse, Side side, Method method, bool checked) {
  // Unchecking a box clears the side to 0 (none), whichever method was auto-used there.
  return WithNibble(autoUse, side, checked ? static_cast<uint8_t>(Index(method) + 1) : 0);
}

AutoUseView ShowAutoUse(uint8_t autoUse) {
  AutoUseView view;
  view.autoUse = autoUse;
  for (const Side side : kSides) {
    // Nibbles are read from the caller's byte while `view.autoUse` is rebuilt, so an unknown
    // nibble on one side is cleared without touching the other side.
    view.autoUse = WithNibble(view.autoUse, side, AutoUseNibble(autoUse, side));
    view.checkedBox[Index(side)] = AutoUseMethod(autoUse, side);
    view.trimBoxText[Index(side)] = view.checkedBox[Index(side)] == Method::Manual ? "0" : "n/a";
  }
  return view;
}

AppliedAutoUse ApplyAutoUse(uint8_t autoUse, const SilenceResult& silence) {
  AppliedAutoUse applied;
  applied.autoUse = autoUse;
  for (const Side side : kSides) {
    applied.autoUse = WithNibble(applied.autoUse, side, AutoUseNibble(autoUse, side));
    if (const std::optional<Method> method = AutoUseMethod(autoUse, side)) {
      applied.method[Index(side)] = *method;
      // The side's trim is whatever that method detected for that side of the analysed file.
      applied.trimFrames[Index(side)] = silence.At(*method, side);
    } else {
      applied.method[Index(side)] = Method::Manual;
      applied.trimFrames[Index(side)] = 0;
    }
  }
  return applied;
}

std::vector<FrameRange> CutListeningRanges(const TrimPlan& plan, int32_t count, int32_t context) {
  if (count <= 0) return {};
  // Both cut points are clamped into 0..count: the first kept frame, and the end of the last kept
  // frame.
  const int64_t cuts[] = {std::clamp<int64_t>(plan.CutFrames[0], 0, count),
                          std::clamp<int64_t>(int64_t{count} - plan.CutFrames[1], 0, count)};
  std::vector<FrameRange> ranges;
  for (const int64_t cut : cuts) {
    const auto first = static_cast<int32_t>(std::max<int64_t>(cut - context, 0));
    const auto end = static_cast<int32_t>(std::min<int64_t>(cut + context, count));
    // The second range joins the first when they meet or overlap: with count 100, cuts at 10 and
    // 80 and context 50, [0,60) and [30,100) become [0,100).
    if (!ranges.empty() && first <= ranges.back().end) {
      ranges.back().end = std::max(ranges.back().end, end);
    } else if (end > first) {
      ranges.push_back({first, end});
    }
  }
  return ranges;
}

}  // namespace tarnwick
