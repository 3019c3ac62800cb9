// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tarnwick {

// What a decode puts out per frame: the stream's rate and channel count, and the samples each
// frame gives (1152 for MPEG-1 Layer III, 576 for MPEG-2 and 2.5).
struct PcmShape {
  int32_t sampleRateHz = 0;
  int32_t channels = 0;  // 1 or 2
  int32_t samplesPerFrame = 0;

  // What libmpg123 puts out for Layer III: frames of whole 32-sample subband slots.
  bool Valid() const {
    return sampleRateHz > 0 && (channels == 1 || channels == 2) && samplesPerFrame > 0 && samplesPerFrame % 32 == 0;
  }
  bool operator==(const PcmShape&) const = default;
};

}  // namespace tarnwick
