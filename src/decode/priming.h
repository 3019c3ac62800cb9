// SPDX-License-Identifier: GPL-3.0-or-later
// How far in front of a range a fresh decode has to start so that the range's samples equal those
// of a decode of the whole file.
//
// A frame f decodes to its true samples when the decoder has frame f-1 whole: the last granule of
// f-1 overlaps f's first granule, and the synthesis filter's 512-sample history at f's start lies
// in f-1's last granule. Frame f-1 in turn needs its main data, which starts main_data_begin bytes
// (up to 511) before its own main-data area, inside the areas of the frames before it. Those
// frames are only fed for their bytes; what they decode to is thrown away. libmpg123 counts no
// byte of the first frame it is fed into its reservoir (a frame that reaches back further than
// the reservoir holds decodes as silence), so the lending frames must all follow that first one.
//
// One more condition comes from libmpg123's synthesis: it keeps its history in a ring of 16 slots
// of 32 samples and adds a sample's taps in ring order with vector instructions, so the last bit
// of a sample can depend on where in the ring the decode started (mono files show it). A frame of
// 1152 samples moves the ring by 36 slots (4 frames bring it back), one of 576 by 18 (8 frames).
// A decode therefore starts a whole number of such periods after the first audio frame, where a
// decode of the whole file starts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "decode/byte_reader.h"
#include "format/frame_record.h"

namespace tarnwick {

// Frames after which libmpg123's synthesis ring is where it was: 4 for 1152-sample frames, 8 for
// 576-sample ones.
int32_t SynthesisPeriodFrames(int32_t samplesPerFrame);

// The record a fresh decode of records `first`.. starts feeding at, `firstAudio` at the earliest
// (1 when record 0 is the seek-header frame, else 0). The priming frames' headers and side
// information are read through `reader`; empty when a read fails. A frame whose layout cannot be
// read is taken to borrow the most any frame can (511 bytes) and to lend the least.
std::optional<int32_t> PrimingStart(const ByteReader& reader, std::span<const frametype> frames, int32_t first,
                                    int32_t firstAudio, int32_t samplesPerFrame);

}  // namespace tarnwick
