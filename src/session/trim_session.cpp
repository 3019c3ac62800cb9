// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/trim_session.h"

#include <algorithm>

#include "common/file_identity.h"
#include "decode/byte_reader.h"
#include "decode/frame_decoder.h"
#include "decode/priming.h"
#include "output/exact_output.h"

namespace tarnwick {

Outcome TrimSession::Load(const std::string& path, AnalysisMode mode, AnalysisContext& context) {
  // The source is opened here once and handed to the analysis, which reads it and may keep it for
  // later reads.
  auto source = std::make_shared<SourceFile>();
  (void)source->Open(path);  // a failure is reported by the analysis, with the system's reason
  return Load(std::move(source), path, mode, context);
}

Outcome TrimSession::Load(std::shared_ptr<SourceFile> source, const std::string& path, AnalysisMode mode,
                          AnalysisContext& context) {
  path_ = path;
  // The count goes up for every attempt, including one that fails.
  ++loadNumber_;
  // The music CRC of an exact output needs every byte of the audio: summed as the analysis reads
  // it, instead of read again during the write.
  sourceCrc_.reset();
  if (choices_.exact) sourceCrc_ = std::make_shared<ScannedBytesCrc>(path);
  // The caller's observer is replaced only for the analysis and put back before either result is
  // returned.
  ScanObserver* const callerObserver = context.observer;
  if (sourceCrc_) context.observer = sourceCrc_.get();
  Outcome outcome = AnalyzeSource(std::move(source), mode, context, analysis_);
  context.observer = callerObserver;
  if (!outcome.Ok()) {
    // The sums of a failed analysis are dropped so that no later write uses them.
    sourceCrc_.reset();
    return outcome;
  }
  if (sourceCrc_) sourceCrc_->KeepSource(analysis_.Source);
  // The previous file's level results go. An empty levelDb_ makes LevelAt null on both sides until
  // DetectLevel runs.
  level_ = LevelResult{};
  levelDb_ = {};
  pcm_ = PcmShape{};
  played_ = FfmpegAlignment{};
  // The level method decodes the ends only when it is asked for (UseLevel, DetectLevel).
  for (const Side side : kSides) silence_.At(Method::Level, side) = 0;
  const bool single = mode == AnalysisMode::SingleFile;
  const std::array<bool, 2> keepManual = {AutoUsed(Side::Begin) == Method::Manual,
                                          AutoUsed(Side::End) == Method::Manual};
  // The detection reads through the source the analysis kept, or the path opened again. Sides that
  // auto-use Manual keep their Manual entry.
  if (Outcome detected =
          DetectSilence(KeptOrOpened(analysis_.Source, path), analysis_.Frames, single, keepManual, silence_);
      !detected.Ok()) {
    // The source could not be read for the detection.
    analysis_.AnalysisOk = false;
    analysis_.Source.reset();
    analysis_.Warning.clear();
    analysis_.BatchNote.clear();
    return detected;
  }
  return outcome;
}

namespace {

std::span<const frametype> Records(const FrameTable& table) {
  // Only the first Count records are used, since the vector may hold more room than records; a
  // negative Count gives an empty span.
  return std::span(table.Frames).first(std::min(table.Frames.size(), static_cast<size_t>(std::max(table.Count, 0))));
}

int32_t FirstAudio(const FrameTable& table) {
  return table.Count > 0 && (table.Frames.front().spec & SeekHeader::KindMask) != SeekHeader::None ? 1 : 0;
}

}  // namespace

Outcome TrimSession::DetectLevel(std::array<double, 2> thresholdDb) {
  for (double& db : thresholdDb) db = std::clamp(db, kLowestLevelThresholdDb, kHighestLevelThresholdDb);
  if (!Loaded()) return Outcome::Success();
  const std::span<const frametype> records = Records(analysis_.Frames);
  const std::shared_ptr<const SourceFile> file = KeptOrOpened(analysis_.Source, path_);
  // Only a source that cannot be opened fails the level method.
  if (!file->IsOpen()) return Outcome::Failure("Disk error.", file->LastError());
  const SourceFileReader reader(*file);
  // The PCM shape and the player alignment are worked out once per load, since Load clears both.
  // The alignment uses the source's LAME tag when there is one.
  if (!pcm_.Valid()) {
    pcm_ = ProbePcmShape(reader, records).value_or(PcmShape{});
    const std::optional<LameTag> tag = ReadSourceLameTag(path_, analysis_);
    played_ = AlignWithFfmpeg(FirstAudio(analysis_.Frames), pcm_.samplesPerFrame, tag ? &*tag : nullptr);
  }
  for (const Side side : kSides) {
    const size_t s = Index(side);
    // A side already decoded with this threshold is skipped. Because one detection fills both
    // sides, equal thresholds need one decode: the second pass finds its side done.
    if (levelDb_[s] == thresholdDb[s]) continue;
    // Both ends are decoded by one detection; a side with another threshold takes its own.
    LevelResult result;
    LevelSettings settings;
    settings.thresholdDb = thresholdDb[s];
    if (pcm_.Valid()) {
      Outcome outcome = tarnwick::DetectLevel(reader, records, pcm_, silence_.Limit, settings, result);
      if (!outcome.Ok()) {
        // No decoder takes the file. The shape is cleared and the empty result is still recorded,
        // so the sides count as detected without sound, and later passes decode nothing.
        if (outcome.text == kUndecodableText) {
          pcm_ = PcmShape{};
        } else {
          return outcome;
        }
      }
    }
    for (const Side other : kSides) {
      const size_t o = Index(other);
      // Thresholds {-60, -50} with nothing detected give two decodes: the first sets Begin only,
      // the second End only.
      if (o != s && thresholdDb[o] != thresholdDb[s]) continue;
      level_.sides[o] = result.sides[o];
      levelDb_[o] = thresholdDb[o];
    }
    level_.damaged = result.damaged;
  }
  lastLevelDb_ = thresholdDb;
  SetLevelFrames();
  return Outcome::Success();
}

const LevelSide* TrimSession::LevelAt(Side side) const {
  return Loaded() && levelDb_[Index(side)] ? &level_.sides[Index(side)] : nullptr;
}

int64_t TrimSession::LevelPlayedSample(Side side) const {
  const LevelSide* level = LevelAt(side);
  return level != nullptr && pcm_.Valid() ? played_.ToFfmpeg(level->sample) : 0;
}

double TrimSession::LevelPlayedSeconds(Side side) const {
  return pcm_.sampleRateHz > 0 ? static_cast<double>(LevelPlayedSample(side)) / pcm_.sampleRateHz : 0.0;
}

// At the end the cut is the samples behind the last sound sample. For example, 100 frames × 1152 =
// 115200, and a last sound sample of 115000 gives 199.
int64_t TrimSession::LevelCutSamples(Side side) const {
  const LevelSide* level = LevelAt(side);
  const int32_t perFrame = SamplesPerFrame();
  if (level == nullptr || perFrame <= 0) return 0;
  if (side == Side::Begin) return std::max<int64_t>(level->sample, 0);
  const int64_t total = int64_t{analysis_.Frames.Count} * perFrame;
  return std::clamp<int64_t>(total - 1 - level->sample, 0, total);
}

int32_t TrimSession::LevelOutwardFrames(Side side) const {
  const LevelSide* level = LevelAt(side);
  const int32_t perFrame = SamplesPerFrame();
  if (level == nullptr || perFrame <= 0) return 0;
  const auto frames = static_cast<int32_t>(LevelCutSamples(side) / perFrame);
  // The end, and a beginning without sound, cut the plain rounded-down frames.
  if (side == Side::End || !level->found) return frames;
  // The frame that holds the first sound decodes whole only behind the frames it takes its
  // overlap and borrowed main data from, and the one that opens the stream in front of them.
  const std::shared_ptr<const SourceFile> file = KeptOrOpened(analysis_.Source, path_);
  if (!file->IsOpen()) return 0;
  const SourceFileReader reader(*file);
  const std::optional<Priming> priming =
      PrimingFor(reader, Records(analysis_.Frames), frames, FirstAudio(analysis_.Frames), perFrame);
  // Without priming, or with a source that cannot be opened, nothing is cut at the beginning.
  return priming ? priming->needed : 0;
}

void TrimSession::SetLevelFrames() {
  for (const Side side : kSides) {
    // LevelOutwardFrames may open the source for the beginning. Bounded frames then become the
    // level method's entry.
    silence_.At(Method::Level, side) = std::clamp(LevelOutwardFrames(side), 0, std::max(silence_.Limit, 0));
    if (trim_.SelectedMethod[Index(side)] == Method::Level) UseMethod(side, Method::Level);
  }
}

Outcome TrimSession::SetLevelThreshold(double thresholdDb) {
  const double db = std::clamp(thresholdDb, kLowestLevelThresholdDb, kHighestLevelThresholdDb);
  lastLevelDb_ = {db, db};
  // Without a side already detected, a new threshold is only remembered and nothing is decoded.
  if (!Loaded() || (!levelDb_[0] && !levelDb_[1])) return Outcome::Success();
  return DetectLevel(lastLevelDb_);
}

Outcome TrimSession::UseLevel(Side side, double thresholdDb) {
  std::array<double, 2> wanted = lastLevelDb_;
  wanted[Index(side)] = thresholdDb;
  // The other side keeps what it was detected with.
  const size_t other = 1 - Index(side);
  // A side never detected takes the last threshold. It is decoded too, so a first UseLevel detects
  // both ends.
  if (levelDb_[other]) wanted[other] = *levelDb_[other];
  const Outcome outcome = DetectLevel(wanted);
  // The side moves to the level method even when the detection failed.
  UseMethod(side, Method::Level);
  return outcome;
}

TrimPlan TrimSession::PlanFor(bool exact) const {
  std::array<int32_t, 2> frames = trim_.TrimFrames;
  const int32_t perFrame = Timing().SamplesPerFrame();
  std::array<std::optional<int64_t>, 2> samples;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    // Without exact output: the level method's whole frames of the outward rounding, a Manual
    // trim's whole frames.
    samples[s] = SampleCut(side, exact);
    if (samples[s])
      frames[s] = static_cast<int32_t>(std::min<int64_t>(*samples[s] / perFrame, std::max(silence_.Limit, 0)));
  }
  TrimPlan plan = ComputeTrimPlan(frames, choices_.leaveFrames, choices_.leaveMethod);
  for (const Side side : kSides) {
    const size_t s = Index(side);
    // Samples can be hidden only at the outer edge of the output: not behind silence added there.
    if (!samples[s] || plan.AddFrames[s] > 0) continue;
    const int64_t kept =
        LeaveMethodOf(choices_.leaveMethod) == LeaveMethod::Replace ? 0 : int64_t{choices_.leaveFrames[s]} * perFrame;
    const int64_t bounded = std::min<int64_t>(*samples[s], int64_t{std::max(silence_.Limit, 0)} * perFrame);
    // The leave-silence samples come off the cut: 3556 less 1152 gives 2 frames and 100 samples.
    const int64_t cut = std::max<int64_t>(bounded - kept, 0);
    plan.CutFrames[s] = static_cast<int32_t>(cut / perFrame);
    plan.CutSamples[s] = static_cast<int32_t>(cut % perFrame);
  }
  return plan;
}

RemovalChoice TrimSession::Removal() const {
  RemovalChoice removal = choices_.removal;
  const SourceLayout& layout = analysis_.Layout;
  // The known tags are read from this file's analysed layout.
  if (choices_.removalByDefault.UnknownHeader && layout.UnknownHeaderTags != 0) {
    removal[SourceBlock::UnknownHeader] = false;
  }
  if (choices_.removalByDefault.UnknownFooter && layout.UnknownFooterTags != 0) {
    removal[SourceBlock::UnknownFooter] = false;
  }
  return removal;
}

ExactPreparation TrimSession::PrepareExact(const TrimPlan& plan) const {
  // A source changed since its analysis is refused by the writer; nothing to prepare from it.
  if (!choices_.exact || !SourceUnchanged()) return {};
  return PrepareExactOutput(path_, analysis_, plan);
}

bool TrimSession::SourceUnchanged() const {
  // A source without a recorded identity counts as unchanged.
  return !analysis_.SourceIdentity || IdentityOfPath(path_) == analysis_.SourceIdentity;
}

// `exact` must outlive the write: the writer reads its frames.
WriteInput TrimSession::Input(const ExactPreparation& exact, const TrimPlan& plan) const {
  // The input points into analysis_ and `exact`, and passes the music sums when this load made
  // them.
  return WriteInput{path_, &analysis_, plan, Removal(), exact.output ? &*exact.output : nullptr, sourceCrc_.get()};
}

Outcome TrimSession::Write(WriteMode mode, const std::string& target, WriterContext& context, ReplacePolicy policy,
                           WrittenFile* written) const {
  const ExactPreparation exact = PrepareExact();
  const Outcome outcome = WriteTrimmedFile(mode, target, Input(exact), context, policy, written);
  // The exact report reaches `written` only after a successful write.
  if (outcome.Ok() && written != nullptr) written->exact = exact.report;
  return outcome;
}

Outcome TrimSession::WriteFrames(FrameRange range, const std::string& target, WriterContext& context,
                                 WrittenFile* written) const {
  TrimPlan plan;
  // For example, with Count 100 and range [10, 40), the plan cuts 10 frames in front and 60
  // behind, with no leave-silence and no samples.
  plan.CutFrames = {range.first, analysis_.Frames.Count - range.end};
  const ExactPreparation exact = PrepareExact(plan);
  const Outcome outcome =
      WriteTrimmedFile(WriteMode::Preview, target, Input(exact, plan), context, ReplacePolicy::Replace, written);
  if (outcome.Ok() && written != nullptr) written->exact = exact.report;
  return outcome;
}

Outcome TrimSession::WriteBatchFile(const std::string& target, WriterContext& context, ReplacePolicy policy,
                                    WrittenFile* written) const {
  // The write is prepared first and then committed through the context's port.
  PreparedBatchFile prepared = PrepareBatchFile(target, context, policy);
  return CommitBatchFile(prepared, context.port, written);
}

PreparedBatchFile TrimSession::PrepareBatchFile(const std::string& target, WriterContext& context,
                                                ReplacePolicy policy) const {
  const ExactPreparation exact = PrepareExact();
  PreparedBatchFile prepared = tarnwick::PrepareBatchFile(target, Input(exact), context, policy);
  // The exact report travels with the prepared file, so the commit can hand it on.
  prepared.written.exact = exact.report;
  return prepared;
}

}  // namespace tarnwick
