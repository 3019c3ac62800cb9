// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/loaded_file.h"

#include <algorithm>
#include <span>

#include "decode/frame_decoder.h"
#include "decode/priming.h"
#include "engine/source_file.h"
#include "output/music_crc.h"

namespace tarnwick {
namespace {

// Count may be negative or larger than the vector, so it is clamped on both sides: Count -1 gives
// an empty span, and Count 500 over 400 stored frames gives 400.
std::span<const frametype> Records(const FrameTable& table) {
  return std::span(table.Frames).first(std::min(table.Frames.size(), static_cast<size_t>(std::max(table.Count, 0))));
}

}  // namespace

// The file is built behind a local pointer and moved into `loaded` only after the analysis
// succeeds. On failure `loaded` is reset, so the caller never holds a half-analysed file. The
// passed `frames` vector becomes the frame table's storage.
Outcome LoadedFile::Load(std::shared_ptr<const ByteSource> source, std::string name, AnalysisMode mode,
                         AnalysisContext& context, bool sumMusic, std::unique_ptr<LoadedFile>& loaded,
                         std::vector<frametype> frames) {
  std::unique_ptr<LoadedFile> file(new LoadedFile());
  file->source_ = std::move(source);
  file->name_ = std::move(name);
  file->analysis_.Frames.Frames = std::move(frames);
  // The music CRC of an exact output needs every byte of the audio: summed as the analysis reads
  // it, instead of read again during the write.
  std::shared_ptr<ScannedBytesCrc> sums;
  if (sumMusic) sums = std::make_shared<ScannedBytesCrc>();
  // While the CRC summer is in use, it replaces the caller's observer for the whole analysis. The
  // caller's observer is put back before either return, so the same context can serve the next
  // file.
  ScanObserver* const callerObserver = context.observer;
  if (sums) context.observer = sums.get();
  const Outcome outcome = AnalyzeSource(*file->source_, mode, context, file->analysis_);
  context.observer = callerObserver;
  if (!outcome.Ok()) {
    loaded.reset();
    return outcome;
  }
  file->musicSums_ = std::move(sums);
  // Silence detection and the LAME tag read both work from the frame table that the analysis just
  // filled, so they must come after it.
  DetectSilence(*file->source_, file->analysis_.Frames, file->detected_);
  file->sourceTag_ = ReadSourceLameTag(*file->source_, file->analysis_);
  loaded = std::move(file);
  return outcome;
}

Outcome LoadedFile::Open(const std::string& path, AnalysisMode mode, AnalysisContext& context, bool sumMusic,
                         std::unique_ptr<LoadedFile>& loaded, std::vector<frametype> frames) {
  std::shared_ptr<const SourceFile> source;
  if (Outcome opened = SourceFile::Open(path, source); !opened.Ok()) {
    loaded.reset();
    // A failed open in single-file mode also clears any pending cancel, so it does not carry over
    // to the next action.
    if (mode == AnalysisMode::SingleFile) context.port.Flags().CancelRequested = false;
    return opened;
  }
  return Load(std::move(source), path, mode, context, sumMusic, loaded, std::move(frames));
}

// When the first record carries a seek header kind, the audio starts at record 1 rather than
// record 0.
int32_t LoadedFile::FirstAudioRecord() const {
  const FrameTable& table = analysis_.Frames;
  return table.Count > 0 && (table.Frames.front().spec & SeekHeader::KindMask) != SeekHeader::None ? 1 : 0;
}

// Thresholds are clamped first, so the cached per-end thresholds always hold clamped values. The
// PCM shape and the played-sample alignment are probed only while no valid shape is held. An end
// whose cached threshold already equals the request is skipped. An undecodable stream clears the
// shape, so the rest of this call stores empty results. Any other failure returns at once.
Outcome LoadedFile::DetectLevel(std::array<double, 2> thresholdDb) {
  for (double& db : thresholdDb) db = std::clamp(db, kLowestLevelThresholdDb, kHighestLevelThresholdDb);
  const std::span<const frametype> records = Records(analysis_.Frames);
  if (!pcm_.Valid()) {
    pcm_ = ProbePcmShape(*source_, records).value_or(PcmShape{});
    played_ = AlignWithFfmpeg(FirstAudioRecord(), pcm_.samplesPerFrame, sourceTag_ ? &*sourceTag_ : nullptr);
  }
  for (const Side side : kSides) {
    const size_t s = Index(side);
    if (levelDb_[s] == thresholdDb[s]) continue;
    // Both ends are decoded by one detection; a side with another threshold takes its own.
    LevelResult result;
    LevelSettings settings;
    settings.thresholdDb = thresholdDb[s];
    if (pcm_.Valid()) {
      Outcome outcome = tarnwick::DetectLevel(*source_, records, pcm_, detected_.Limit, settings, result);
      if (!outcome.Ok()) {
        if (outcome.text != kUndecodableText) return outcome;
        pcm_ = PcmShape{};
      }
    }
    // One detection fills every end that shares its threshold. With {-60,-60}, the first pass
    // fills both ends and the second is skipped through the cache. With {-60,-50}, two detections
    // run, and each keeps only its own end.
    for (const Side other : kSides) {
      const size_t o = Index(other);
      if (o != s && thresholdDb[o] != thresholdDb[s]) continue;
      level_.sides[o] = result.sides[o];
      levelDb_[o] = thresholdDb[o];
    }
    // The damaged flag comes from the last detection run in this call.
    level_.damaged = result.damaged;
  }
  return Outcome::Success();
}

const LevelSide* LoadedFile::LevelAt(Side side) const {
  return levelDb_[Index(side)] ? &level_.sides[Index(side)] : nullptr;
}

// The result is 0 when there is no result for the end or no valid PCM shape. Otherwise the
// decoder's sample is mapped through the alignment made when the shape was probed.
int64_t LoadedFile::LevelPlayedSample(Side side) const {
  const LevelSide* level = LevelAt(side);
  return level != nullptr && pcm_.Valid() ? played_.ToFfmpeg(level->sample) : 0;
}

double LoadedFile::LevelPlayedSeconds(Side side) const {
  return pcm_.sampleRateHz > 0 ? static_cast<double>(LevelPlayedSample(side)) / pcm_.sampleRateHz : 0.0;
}

// At the begin, the cut is the first sound sample, raised to 0 if it is negative. At the end, it
// is the number of samples after the last sound: 100 frames of 1152 samples make 115200, so a
// level sample of 115000 gives 199.
std::optional<int64_t> LoadedFile::LevelCutSamples(Side side) const {
  const LevelSide* level = LevelAt(side);
  const int32_t perFrame = pcm_.samplesPerFrame;
  if (level == nullptr || perFrame <= 0) return std::nullopt;
  if (side == Side::Begin) return std::max<int64_t>(level->sample, 0);
  const int64_t total = int64_t{analysis_.Frames.Count} * perFrame;
  return std::clamp<int64_t>(total - 1 - level->sample, 0, total);
}

// The cut becomes whole frames by integer division, so 199 samples of 1152-sample frames give 0.
// The end, and a begin where no sound was found, return that count as is.
int32_t LoadedFile::LevelOutwardFrames(Side side) const {
  const std::optional<int64_t> cut = LevelCutSamples(side);
  if (!cut) return 0;
  const auto frames = static_cast<int32_t>(*cut / pcm_.samplesPerFrame);
  if (side == Side::End || !LevelAt(side)->found) return frames;
  // The frame that holds the first sound decodes whole only behind the frames it takes its
  // overlap and borrowed main data from, and the one that opens the stream in front of them.
  const std::optional<Priming> priming =
      PrimingFor(*source_, Records(analysis_.Frames), frames, FirstAudioRecord(), pcm_.samplesPerFrame);
  // When no priming can be worked out, no frames are cut at the begin.
  return priming ? priming->needed : 0;
}

}  // namespace tarnwick
