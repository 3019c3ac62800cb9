// SPDX-License-Identifier: GPL-3.0-or-later
// Corrects the time and position data of an ID3v2 tag (2.2, 2.3, 2.4) for audio that a trim
// changed: chapters (CHAP, and CTOC lists of the chapters wholly cut away), the length (TLEN),
// synchronised lyrics, event timing, tempo codes and position (SYLT, ETCO, SYTC, POSS), the
// audio encryption preview (AENC); the seek tables of the old audio (MLLT, ASPI, SEEK) go.
// Every other frame stays byte for byte as it was, in the same order, in a tag of the same
// version and flags, of the same total size while the new content fits into it.
//
// A tag that cannot be read safely is kept byte for byte, with a note; so is any frame that
// cannot be read (compressed, encrypted, damaged).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tags/timing_shift.h"

namespace tarnwick {

// `tag` is the whole tag: header, body and (2.4) footer. Without a change to the audio
// (startSamples 0, and lengthSamples unknown or equal to previousLengthSamples) only TLEN can
// change, and only to a known length it does not already hold; ListingShift() changes nothing
// and only lists the timing frames.
RewrittenTag RewriteId3v2Timing(std::span<const uint8_t> tag, const TimingShift& shift);

// The timing frames of `tag` with their times, nothing changed (`changed` is false).
inline RewrittenTag ListId3v2TimingFrames(std::span<const uint8_t> tag, int32_t sampleRate, int32_t samplesPerFrame) {
  return RewriteId3v2Timing(tag, ListingShift(sampleRate, samplesPerFrame));
}

// True for the identifiers RewriteId3v2Timing may change or drop; every other frame it copies.
bool IsTimingFrameId(std::string_view frameId);

}  // namespace tarnwick
