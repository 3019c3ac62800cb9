// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/toc_frames.h"

#include <cmath>

namespace tarnwick {

// Example: with W = 201 frames behind the header frame, entry 50 gives 50 × 0.01 × 200 = 100, so
// frame 100.
int64_t TocFrames::FrameFor(int entry, int64_t framesAfterHeader) {
  return static_cast<int64_t>(std::nearbyint(entry * 0.01 * static_cast<double>(framesAfterHeader - 1)));
}

TocFrames::TocFrames(int64_t framesAfterHeader) {
  // With no frames the default state stays: no frame is wanted, and every offset reads 0.
  if (framesAfterHeader <= 0) return;
  for (int entry = 1; entry < kEntries; ++entry)
    frames_[static_cast<size_t>(entry)] = FrameFor(entry, framesAfterHeader);
  nextEntry_ = 1;
  nextWanted_ = frames_[1];
}

void TocFrames::Record(int64_t outputOffset) {
  // The frame indexes never decrease with the entry; neighbouring entries may share one.
  while (nextEntry_ < kEntries && frames_[static_cast<size_t>(nextEntry_)] == nextWanted_) {
    // Every entry mapped to the same frame gets this one offset.
    offsets_[static_cast<size_t>(nextEntry_)] = outputOffset;
    ++nextEntry_;
  }
  // Past the last entry, the maximum keeps any frame count from matching again.
  nextWanted_ = nextEntry_ < kEntries ? frames_[static_cast<size_t>(nextEntry_)] : std::numeric_limits<int64_t>::max();
}

}  // namespace tarnwick
