// SPDX-License-Identifier: GPL-3.0-or-later
// How far in front of a range a fresh decode has to start so that the range's samples equal those
// of a decode of the whole file.
//
// A frame f decodes to its true samples when the decoder has the two granules in front of it
// whole: the last one overlaps f's first granule and holds the synthesis filter's 512-sample
// history at f's start, and its own first half is the overlap of the one before. A frame of 1152
// samples has both granules itself (frame f-1); one of 576 has one (frames f-2 and f-1). Each of
// those "whole" frames needs its main data, which starts main_data_begin bytes (up to 511) in
// front of its own main-data area, inside the areas of the frames before it: the lending frames.
//
// The lending frames are fed for their bytes only, with their granules silenced (main_data.h):
// decoded as they are, a lender whose own main data lies further back than the decode goes reads
// garbage, on which libmpg123 may give up without running the synthesis for that granule. That
// would shift the synthesis ring described below, which changes the last bit of later samples. Nor does
// libmpg123 lend the first frame it is fed to the next one, so the lenders follow that first frame.
//
// libmpg123's synthesis keeps its history in a ring of 16 slots of 32 samples and adds a sample's
// taps in ring order with vector instructions, so the last bit of a sample depends on where in the
// ring the decode started (mono and low-rate files show it). A frame of 1152 samples moves the ring
// by 36 slots (4 frames bring it back), one of 576 by 18 (8 frames). A decode therefore starts a
// whole number of such periods after the first audio frame, where a decode of the whole file
// starts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/byte_source.h"
#include "format/frame_record.h"

namespace tarnwick {

// Frames after which libmpg123's synthesis ring is where it was: 4 for 1152-sample frames, 8 for
// 576-sample ones.
int32_t SynthesisPeriodFrames(int32_t samplesPerFrame);

// Where a fresh decode of records `first`.. starts feeding (`start`, `firstAudio` at the earliest:
// 1 when record 0 is the seek-header frame, else 0) and from which record on it feeds frames as
// they are (`whole`); records start..whole-1 are fed silenced. The priming frames' headers and side
// information are read through `source`; empty when a read fails (`failure`, when given, says why). A frame whose
// layout cannot be read is taken to borrow the most any frame can (511 bytes) and to lend nothing. `needed`: the first
// record any decode of `first` needs at all (the frame that opens the stream in front of the lenders, or `whole` when
// nothing is borrowed): a file cut in front of it decodes `first` to its true samples up to the last bit, which the
// ring's position sets.
struct Priming {
  int32_t start = 0;
  int32_t whole = 0;
  int32_t needed = 0;
};
std::optional<Priming> PrimingFor(const ByteSource& source, std::span<const frametype> frames, int32_t first,
                                  int32_t firstAudio, int32_t samplesPerFrame, Outcome* failure = nullptr);

}  // namespace tarnwick
