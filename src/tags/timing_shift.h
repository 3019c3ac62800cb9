// SPDX-License-Identifier: GPL-3.0-or-later
// What a trim did to the audio's timeline, as the tag rewriters take it, and what they report back.
// Tags count time in milliseconds, in MPEG frames or (Lyrics3) in seconds; the caller speaks in
// samples, what a player hears, and each rewriter converts once per unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// A length nobody told the rewriter: times are not clamped at an end and TLEN is kept.
inline constexpr int64_t kLengthUnknown = -1;

struct TimingShift {
  int64_t startSamples = 0;                        // taken off at the beginning (negative: silence added there)
  int64_t lengthSamples = kLengthUnknown;          // the new play length
  int64_t previousLengthSamples = kLengthUnknown;  // the play length before the trim
  int32_t sampleRate = 0;                          // Hz
  int32_t samplesPerFrame = 0;                     // 1152 or 576: for time stamps counted in MPEG frames
};

// The shift that changes nothing: lists a tag's timing frames without touching a byte.
constexpr TimingShift ListingShift(int32_t sampleRate, int32_t samplesPerFrame) {
  return {0, kLengthUnknown, kLengthUnknown, sampleRate, samplesPerFrame};
}

// One frame (or field) that holds time, before and after. Times are milliseconds, -1 where the
// frame holds none or they cannot be told (MPEG frame counts without a sample rate). Frames with
// a list of time stamps (SYLT, ETCO, SYTC, Lyrics3 LYR) give their earliest and latest stamp.
struct TimingFrameChange {
  std::string id;       // frame identifier as the tag spells it ("CHAP", "SLT", "LYR")
  std::string element;  // CHAP/CTOC element ID; empty otherwise
  int64_t oldStartMs = -1;
  int64_t oldEndMs = -1;
  int64_t newStartMs = -1;
  int64_t newEndMs = -1;
  bool removed = false;  // the whole frame (or CTOC entry's chapter) is gone
  bool operator==(const TimingFrameChange&) const = default;
};

struct RewrittenTag {
  bool changed = false;
  std::vector<uint8_t> bytes;      // the new tag when changed; empty otherwise (keep the source's bytes)
  std::vector<std::string> notes;  // what was kept as it was, and why
  std::vector<TimingFrameChange> changes;
};

// A TimingShift in one unit of time: every stamp moves `offset` earlier and is clamped to
// [0, length].
struct ClockShift {
  int64_t offset = 0;
  int64_t length = kLengthUnknown;
  bool known = false;  // false where the unit cannot be converted (no sample rate, no frame size)
};

struct TimelineShift {
  bool usable = true;
  std::string problem;  // why it is not usable
  bool audioChanged = false;
  ClockShift ms;
  ClockShift mpegFrames;
};

// The shift in each unit; a shift that needs a sample rate and has none, or whose numbers are
// beyond any audio file, is not usable. `audioChanged` is false for a shift that keeps the
// timeline as it was (nothing taken off at the start, the length unknown or the same as before).
TimelineShift ConvertShift(const TimingShift& shift);

// A stamp moved: `stamp - offset`, without clamping (callers decide what lies outside).
inline int64_t Moved(int64_t stamp, const ClockShift& clock) { return stamp - clock.offset; }

// True where a moved stamp lies past the new end.
inline bool PastEnd(int64_t moved, const ClockShift& clock) {
  return clock.length != kLengthUnknown && moved > clock.length;
}

// A moved stamp clamped into [0, length].
int64_t Clamped(int64_t moved, const ClockShift& clock);

// Milliseconds of `frames` MPEG frames (for reports), -1 without a sample rate and frame size.
int64_t MpegFramesToMs(int64_t frames, const TimingShift& shift);

}  // namespace tarnwick
