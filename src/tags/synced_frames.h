// SPDX-License-Identifier: GPL-3.0-or-later
// Frames whose time stamps count milliseconds or MPEG frames, as their time stamp format byte
// says (1: MPEG frames, 2: milliseconds): synchronised lyrics (SYLT), event timing codes (ETCO),
// tempo codes (SYTC) and the position synchronisation frame (POSS).
//
// In a list of stamps, each stamp moves by the audio taken off at the beginning. Of the entries
// that now fall before the start only the last one still in effect there stays, at 0; entries
// past the new end go. A list that loses every entry loses its frame. The content comes without
// the frame's header and flag bytes (id3v2_frame_payload.h).
#pragma once

#include <cstdint>
#include <span>

#include "tags/timing_frame_kind.h"
#include "tags/timing_shift.h"

namespace tarnwick {

// encoding[1] language[3] format[1] type[1] descriptor, then per entry: text, stamp[4].
ShiftedContent ShiftSyncedLyrics(std::span<const uint8_t> content, const TimelineShift& timeline,
                                 const TimingShift& shift);

// format[1], then per event: type[1] stamp[4].
ShiftedContent ShiftEventTiming(std::span<const uint8_t> content, const TimelineShift& timeline,
                                const TimingShift& shift);

// format[1], then per tempo: code[1] (0xFF: and one more byte) stamp[4].
ShiftedContent ShiftTempoCodes(std::span<const uint8_t> content, const TimelineShift& timeline,
                               const TimingShift& shift);

// format[1] position[1..4]: one position, clamped at 0; the frame goes when it lies past the end.
ShiftedContent ShiftPositionSync(std::span<const uint8_t> content, const TimelineShift& timeline,
                                 const TimingShift& shift);

}  // namespace tarnwick
