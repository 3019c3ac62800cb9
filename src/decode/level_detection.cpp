// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/level_detection.h"

#include <algorithm>
#include <cmath>

#include "decode/frame_decoder.h"
#include "decode/frame_layout_read.h"
#include "decode/sound_onset.h"
#include "format/main_data.h"

namespace tarnwick {
namespace {

// Most files' ends hold well under a second of silence: the first chunk is small, and each side
// doubles it up to a size where priming a chunk from the end costs little and the frames decoded
// past the sound stay few.
constexpr int32_t kFirstChunkFrames = 4;
constexpr int32_t kLargestChunkFrames = 32;

bool DecodesToZeros(const ByteSource& source, const frametype& record) {
  const std::optional<FrameLayoutRead> read = ReadFrameLayout(source, record);
  return read && read->length > 0 && GranulesEmpty(read->Bytes());
}

// Frames at one end, at most `limit`, whose samples are zeros without decoding them: digital
// silence, which encoders write as frames without spectral data. From the start every frame in
// front of the first that has some (the decoder begins with nothing to overlap); from the end the
// frames behind the last that has some, less those its overlap and filter history reach into (two
// granules) and one more for safety. A frame whose layout cannot be read counts as sound.
int32_t ZeroFramesAtEnd(const ByteSource& source, std::span<const frametype> frames, Side side, int32_t limit,
                        int32_t samplesPerFrame) {
  const auto total = static_cast<int32_t>(frames.size());
  const int32_t reach = side == Side::Begin ? 0 : 1152 / std::max(samplesPerFrame, 1) + 1;
  int32_t empty = 0;
  while (empty < std::min(limit + reach, total)) {
    const int32_t index = side == Side::Begin ? empty : total - 1 - empty;
    if (!DecodesToZeros(source, frames[static_cast<size_t>(index)])) break;
    ++empty;
  }
  return std::clamp(empty - reach, 0, limit);
}

int64_t MillisecondsToSamples(double ms, int32_t rateHz) {
  return std::max<int64_t>(std::llround(ms * rateHz / 1000.0), 1);
}

bool Loud(const float* sample, int32_t channels, float threshold) {
  for (int32_t c = 0; c < channels; ++c) {
    if (std::fabs(sample[c]) >= threshold) return true;
  }
  return false;
}

// One side's walk from its end of the table towards the middle.
class SideScan {
 public:
  SideScan(FrameDecoder& decoder, Side side, int32_t limitFrames, const LevelSettings& settings)
      : decoder_(decoder),
        shape_(decoder.Shape()),
        forward_(side == Side::Begin),
        total_(static_cast<int32_t>(decoder.FrameCount())),
        limitFrames_(limitFrames),
        limitSteps_(int64_t{limitFrames} * shape_.samplesPerFrame),
        threshold_(LevelThreshold(settings.thresholdDb)),
        onset_(MillisecondsToSamples(settings.holdMs, shape_.sampleRateHz),
               MillisecondsToSamples(settings.bridgeMs, shape_.sampleRateHz)) {}

  // `zeroFrames`: frames at this side's end known to decode to zeros (ZeroFramesAtEnd); they are
  // scanned as such without the decoder.
  Outcome Run(LevelSide& side, std::vector<int32_t>& damaged, int32_t zeroFrames) {
    const int64_t fedBefore = decoder_.FramesFed();
    std::vector<PeakEnvelope> chunks;
    DecodedFrames chunk;
    int32_t done = zeroFrames;  // frames scanned from this side's end
    if (zeroFrames > 0) {
      onset_.AddQuiet(int64_t{zeroFrames} * shape_.samplesPerFrame);
      chunks.push_back(ZeroPeaks(forward_ ? 0 : total_ - zeroFrames, zeroFrames));
    }
    int32_t chunkFrames = kFirstChunkFrames;
    bool stop = false;
    while (!stop && done < total_ && (done < limitFrames_ || RunOpenInsideLimit())) {
      // Inside the limit a growing chunk; past it one frame at a time while a run settles.
      const int32_t want = done < limitFrames_ ? std::min(chunkFrames, limitFrames_ - done) : 1;
      const int32_t count = std::min(want, total_ - done);
      const int32_t first = forward_ ? done : total_ - done - count;
      const Outcome outcome = decoder_.Decode(first, count, chunk);
      if (!outcome.Ok()) return outcome;
      damaged.insert(damaged.end(), chunk.damaged.begin(), chunk.damaged.end());
      chunks.push_back(MeasurePeaks(chunk, shape_));
      stop = Scan(chunk);
      done += count;
      chunkFrames = std::min(chunkFrames * 2, kLargestChunkFrames);
    }
    if (!forward_) std::reverse(chunks.begin(), chunks.end());
    for (const PeakEnvelope& envelope : chunks) AppendPeaks(side.peaks, envelope);
    side.framesFed = decoder_.FramesFed() - fedBefore;
    side.found = found_;
    const int64_t step = found_ ? onset_.Onset() : limitSteps_;
    const int64_t totalSamples = int64_t{total_} * shape_.samplesPerFrame;
    side.sample = forward_ ? step : totalSamples - 1 - step;
    return Outcome::Success();
  }

 private:
  // Feeds the chunk's samples in scan order; true when the side is settled.
  bool Scan(const DecodedFrames& chunk) {
    const int32_t channels = shape_.channels;
    const auto samples = static_cast<int64_t>(chunk.samples.size()) / channels;
    for (int64_t k = 0; k < samples; ++k) {
      if (onset_.Steps() >= limitSteps_ && !RunOpenInsideLimit()) return true;
      const int64_t index = forward_ ? k : samples - 1 - k;
      if (onset_.Add(Loud(chunk.samples.data() + index * channels, channels, threshold_))) {
        found_ = onset_.Onset() < limitSteps_;
        return true;
      }
    }
    return false;
  }

  PeakEnvelope ZeroPeaks(int32_t first, int32_t count) const {
    PeakEnvelope envelope;
    envelope.firstSample = int64_t{first} * shape_.samplesPerFrame;
    const auto buckets = static_cast<size_t>(int64_t{count} * shape_.samplesPerFrame / envelope.bucketSamples);
    envelope.low.assign(buckets, 0.0f);
    envelope.high.assign(buckets, 0.0f);
    return envelope;
  }

  bool RunOpenInsideLimit() const {
    return onset_.Onset() >= 0 && onset_.Onset() < limitSteps_ && onset_.StepsToSettle() > onset_.Steps();
  }

  FrameDecoder& decoder_;
  PcmShape shape_;
  bool forward_;
  int32_t total_;
  int32_t limitFrames_;
  int64_t limitSteps_;
  float threshold_;
  SoundOnset onset_;
  bool found_ = false;
};

}  // namespace

float LevelThreshold(double thresholdDb) {
  const double db = std::clamp(thresholdDb, kLowestLevelThresholdDb, kHighestLevelThresholdDb);
  return static_cast<float>(std::pow(10.0, db / 20.0));
}

Outcome DetectLevel(const ByteSource& source, std::span<const frametype> frames, const PcmShape& shape,
                    int32_t limitFrames, const LevelSettings& settings, LevelResult& result) {
  result = LevelResult{};
  if (!shape.Valid()) return Outcome::Failure(kUndecodableText);
  const auto total = static_cast<int32_t>(frames.size());
  const int32_t limit = std::clamp(limitFrames, 0, total);
  FrameDecoder decoder(source, frames, shape);
  for (const Side side : kSides) {
    SideScan scan(decoder, side, limit, settings);
    const int32_t zeros = ZeroFramesAtEnd(source, frames, side, limit, shape.samplesPerFrame);
    const Outcome outcome = scan.Run(result.sides[Index(side)], result.damaged, zeros);
    if (!outcome.Ok()) return outcome;
  }
  return Outcome::Success();
}

}  // namespace tarnwick
