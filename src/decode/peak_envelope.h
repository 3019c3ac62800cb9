// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform the gain picture draws: the lowest and highest sample (over all channels) of each
// bucket of decoded samples, kept instead of the samples, and gathered per picture column.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/outcome.h"
#include "decode/frame_decoder.h"
#include "decode/pcm_shape.h"

namespace tarnwick {

// 64 samples divide both frame sizes (1152 and 576), so no bucket straddles two frames and
// envelopes of neighbouring ranges join exactly; at 44.1 kHz a bucket is 1.45 ms, finer than a
// column of any picture of a few seconds.
inline constexpr int32_t kPeakBucketSamples = 64;

struct PeakEnvelope {
  int64_t firstSample = 0;  // raw position of the first bucket's first sample
  int32_t bucketSamples = kPeakBucketSamples;
  std::vector<float> low;  // per bucket; full scale 1.0
  std::vector<float> high;

  int64_t EndSample() const { return firstSample + static_cast<int64_t>(low.size()) * bucketSamples; }
};

// The envelope of decoded frames. A last bucket that the frames do not fill is measured over the
// samples there are.
PeakEnvelope MeasurePeaks(const DecodedFrames& frames, const PcmShape& shape,
                          int32_t bucketSamples = kPeakBucketSamples);

// Adds `next` behind `envelope` when it starts where `envelope` ends (or `envelope` is empty);
// false, and nothing changed, when the two do not meet or their buckets differ.
bool AppendPeaks(PeakEnvelope& envelope, const PeakEnvelope& next);

// Decodes records [first, first + count) a bounded chunk at a time and keeps only their envelope.
Outcome DecodePeaks(FrameDecoder& decoder, int32_t first, int32_t count, PeakEnvelope& envelope,
                    std::vector<int32_t>& damaged);

struct PeakColumn {
  float low = 0;
  float high = 0;
  bool decoded = false;  // false where the envelope has no bucket for the column
};

// The samples [fromSample, toSample) spread over `columns` columns: each column the extremes of
// the buckets it overlaps (the nearest bucket when a column is narrower than one).
std::vector<PeakColumn> PeaksPerColumn(const PeakEnvelope& envelope, int64_t fromSample, int64_t toSample,
                                       int32_t columns);

}  // namespace tarnwick
