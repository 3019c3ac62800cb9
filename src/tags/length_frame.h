// SPDX-License-Identifier: GPL-3.0-or-later
// The length frame (TLEN, 2.2's TLE): a text frame holding the play length in milliseconds as
// decimal digits, encoding[1] text. It becomes the new length, written in the frame's own
// encoding, whenever the caller knows the length and the frame says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tags/timing_frame_kind.h"
#include "tags/timing_shift.h"

namespace tarnwick {

// The milliseconds the frame holds; nullopt when its text is not a whole number.
std::optional<int64_t> ReadLengthMs(std::span<const uint8_t> content);

ShiftedContent ShiftLength(std::span<const uint8_t> content, const TimelineShift& timeline);

}  // namespace tarnwick
