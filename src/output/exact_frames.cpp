// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/exact_frames.h"

namespace tarnwick {

int64_t FrameCount(std::span<const FrameRun> runs) {
  int64_t count = 0;
  // Sums the repeat counts, not the runs: runs of 3 and 1 give 4 frames.
  for (const FrameRun& run : runs) count += run.count;
  return count;
}

}  // namespace tarnwick
