// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told about a sample-exact output: its play length and the notes on what could
// not be done as asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/exact_frames.h"

namespace tarnwick {

// What the user is told about an exact output.
struct ExactReport {
  bool requested = false;
  bool written = false;  // the output is exact
  std::string fallback;  // when requested but not written: why
  int64_t playSamples = 0;
  int32_t sampleRate = 0;
  int32_t missingBytes = 0;
  bool beginAtFrameEdge = false;
  bool endAtFrameEdge = false;
};
ExactReport ReportOf(const ExactOutput& output);
// "5,123,456 samples (116.178 sec)"
std::string PlayLengthText(const ExactReport& report);
// The play length in seconds (0 without a sample rate).
double PlaySeconds(const ExactReport& report);
// Notes beyond the play length: the fallback, or the bytes the source lacked.
std::vector<std::string> ExactNotes(const ExactReport& report);

// What the window tells after a save: the play length and the notes, as lines of one text.
std::string ExactSaveInformation(const ExactReport& report);

}  // namespace tarnwick
