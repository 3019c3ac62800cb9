// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/timing_shift.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Beyond any real file (2^40 samples are about nine months at 44.1 kHz), and small enough that
// every product below stays far inside 64 bits.
constexpr int64_t kMostSamples = int64_t{1} << 40;
constexpr int32_t kHighestRate = 1'000'000;
constexpr int32_t kLargestFrame = 4608;

// value / divisor rounded to the nearest whole number, halves away from zero; divisor > 0.
int64_t RoundedDivision(int64_t value, int64_t divisor) {
  const int64_t half = divisor / 2;
  return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

// The shift in units of numerator/denominator samples' worth: (1000, rate) for milliseconds,
// (1, samples per frame) for MPEG frames.
ClockShift Clock(const TimingShift& shift, int64_t numerator, int64_t denominator) {
  ClockShift clock;
  clock.known = true;
  clock.offset = RoundedDivision(shift.startSamples * numerator, denominator);
  if (shift.lengthSamples != kLengthUnknown)
    clock.length = RoundedDivision(shift.lengthSamples * numerator, denominator);
  return clock;
}

}  // namespace

TimelineShift ConvertShift(const TimingShift& shift) {
  TimelineShift out;
  const auto beyond = [](int64_t samples) { return samples < -kMostSamples || samples > kMostSamples; };
  const auto badLength = [&](int64_t samples) { return samples != kLengthUnknown && (samples < 0 || beyond(samples)); };
  if (beyond(shift.startSamples) || badLength(shift.lengthSamples) || badLength(shift.previousLengthSamples) ||
      shift.sampleRate < 0 || shift.sampleRate > kHighestRate || shift.samplesPerFrame < 0 ||
      shift.samplesPerFrame > kLargestFrame) {
    out.usable = false;
    out.problem = "the trim's figures are out of range";
    return out;
  }
  out.audioChanged = shift.startSamples != 0 ||
                     (shift.lengthSamples != kLengthUnknown && shift.lengthSamples != shift.previousLengthSamples);
  if (!out.audioChanged && shift.lengthSamples == kLengthUnknown) {
    // Nothing moves, whatever the unit.
    out.ms.known = true;
    out.mpegFrames.known = true;
    return out;
  }
  if (shift.sampleRate == 0) {
    out.usable = false;
    out.problem = "the sample rate is not known";
    return out;
  }
  out.ms = Clock(shift, 1000, shift.sampleRate);
  if (shift.samplesPerFrame > 0) out.mpegFrames = Clock(shift, 1, shift.samplesPerFrame);
  return out;
}

int64_t Clamped(int64_t moved, const ClockShift& clock) {
  const int64_t low = std::max<int64_t>(moved, 0);
  return clock.length == kLengthUnknown ? low : std::min(low, clock.length);
}

int64_t MpegFramesToMs(int64_t frames, const TimingShift& shift) {
  if (shift.sampleRate <= 0 || shift.samplesPerFrame <= 0 || shift.samplesPerFrame > kLargestFrame ||
      shift.sampleRate > kHighestRate) {
    return -1;
  }
  return RoundedDivision(frames * shift.samplesPerFrame * 1000, shift.sampleRate);
}

}  // namespace tarnwick
