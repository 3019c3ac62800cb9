// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/kept_frames.h"

#include <algorithm>

namespace tarnwick {
namespace {

constexpr int32_t kMinFrameCopy = 16;
constexpr int32_t kMaxFrameCopy = 32767;

}  // namespace

KeptFrames KeptFrameRange(const FrameTable& frames, const TrimPlan& plan) {
  const int64_t count = frames.Count;
  KeptFrames kept;
  kept.first = std::clamp<int64_t>(plan.CutFrames[0], 0, count);
  kept.last = std::clamp<int64_t>(count - plan.CutFrames[1], kept.first, count);
  if (plan.AddFrames[1] > 0 && kept.last > kept.first) {
    // A frame shorter than its header announces would take the first bytes of the silent frame
    // behind it as its own: a decoder would lose that silent frame. A free-format header tells no
    // length, but no such frame is shorter than the step the scan took past it.
    const frametype& frame = frames.Frames[static_cast<size_t>(kept.last - 1)];
    const int32_t length = frame.framelen;
    const int32_t announced = frame.estimatedlen;
    if (length < announced) {
      --kept.last;
      kept.droppedIncompleteLast = true;
    }
  }
  return kept;
}

int64_t CopiedFrameBytes(const frametype& record, int64_t sourceSize) {
  const int32_t length = record.framelen;
  const int64_t position = record.framepos;
  return std::min<int64_t>(std::clamp(length, kMinFrameCopy, kMaxFrameCopy),
                           std::max<int64_t>(sourceSize - position, 0));
}

int64_t OutputFrameCount(const FrameTable& frames, const TrimPlan& plan) {
  return static_cast<int64_t>(frames.Count) - plan.CutFrames[0] - plan.CutFrames[1] + plan.AddFrames[0] +
         plan.AddFrames[1];
}

int64_t FramesWritten(const FrameTable& frames, const TrimPlan& plan) {
  const KeptFrames kept = KeptFrameRange(frames, plan);
  return kept.last - kept.first + std::max(plan.AddFrames[0], 0) + std::max(plan.AddFrames[1], 0);
}

}  // namespace tarnwick
