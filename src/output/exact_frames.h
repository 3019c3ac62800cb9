// SPDX-License-Identifier: GPL-3.0-or-later
// What a sample-exact output is made of (exact_output.h plans it): the tag frame, the frames made
// in front of and behind the copied source records, and the fields its LAME-style tag carries.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick {

// One frame the writer makes itself, written `count` times in a row.
struct FrameRun {
  std::vector<uint8_t> frame;
  int32_t count = 1;
};

struct ExactOutput {
  std::vector<uint8_t> tagFrame;  // finished by FinishInfoTagFrame once the audio is planned
  std::vector<FrameRun> prefix;   // in front of record copyFirst
  int64_t copyFirst = 0;          // the records copied: copyFirst..copyLast-1
  int64_t copyLast = 0;
  std::vector<FrameRun> suffix;  // the silent frames of the end
  int32_t delay = 0;
  int32_t padding = 0;
  int64_t audioFrames = 0;  // frames behind the tag frame
  int64_t playSamples = 0;  // what a gapless decoder plays
  int32_t sampleRate = 0;
  int32_t missingBytes = 0;  // reservoir bytes the first copied frame borrows that the source lacks
  // The samples to hide at that end did not fit the delay or padding field: the kept audio starts
  // (ends) at the edge of the frame that holds the cut instead, keeping those samples.
  bool beginAtFrameEdge = false;
  bool endAtFrameEdge = false;
};

int64_t FrameCount(std::span<const FrameRun> runs);

}  // namespace tarnwick
