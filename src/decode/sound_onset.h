// SPDX-License-Identifier: GPL-3.0-or-later
// When a level counts as sound: the hold rule of the level method.
//
// A sample is loud when its absolute value reaches the threshold in some channel. Loud samples at
// most `bridgeSamples` apart belong to one run; the quiet samples between them are the zero
// crossings and troughs of a waveform, which any tone has, however loud. A run is sound once it
// spans `holdSamples` (from its first loud sample to its last, both counted); a click or a short
// crackle, followed by a longer gap, is a run that never does. From the start of a file the sound
// begins at the first loud sample of the first run that holds; from the end it ends at the last
// loud sample of the last one. Runs depend only on the gaps, so both directions see the same runs.
//
// The bridge is 10 ms by default: a sinusoid above the threshold spends less than half its period
// below it, so any tone above 50 Hz keeps one run, even barely over the threshold; louder sounds
// leave far shorter gaps.
#pragma once

#include <cstdint>

namespace tarnwick {

// Fed one sample at a time in scan order (forward, or backward from the end); steps count samples
// from the scan's origin.
class SoundOnset {
 public:
  SoundOnset(int64_t holdSamples, int64_t bridgeSamples)
      : hold_(holdSamples < 1 ? 1 : holdSamples), bridge_(bridgeSamples < 1 ? 1 : bridgeSamples) {}

  // True once a run holds; then Onset() is the step of its first loud sample, in scan order.
  bool Add(bool loud) {
    const int64_t step = steps_++;
    if (!loud) return false;
    if (runStart_ < 0 || step - lastLoud_ > bridge_) runStart_ = step;
    lastLoud_ = step;
    return step - runStart_ + 1 >= hold_;
  }

  // As many quiet samples at once: they only move the steps on.
  void AddQuiet(int64_t samples) { steps_ += samples; }

  int64_t Onset() const { return runStart_; }
  int64_t Steps() const { return steps_; }
  // A run that has not held yet could still, with samples up to this step (exclusive).
  int64_t StepsToSettle() const { return runStart_ >= 0 && steps_ - lastLoud_ <= bridge_ ? runStart_ + hold_ : steps_; }

 private:
  int64_t hold_;
  int64_t bridge_;
  int64_t steps_ = 0;
  int64_t runStart_ = -1;
  int64_t lastLoud_ = -1;
};

}  // namespace tarnwick
