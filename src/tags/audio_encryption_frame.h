// SPDX-License-Identifier: GPL-3.0-or-later
// The audio encryption frame (AENC, 2.2's CRA): owner identifier, 0x00, preview start[2] and
// preview length[2] in MPEG frames, encryption info. The unencrypted preview moves like any
// other stretch of time: what was cut off goes from it, and a preview wholly cut away becomes
// "no preview" (both fields zero). A preview of no frames is left as it is.
#pragma once

#include <cstdint>
#include <span>

#include "tags/timing_frame_kind.h"
#include "tags/timing_shift.h"

namespace tarnwick {

ShiftedContent ShiftAudioEncryption(std::span<const uint8_t> content, const TimelineShift& timeline,
                                    const TimingShift& shift);

}  // namespace tarnwick
