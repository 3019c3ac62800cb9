// SPDX-License-Identifier: GPL-3.0-or-later
// Where ffmpeg's decode of a file lies in the raw decode (frame_decoder.h).
//
// ffmpeg never puts out the seek-header frame, and behind a LAME-style tag it honours (lame_tag.h:
// written by LAME, Lavf or Lavc) it also drops the encoder delay plus the 529 samples of the
// decoder's own synthesis delay. Without such a tag it drops nothing, so its sample 0 is the first
// sample of the first audio frame. Both decoders' samples are otherwise the same up to rounding
// (within 1e-5 of full scale on our files).
#pragma once

#include <cstdint>

#include "format/lame_tag.h"

namespace tarnwick {

struct FfmpegAlignment {
  int64_t rawOffset = 0;  // the raw position of ffmpeg's sample 0

  int64_t ToFfmpeg(int64_t rawSample) const { return rawSample - rawOffset; }
  int64_t ToRaw(int64_t ffmpegSample) const { return ffmpegSample + rawOffset; }
};

// `firstAudio`: 1 when the table keeps the seek-header frame as record 0, else 0. `tag`: the
// source's LAME-style tag, or null when it has none.
FfmpegAlignment AlignWithFfmpeg(int32_t firstAudio, int32_t samplesPerFrame, const LameTag* tag);

}  // namespace tarnwick
