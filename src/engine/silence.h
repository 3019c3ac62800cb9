// SPDX-License-Identifier: GPL-3.0-or-later
// Silence detection from the frames' global gains, without decoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/byte_source.h"
#include "common/outcome.h"
#include "engine/side_and_method.h"
#include "format/frame_record.h"

namespace tarnwick {

struct SilenceResult {
  // Entry 2 × method + side: frames counted from that end of the table.
  std::array<int32_t, 2 * kMethodCount> Frames{};
  // Count / 2 - 1, or 0 below 4 frames: the most frames one side may lose.
  int32_t Limit = 0;

  int32_t& At(Method method, Side side) { return Frames[2 * Index(method) + Index(side)]; }
  int32_t At(Method method, Side side) const { return Frames[2 * Index(method) + Index(side)]; }
};

// Computes Limit and the entries of methods 1 to 3; the Manual and level entries stay as they are.
// Reads `source` for the repeated-bytes test (a frame whose bytes cannot be read counts as not
// repeated).
void DetectSilence(const ByteSource& source, const FrameTable& table, SilenceResult& result);

}  // namespace tarnwick
