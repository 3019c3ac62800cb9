// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/trim_session.h"

#include <algorithm>
#include <utility>

namespace tarnwick {
namespace {

// What the rules need to know of a loaded file.
TrimBasis BasisOf(const LoadedFile& file) {
  TrimBasis basis;
  basis.loaded = true;
  basis.timing = file.Timing();
  basis.seekHeaderFirst = file.FirstAudioRecord() == 1;
  basis.unknownHeaderTags = file.Analysis().Layout.UnknownHeaderTags;
  basis.unknownFooterTags = file.Analysis().Layout.UnknownFooterTags;
  return basis;
}

}  // namespace

Outcome TrimSession::Load(const std::string& path, AnalysisMode mode, AnalysisContext& context) {
  ++loadNumber_;
  std::vector<frametype> frames = file_ ? file_->TakeFrames() : std::vector<frametype>{};
  Unload();
  return LoadInto(LoadedFile::Open(path, mode, context, rules_.Choices().exact, file_, std::move(frames)), mode);
}

Outcome TrimSession::Load(std::shared_ptr<const ByteSource> source, std::string name, AnalysisMode mode,
                          AnalysisContext& context) {
  ++loadNumber_;
  std::vector<frametype> frames = file_ ? file_->TakeFrames() : std::vector<frametype>{};
  Unload();
  return LoadInto(LoadedFile::Load(std::move(source), std::move(name), mode, context, rules_.Choices().exact, file_,
                                   std::move(frames)),
                  mode);
}

Outcome TrimSession::LoadInto(const Outcome& loaded, AnalysisMode mode) {
  if (!loaded.Ok()) return loaded;
  mode_ = mode;
  rules_.TakeFile(BasisOf(*file_), file_->Detected(), mode == AnalysisMode::SingleFile);
  return loaded;
}

void TrimSession::Unload() {
  file_.reset();
  rules_.DropFile();
}

const AnalysisState& TrimSession::Analysis() const {
  static const AnalysisState kNothingLoaded;
  return file_ ? file_->Analysis() : kNothingLoaded;
}

void TrimSession::PassLevelToRules() {
  rules_.TakeLevel({file_->LevelCutSamples(Side::Begin), file_->LevelCutSamples(Side::End)},
                   {file_->LevelOutwardFrames(Side::Begin), file_->LevelOutwardFrames(Side::End)});
}

Outcome TrimSession::DetectLevel(std::array<double, 2> thresholdDb) {
  for (double& db : thresholdDb) db = std::clamp(db, kLowestLevelThresholdDb, kHighestLevelThresholdDb);
  if (!file_) return Outcome::Success();
  if (Outcome detected = file_->DetectLevel(thresholdDb); !detected.Ok()) return detected;
  rules_.SetLevelThresholds(thresholdDb);
  PassLevelToRules();
  return Outcome::Success();
}

double TrimSession::LevelThresholdDb(Side side) const {
  const std::optional<double> detected = file_ ? file_->LevelThresholdDb(side) : std::nullopt;
  return detected.value_or(rules_.LevelThresholds()[Index(side)]);
}

Outcome TrimSession::SetLevelThreshold(double thresholdDb) {
  rules_.SetLevelThresholds({thresholdDb, thresholdDb});
  if (!file_ || (!file_->LevelThresholdDb(Side::Begin) && !file_->LevelThresholdDb(Side::End))) {
    return Outcome::Success();
  }
  return DetectLevel(rules_.LevelThresholds());
}

Outcome TrimSession::UseLevel(Side side, double thresholdDb) {
  std::array<double, 2> wanted = rules_.LevelThresholds();
  wanted[Index(side)] = thresholdDb;
  // The other side keeps what it was detected with.
  const Side other = side == Side::Begin ? Side::End : Side::Begin;
  if (file_ && file_->LevelThresholdDb(other)) wanted[Index(other)] = *file_->LevelThresholdDb(other);
  const Outcome outcome = DetectLevel(wanted);
  rules_.UseMethod(side, Method::Level);
  return outcome;
}

Outcome TrimSession::ApplyAutoUse() {
  Outcome outcome = Outcome::Success();
  if (rules_.AutoUsed(Side::Begin) == Method::Level || rules_.AutoUsed(Side::End) == Method::Level) {
    outcome = DetectLevel(rules_.LevelThresholds());
  }
  rules_.ApplyAutoUse();
  return outcome;
}

WriteRequest TrimSession::RequestFor(const TrimPlan& trim, const TrimPlan& plainTrim, bool exact) const {
  WriteRequest request;
  request.analysis = &file_->Analysis();
  request.source = file_->SharedSource();
  request.trim = trim;
  request.plainTrim = plainTrim;
  request.removal = rules_.Removal();
  request.exact = exact;
  request.batch = mode_ == AnalysisMode::Batch;
  request.sourceTag = file_->SourceTag();
  request.scanned = file_->MusicSums();
  return request;
}

WritePlan TrimSession::PrepareWrite() const {
  // When exact output was asked for but cannot be written, the plain trim's plan: a level side
  // then keeps the frames its first sound needs, as it does without exact output.
  return tarnwick::PrepareWrite(RequestFor(rules_.Plan(), rules_.PlanFor(false), rules_.Choices().exact));
}

WritePlan TrimSession::PrepareFramesWrite(FrameRange range) const {
  TrimPlan trim;
  trim.CutFrames = {range.first, file_->Analysis().Frames.Count - range.end};
  return tarnwick::PrepareWrite(RequestFor(trim, trim, rules_.Choices().exact));
}

}  // namespace tarnwick
