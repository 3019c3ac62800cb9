// SPDX-License-Identifier: GPL-3.0-or-later
// Which source records an output keeps and how many bytes of each it copies.
#pragma once

#include <cstdint>

#include "format/frame_record.h"
#include "output/trim_plan.h"

namespace tarnwick {

// Total frames the output would hold: F of the plan.
int64_t OutputFrameCount(const FrameTable& frames, const TrimPlan& plan);

// The records copied: first..last-1. When silent frames follow, an incomplete last frame is left
// out (it would swallow the first of them).
struct KeptFrames {
  int64_t first = 0;
  int64_t last = 0;
  bool droppedIncompleteLast = false;
};
KeptFrames KeptFrameRange(const FrameTable& frames, const TrimPlan& plan);

// The bytes of a kept record that are copied: its real length, bounded to 16..32767, but never
// past the end of the source (`sourceSize` bytes): a last frame of a few bytes is copied as it is.
int64_t CopiedFrameBytes(const frametype& record, int64_t sourceSize);

// Audio frames the output really holds: the silent frames and the kept frames.
int64_t FramesWritten(const FrameTable& frames, const TrimPlan& plan);

}  // namespace tarnwick
