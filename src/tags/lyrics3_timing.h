// SPDX-License-Identifier: GPL-3.0-or-later
// Corrects the time stamps of a Lyrics3 version 2 block for audio that a trim changed.
//
//   "LYRICSBEGIN", fields, size[6] (decimal: "LYRICSBEGIN" and the fields), "LYRICS200"
//   field: id[3] size[5] (decimal) data
//
// When the IND field says the lyrics carry time stamps (its second byte is '1'), each line of
// the LYR field may start with "[mm:ss]" stamps. Each stamp moves by the audio taken off at the
// beginning, to the nearest second but not past the last whole second of the new audio: a stamp
// before the new start becomes [00:00]; a stamp past the new end (or past
// [99:59]) is taken out, and a line that loses all its stamps goes with its line break, since
// its words are no longer in the audio. Lines without stamps and every other field stay as they
// were; the field's size and the block's size are written anew. A block that cannot be read is
// kept byte for byte with a note; a version 1 block has no time stamps to move.
#pragma once

#include <cstdint>
#include <span>

#include "tags/timing_shift.h"

namespace tarnwick {

// `block` runs from "LYRICSBEGIN" up to and including the end marker.
RewrittenTag RewriteLyrics3Timing(std::span<const uint8_t> block, const TimingShift& shift);

}  // namespace tarnwick
