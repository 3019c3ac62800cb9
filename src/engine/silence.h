// SPDX-License-Identifier: GPL-3.0-or-later
// Silence detection from the frames' global gains, without decoding.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/outcome.h"
#include "engine/side_and_method.h"
#include "engine/source_file.h"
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

// Computes Limit and the entries of methods 1 to 3. With `newFile`, each side's Manual entry is
// first set to 0 unless `keepManual[side]` (that side's Manual Auto-use choice). Reads `source`
// for the repeated-bytes test; when it is not open, the results are those of the gains alone and
// the outcome is "Disk error." with the system's reason.
Outcome DetectSilence(std::shared_ptr<const SourceFile> source, const FrameTable& table, bool newFile,
                      std::array<bool, 2> keepManual, SilenceResult& result);

}  // namespace tarnwick
