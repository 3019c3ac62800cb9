// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/peak_envelope.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Frames decoded at a time by DecodePeaks: a few megabytes of samples at most.
constexpr int32_t kPeakChunkFrames = 256;

// Rounds toward minus infinity, where C++ division truncates toward zero: FloorDiv(-1, 64) is -1,
// not 0, so a sample just in front of the envelope maps to bucket -1 and is clamped away rather
// than counted in bucket 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

// Samples are interleaved, so a bucket spans bucketSamples * channels floats and its extremes are
// taken over all channels together; e.g. 1152 stereo samples with 64-sample buckets give 18
// buckets of 128 floats each.
PeakEnvelope MeasurePeaks(const DecodedFrames& frames, const PcmShape& shape, int32_t bucketSamples) {
  PeakEnvelope envelope;
  envelope.bucketSamples = std::max(bucketSamples, 1);
  envelope.firstSample = frames.FirstSample(shape);
  // Clamping to 1 keeps an invalid shape from dividing by zero.
  const auto channels = static_cast<size_t>(std::max(shape.channels, 1));
  const size_t samples = frames.samples.size() / channels;
  const auto bucket = static_cast<size_t>(envelope.bucketSamples);
  // Ceiling division: 100 samples in 64-sample buckets give 2 buckets, the second measured over
  // the remaining 36.
  const size_t buckets = (samples + bucket - 1) / bucket;
  envelope.low.resize(buckets);
  envelope.high.resize(buckets);
  for (size_t b = 0; b < buckets; ++b) {
    const size_t from = b * bucket * channels;
    const size_t to = std::min(samples, (b + 1) * bucket) * channels;
    const auto [low, high] = std::minmax_element(frames.samples.begin() + static_cast<long>(from),
                                                 frames.samples.begin() + static_cast<long>(to));
    envelope.low[b] = *low;
    envelope.high[b] = *high;
  }
  return envelope;
}

bool AppendPeaks(PeakEnvelope& envelope, const PeakEnvelope& next) {
  // An empty target takes `next` whole, including its firstSample and bucket size, so the first
  // chunk appended fixes where the envelope starts.
  if (envelope.low.empty()) {
    envelope = next;
    return true;
  }
  if (next.bucketSamples != envelope.bucketSamples || next.firstSample != envelope.EndSample()) return false;
  envelope.low.insert(envelope.low.end(), next.low.begin(), next.low.end());
  envelope.high.insert(envelope.high.end(), next.high.begin(), next.high.end());
  return true;
}

Outcome DecodePeaks(FrameDecoder& decoder, int32_t first, int32_t count, PeakEnvelope& envelope,
                    std::vector<int32_t>& damaged) {
  envelope = PeakEnvelope{};
  DecodedFrames chunk;
  // A negative count makes end equal first, so nothing is decoded and the envelope stays empty.
  const int64_t end = int64_t{first} + std::max(count, 0);
  for (int64_t f = first; f < end; f += kPeakChunkFrames) {
    const auto frames = static_cast<int32_t>(std::min<int64_t>(kPeakChunkFrames, end - f));
    const Outcome outcome = decoder.Decode(static_cast<int32_t>(f), frames, chunk);
    if (!outcome.Ok()) return outcome;
    // Stopping here still returns Success with the buckets gathered so far.
    if (chunk.frameCount == 0) break;  // past the table
    damaged.insert(damaged.end(), chunk.damaged.begin(), chunk.damaged.end());
    AppendPeaks(envelope, MeasurePeaks(chunk, decoder.Shape()));
  }
  return Outcome::Success();
}

std::vector<PeakColumn> PeaksPerColumn(const PeakEnvelope& envelope, int64_t fromSample, int64_t toSample,
                                       int32_t columns) {
  std::vector<PeakColumn> result(static_cast<size_t>(std::max(columns, 0)));
  if (columns <= 0 || toSample <= fromSample || envelope.low.empty()) return result;
  const int64_t span = toSample - fromSample;
  const auto buckets = static_cast<int64_t>(envelope.low.size());
  for (int32_t c = 0; c < columns; ++c) {
    // Column c covers [a, b) by integer proportion, with b at least a + 1; e.g. 640 samples over 4
    // columns, envelope at 0, give column 0 the range [0, 160), buckets 0 to 2.
    const int64_t a = fromSample + span * c / columns;
    const int64_t b = std::max(fromSample + span * (c + 1) / columns, a + 1);
    const int64_t k0 = std::max<int64_t>(FloorDiv(a - envelope.firstSample, envelope.bucketSamples), 0);
    const int64_t k1 = std::min(FloorDiv(b - 1 - envelope.firstSample, envelope.bucketSamples) + 1, buckets);
    // A column wholly outside the envelope keeps decoded false and zero extremes.
    if (k0 >= k1) continue;
    PeakColumn& column = result[static_cast<size_t>(c)];
    column.decoded = true;
    column.low = *std::min_element(envelope.low.begin() + k0, envelope.low.begin() + k1);
    column.high = *std::max_element(envelope.high.begin() + k0, envelope.high.begin() + k1);
  }
  return result;
}

}  // namespace tarnwick
