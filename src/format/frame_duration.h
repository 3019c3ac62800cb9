// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "format/layer3_format.h"

namespace tarnwick {

// Seconds of one MPEG-1 Layer III frame (1152 samples), indexed by the header's sample-rate index:
// 0 = 44.1 kHz, 1 = 48 kHz, 2 = 32 kHz; the reserved index 3 repeats index 0.
inline constexpr std::array<double, 4> FrameDuration = {kMpeg1Layer3.FrameSeconds(0), kMpeg1Layer3.FrameSeconds(1),
                                                        kMpeg1Layer3.FrameSeconds(2), kMpeg1Layer3.FrameSeconds(3)};

}  // namespace tarnwick
