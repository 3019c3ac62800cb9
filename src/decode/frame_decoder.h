// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes ranges of a file's frames to PCM with libmpg123, each sample equal to the one a decode of
// the whole file by the same library gives, while reading only the range and its priming frames
// (priming.h).
//
// Positions are those of the raw decode: sample i of record f is at f × samplesPerFrame + i, over
// the table's records, with nothing skipped (no gapless trimming of the encoder delay and
// padding). A seek-header frame kept as record 0 is not audio: it decodes to a frame of zeros.
// ffmpeg's decode of the same file starts later; ffmpeg_alignment.h maps between the two.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/byte_source.h"
#include "common/outcome.h"
#include "decode/pcm_shape.h"
#include "format/frame_record.h"

struct mpg123_handle_struct;

namespace tarnwick {

// A shape no decoder puts out, or a decoder that could not be set up.
inline constexpr const char* kUndecodableText = "The audio cannot be decoded.";

// The output format of the stream: read from the first of the table's frames (at most a few) whose
// header the decoder takes. Empty when none does or a read fails.
std::optional<PcmShape> ProbePcmShape(const ByteSource& source, std::span<const frametype> frames);

struct DecodedFrames {
  int32_t firstFrame = 0;
  int32_t frameCount = 0;
  // Interleaved, 32-bit float at full scale 1.0: frameCount × samplesPerFrame samples per channel.
  std::vector<float> samples;
  // Records in the range the decoder refused or did not finish (a damaged or truncated frame, or a
  // frame of another rate): their samples are zeros.
  std::vector<int32_t> damaged;

  int64_t FirstSample(const PcmShape& shape) const { return int64_t{firstFrame} * shape.samplesPerFrame; }
};

class FrameDecoder {
 public:
  // `frames` (the table's valid records) and `source` must outlive the decoder.
  FrameDecoder(const ByteSource& source, std::span<const frametype> frames, PcmShape shape);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // Decodes records [first, first + count), clamped to the table, into `out`. A range that begins
  // where the previous one ended continues that decode; any other starts afresh, primed. Fails
  // with "Disk error." when a read fails (`out` then holds what was decoded before), and with
  // kUndecodableText for an invalid shape.
  Outcome Decode(int32_t first, int32_t count, DecodedFrames& out);

  const PcmShape& Shape() const { return shape_; }
  int32_t FrameCount() const { return static_cast<int32_t>(frames_.size()); }
  // Frames fed to libmpg123 so far, priming frames included.
  int64_t FramesFed() const { return framesFed_; }

 private:
  bool Restart();
  // Feeds record `index` (with its granules silenced: a lending frame, priming.h) and drains what
  // it decodes to; false when it gave no whole frame.
  bool FeedFrame(int32_t index, float* dest, bool silenced);
  bool ReadFrame(int32_t index);

  const ByteSource& source_;
  std::span<const frametype> frames_;
  PcmShape shape_;
  int32_t firstAudio_ = 0;
  mpg123_handle_struct* handle_ = nullptr;
  int32_t next_ = -1;  // the record a continued decode feeds next; -1 after a fresh start is due
  int64_t framesFed_ = 0;
  Outcome readFailure_;  // the last read that failed, if any
  std::vector<uint8_t> frameBytes_;
};

}  // namespace tarnwick
