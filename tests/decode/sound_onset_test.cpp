// SPDX-License-Identifier: GPL-3.0-or-later
// The hold rule on patterns of loud ('#') and quiet ('.') samples, read from the start and from the
// end, and on a tone barely over the threshold, whose troughs must not break its run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "decode/level_detection.h"
#include "decode/sound_onset.h"

namespace tarnwick {
namespace {

// The step at which the sound starts when `pattern` is read in that order; -1 when it never holds.
int64_t OnsetOf(const std::string& pattern, int64_t hold, int64_t bridge, bool backward) {
  SoundOnset onset(hold, bridge);
  for (size_t k = 0; k < pattern.size(); ++k) {
    const char c = backward ? pattern[pattern.size() - 1 - k] : pattern[k];
    if (onset.Add(c == '#')) return onset.Onset();
  }
  return -1;
}

TEST(SoundOnset, RunsHoldWhenTheySpanTheHoldTime) {
  struct Case {
    std::string pattern;
    int64_t hold;
    int64_t bridge;
    int64_t fromStart;  // index of the first sample of the first run that holds, -1: none
    int64_t fromEnd;    // index of the last sample of the last run that holds
  };
  const std::vector<Case> cases = {
      {"....####....", 4, 1, 4, 7},
      {"....###.....", 4, 1, -1, -1},      // one sample short
      {"#.........####..", 4, 2, 10, 13},  // a click before the sound
      {"..####.........#", 4, 2, 2, 5},    // and one after it
      {"#.#.#.#", 7, 2, 0, 6},             // gaps of one sample are bridged...
      {"#.#.#.#", 7, 1, -1, -1},           // ...unless the bridge is one sample
      {"##...##", 7, 4, 0, 6},             // loud samples 4 apart still join
      {"##...##", 7, 3, -1, -1},
      {"#..#..#..#....#..#..#..#", 10, 3, 0, 23},  // a tone's peaks
      {"...#...", 1, 1, 3, 3},                     // hold of one sample: the first loud sample
      {"..........", 1, 5, -1, -1},
      {"", 3, 3, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(OnsetOf(c.pattern, c.hold, c.bridge, false), c.fromStart);
    const int64_t fromEnd = OnsetOf(c.pattern, c.hold, c.bridge, true);
    EXPECT_EQ(fromEnd < 0 ? -1 : static_cast<int64_t>(c.pattern.size()) - 1 - fromEnd, c.fromEnd);
  }
}

// A 60 Hz tone 0.5 dB over the threshold is loud only near its peaks, 8 ms apart at most: the
// 10 ms bridge keeps it one run, which holds from its first loud sample on.
TEST(SoundOnset, ATonesTroughsDoNotBreakItsRun) {
  constexpr int32_t kRate = 44100;
  const float threshold = LevelThreshold(kDefaultLevelThresholdDb);
  const double amplitude = threshold * std::pow(10.0, 0.5 / 20.0);
  const int64_t start = 3000;
  std::vector<bool> loud;
  int64_t firstLoud = -1;
  for (int64_t k = 0; k < kRate / 2; ++k) {
    const double t = static_cast<double>(k - start) / kRate;
    const double value = k < start ? 0.0 : amplitude * std::sin(2 * std::numbers::pi * 60.0 * t);
    loud.push_back(std::fabs(static_cast<float>(value)) >= threshold);
    if (loud.back() && firstLoud < 0) firstLoud = k;
  }
  const auto samples = [](double ms) { return std::llround(ms * kRate / 1000.0); };
  SoundOnset onset(samples(kDefaultLevelHoldMs), samples(kDefaultLevelBridgeMs));
  int64_t found = -1;
  for (const bool l : loud) {
    if (onset.Add(l)) {
      found = onset.Onset();
      break;
    }
  }
  ASSERT_GT(firstLoud, start);
  EXPECT_EQ(found, firstLoud);
  // Every sample at or over the threshold for the hold time would never see this tone.
  int64_t longest = 0;
  int64_t run = 0;
  for (const bool l : loud) {
    run = l ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(longest, samples(kDefaultLevelHoldMs));
}

TEST(SoundOnset, ThresholdIsTakenWithinItsRange) {
  EXPECT_FLOAT_EQ(LevelThreshold(-50.0), 0.0031622776f);
  EXPECT_FLOAT_EQ(LevelThreshold(-120.0), LevelThreshold(-90.0));
  EXPECT_FLOAT_EQ(LevelThreshold(0.0), LevelThreshold(-1.0));
  EXPECT_FLOAT_EQ(LevelThreshold(-20.0), 0.1f);
}

}  // namespace
}  // namespace tarnwick
