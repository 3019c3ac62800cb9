// SPDX-License-Identifier: GPL-3.0-or-later
// The level method: where the sound starts and ends, to the sample, found by decoding each end of
// the file only as far as the sound (sound_onset.h says what counts as sound).
//
// Each side decodes a chunk of frames at a time, growing, up to the side's limit (the trim limit,
// in frames from that end): from the start one decode continues chunk after chunk; from the end
// each chunk lies in front of the one before and is primed afresh. A run that begins inside the
// limit may read up to the hold time past it to settle. Digital silence at an end (frames without
// spectral data) is known to decode to zeros and is passed over without the decoder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/byte_source.h"
#include "common/outcome.h"
#include "decode/pcm_shape.h"
#include "decode/peak_envelope.h"
#include "engine/silence.h"
#include "format/frame_record.h"

namespace tarnwick {

inline constexpr double kDefaultLevelThresholdDb = -50.0;
inline constexpr double kLowestLevelThresholdDb = -90.0;
inline constexpr double kHighestLevelThresholdDb = -1.0;
inline constexpr double kDefaultLevelHoldMs = 5.0;
inline constexpr double kDefaultLevelBridgeMs = 10.0;

struct LevelSettings {
  double thresholdDb = kDefaultLevelThresholdDb;  // dBFS, taken within -90..-1
  double holdMs = kDefaultLevelHoldMs;
  double bridgeMs = kDefaultLevelBridgeMs;
};

// The threshold as a sample value (full scale 1.0), after clamping to -90..-1 dBFS.
float LevelThreshold(double thresholdDb);

struct LevelSide {
  // Raw position (frame_decoder.h): the first sample of the sound at the beginning, the last one
  // at the end. Without sound within the limit, the limit: at the beginning the first sample behind
  // the frames the side may lose, at the end the last sample in front of them.
  int64_t sample = 0;
  bool found = false;
  PeakEnvelope peaks;     // the waveform of every sample the side decoded, in file order
  int64_t framesFed = 0;  // frames this side fed to the decoder, priming included

  double Seconds(const PcmShape& shape) const {
    return shape.sampleRateHz > 0 ? static_cast<double>(sample) / shape.sampleRateHz : 0.0;
  }
};

struct LevelResult {
  std::array<LevelSide, 2> sides;  // indexed by Index(Side)
  std::vector<int32_t> damaged;    // records decoded as zeros (frame_decoder.h)
};

// `limitFrames`: the most frames one side may lose (SilenceResult::Limit). `shape`: from
// ProbePcmShape. Fails when a read does ("Disk error.") or the shape is none a decoder puts out.
Outcome DetectLevel(const ByteSource& source, std::span<const frametype> frames, const PcmShape& shape,
                    int32_t limitFrames, const LevelSettings& settings, LevelResult& result);

}  // namespace tarnwick
