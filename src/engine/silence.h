// SPDX-License-Identifier: GPL-3.0-or-later
// Silence detection from the frames' global gains, without decoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/outcome.h"
#include "format/frame_record.h"

namespace tarnwick {

namespace TrimMethod {
inline constexpr int Manual = 0;
inline constexpr int Method1 = 1;
inline constexpr int Method2 = 2;
inline constexpr int Method3 = 3;
}  // namespace TrimMethod

inline constexpr int kBegin = 0;  // side index: every per-side array has the beginning first
inline constexpr int kEnd = 1;

struct SilenceResult {
  // Entry 2 × method + side: frames counted from that end of the table.
  std::array<int32_t, 8> Frames{};
  // Count / 2 - 1, or 0 below 4 frames: the most frames one side may lose.
  int32_t Limit = 0;

  int32_t& At(int method, int side) { return Frames[static_cast<size_t>(2 * method + side)]; }
  int32_t At(int method, int side) const { return Frames[static_cast<size_t>(2 * method + side)]; }
};

// Computes Limit and the entries of methods 1 to 3. With `newFile`, each side's Manual entry is
// first set to 0 unless `keepManual[side]` (that side's Manual Auto-use choice). Reads the source
// file `path` for the repeated-bytes test; when it cannot be opened, the results are those of the
// gains alone and the outcome is "Disk error." with the system's reason.
Outcome DetectSilence(const std::string& path, const FrameTable& table, bool newFile, std::array<bool, 2> keepManual,
                      SilenceResult& result);

}  // namespace tarnwick
