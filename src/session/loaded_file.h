// SPDX-License-Identifier: GPL-3.0-or-later
// What one load of a file made, kept whole until the next load: the source, opened once, its
// analysis, the silence its frames' gains show, the source's own LAME tag, the level method's
// decode of its ends (on demand) and, with exact output chosen before the load, the sums of its
// bytes for the music CRC. Every later read of this load goes through its one source.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/byte_source.h"
#include "decode/ffmpeg_alignment.h"
#include "decode/level_detection.h"
#include "decode/pcm_shape.h"
#include "engine/analyze_file.h"
#include "engine/silence.h"
#include "format/lame_tag.h"

namespace tarnwick {

class ScannedBytesCrc;

class LoadedFile {
 public:
  // Analyses `source` (named `name` in messages) and detects its silence; with `sumMusic` the
  // bytes are summed for an exact output's music CRC as they are read. `frames` is an old table
  // whose room is reused. On any failure nothing is loaded (`loaded` is emptied).
  static Outcome Load(std::shared_ptr<const ByteSource> source, std::string name, AnalysisMode mode,
                      AnalysisContext& context, bool sumMusic, std::unique_ptr<LoadedFile>& loaded,
                      std::vector<frametype> frames = {});
  // The same for the file at `path`, opened read-only once for the whole load.
  static Outcome Open(const std::string& path, AnalysisMode mode, AnalysisContext& context, bool sumMusic,
                      std::unique_ptr<LoadedFile>& loaded, std::vector<frametype> frames = {});

  // Gives the frame table's room to the next load; this file is unusable afterwards.
  std::vector<frametype> TakeFrames() { return std::move(analysis_.Frames.Frames); }

  const ByteSource& Source() const { return *source_; }
  const std::shared_ptr<const ByteSource>& SharedSource() const { return source_; }
  const std::string& Name() const { return name_; }
  const AnalysisState& Analysis() const { return analysis_; }
  // The limit and the frames of methods 1 to 3; the Manual and level entries are not the file's.
  const SilenceResult& Detected() const { return detected_; }
  // The frame duration every seconds value of this file is converted with.
  FrameTiming Timing() const { return analysis_.Summary.Timing(); }
  // The source's own LAME tag, whatever its encoder name.
  const std::optional<LameTag>& SourceTag() const { return sourceTag_; }
  const std::shared_ptr<const ScannedBytesCrc>& MusicSums() const { return musicSums_; }
  // 1 when record 0 is the source's seek-header frame (a batch analysis keeps it), else 0.
  int32_t FirstAudioRecord() const;

  // The level method: each end decoded as far as its sound with each side's threshold (bounded to
  // -90..-1 dBFS). A side already decoded with its threshold is not decoded again. Fails only when
  // the source cannot be read; a file no decoder takes gives no sound (LevelShape() invalid).
  Outcome DetectLevel(std::array<double, 2> thresholdDb);
  // The result on `side`; null until it was detected.
  const LevelSide* LevelAt(Side side) const;
  // The threshold the side was detected with.
  std::optional<double> LevelThresholdDb(Side side) const { return levelDb_[Index(side)]; }
  // The decoded stream's rate, channels and samples per frame; invalid when no decoder takes the
  // file or nothing was detected yet.
  const PcmShape& LevelShape() const { return pcm_; }
  // The level method's sample on `side` as a player counts it: sample 0 is the first one ffmpeg
  // (or any decoder honouring the source's LAME tag) plays (decode/ffmpeg_alignment.h). At the
  // beginning the first sample of the sound, at the end its last; the limit without sound.
  int64_t LevelPlayedSample(Side side) const;
  double LevelPlayedSeconds(Side side) const;
  // The samples from that end of the frame table up to the sound: at the beginning the sound's
  // first sample, at the end the samples behind its last one. Empty until detected, or when no
  // decoder takes the file.
  std::optional<int64_t> LevelCutSamples(Side side) const;
  // The whole frames the level method cuts at `side` when the cut rounds outward: at the beginning
  // the frame holding the first sound stays, with the frames in front that it needs to decode
  // whole (its borrowed main data and the granule overlap).
  int32_t LevelOutwardFrames(Side side) const;

 private:
  LoadedFile() = default;

  std::shared_ptr<const ByteSource> source_;
  std::string name_;
  AnalysisState analysis_;
  SilenceResult detected_;
  std::optional<LameTag> sourceTag_;
  std::shared_ptr<const ScannedBytesCrc> musicSums_;
  // The level method's result: the threshold each side was detected with.
  LevelResult level_;
  std::array<std::optional<double>, 2> levelDb_;
  PcmShape pcm_;
  FfmpegAlignment played_;
};

}  // namespace tarnwick
