// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

namespace tarnwick {

// Seconds of one MPEG-1 Layer III frame (1152 samples), indexed by the header's sample-rate index:
// 0 = 44.1 kHz, 1 = 48 kHz, 2 = 32 kHz; the reserved index 3 repeats index 0.
inline constexpr std::array<double, 4> FrameDuration = {1152.0 / 44100.0, 0.024, 0.036, 1152.0 / 44100.0};
static_assert(FrameDuration.size() == 4);

}  // namespace tarnwick
