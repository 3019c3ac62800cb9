// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/info_text.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(InfoText, BitrateText) {
  struct Case {
    int index;
    const char* text;
  } cases[] = {{0, "var.kbps"}, {1, "32 kbps"},  {9, "128 kbps"},  {14, "320 kbps"},
               {15, "? kbps"},  {254, "? kbps"}, {255, "var.kbps"}};
  for (const Case& c : cases) EXPECT_EQ(BitrateText(static_cast<uint8_t>(c.index)), c.text) << c.index;
}

TEST(InfoText, FrequencyAndChannelModeTexts) {
  const char* frequencies[] = {"44.1 KHz, ", "48 KHz, ", "32 KHz, ", "var.freq, ", "var.freq, "};
  const char* modes[] = {"STEREO, ", "JOINT STEREO, ", "DUAL CHANNEL, ", "MONO, ", "MIXED STEREO, ", "MIXED STEREO, "};
  for (uint8_t k = 0; k < 5; ++k) {
    FileSummary s;
    s.FrequencyIndex = k;
    EXPECT_EQ(FrequencyText(s), frequencies[k]);
  }
  for (uint8_t k = 0; k < 6; ++k) EXPECT_EQ(ChannelModeText(k), modes[k]);
}

TEST(InfoText, PlayTimeText) {
  // Frame counts per sample rate chosen to give the wanted seconds: 48 kHz frames last 0.024 s,
  // 32 kHz frames 0.036 s.
  struct Case {
    std::array<int32_t, 3> counts;
    const char* text;
  } cases[] = {
      {{0, 0, 0}, "0 sec"},
      {{0, 0, 1}, "0.036 sec"},
      {{0, 2710, 0}, "1 min 5.04 sec"},    // 65.04 s
      {{0, 0, 103475}, "62 min 5.1 sec"},  // 3725.1 s: no hours
      {{0, 2500, 0}, "1 min 0 sec"},       // exactly 60 s
      {{2497, 0, 0}, "1 min 5.228 sec"},   // 65.2277 s at 44.1 kHz
      {{1, 1, 1}, "0.086 sec"},            // 0.02612 + 0.024 + 0.036, timed per rate
  };
  for (const Case& c : cases) {
    FileSummary s;
    s.FrequencyCounts = c.counts;
    EXPECT_EQ(PlayTimeText(s), c.text);
  }
}

TEST(InfoText, InfoLine) {
  FileSummary s;
  s.FrequencyCounts = {2490, 0, 0};  // 65.0449 s
  s.FrequencyIndex = 0;
  s.ChannelMode = 1;
  s.BitrateIndex = 9;
  EXPECT_EQ(InfoLine(s), "44.1 KHz, JOINT STEREO, 128 kbps, 1 min 5.045 sec");
}

}  // namespace
}  // namespace tarnwick
