// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/ffmpeg_alignment.h"

namespace tarnwick {
FfmpegAlignment AlignWithFfmpeg(int32_t firstAudio, int32_t samplesPerFrame, const LameTag* tag) {
  FfmpegAlignment alignment;
  alignment.rawOffset = int64_t{firstAudio} * samplesPerFrame;
  // A tag ffmpeg honours adds the encoder and decoder delays: firstAudio 1, 1152 samples per frame
  // and delay 576 give 1152 + 576 + 529 = 2257.
  if (tag != nullptr && tag->GaplessForFfmpeg()) alignment.rawOffset += tag->delay + kDecoderDelaySamples;
  return alignment;
}

}  // namespace tarnwick
