// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/trim_session.h"

#include "common/file_identity.h"

namespace tarnwick {

Outcome TrimSession::Load(const std::string& path, AnalysisMode mode, AnalysisContext& context) {
  path_ = path;
  ++loadNumber_;
  // The music CRC of an exact output needs every byte of the audio: summed as the analysis reads
  // it, instead of read again during the write.
  sourceCrc_.reset();
  if (choices_.exact) sourceCrc_ = std::make_shared<ScannedBytesCrc>(path);
  ScanObserver* const callerObserver = context.observer;
  if (sourceCrc_) context.observer = sourceCrc_.get();
  Outcome outcome = AnalyzeFile(path, mode, context, analysis_);
  context.observer = callerObserver;
  if (!outcome.Ok()) {
    sourceCrc_.reset();
    return outcome;
  }
  if (sourceCrc_) sourceCrc_->KeepSource(analysis_.Source);
  const bool single = mode == AnalysisMode::SingleFile;
  const std::array<bool, 2> keepManual = {AutoUsed(Side::Begin) == Method::Manual, AutoUsed(Side::End) == Method::Manual};
  if (Outcome detected = DetectSilence(KeptOrOpened(analysis_.Source, path), analysis_.Frames, single, keepManual, silence_); !detected.Ok()) {
    // The source could not be read for the detection.
    analysis_.AnalysisOk = false;
    analysis_.Source.reset();
    analysis_.Warning.clear();
    analysis_.BatchNote.clear();
    return detected;
  }
  return outcome;
}

TrimPlan TrimSession::Plan() const {
  return ComputeTrimPlan(trim_.TrimFrames, choices_.leaveFrames, choices_.leaveMethod);
}

RemovalChoice TrimSession::Removal() const {
  RemovalChoice removal = choices_.removal;
  const SourceLayout& layout = analysis_.Layout;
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
  return !analysis_.SourceIdentity || IdentityOfPath(path_) == analysis_.SourceIdentity;
}

// `exact` must outlive the write: the writer reads its frames.
WriteInput TrimSession::Input(const ExactPreparation& exact, const TrimPlan& plan) const {
  return WriteInput{path_, &analysis_, plan, Removal(), exact.output ? &*exact.output : nullptr, sourceCrc_.get()};
}

Outcome TrimSession::Write(WriteMode mode, const std::string& target, WriterContext& context, ReplacePolicy policy,
                           WrittenFile* written) const {
  const ExactPreparation exact = PrepareExact();
  const Outcome outcome = WriteTrimmedFile(mode, target, Input(exact), context, policy, written);
  if (outcome.Ok() && written != nullptr) written->exact = exact.report;
  return outcome;
}

Outcome TrimSession::WriteFrames(FrameRange range, const std::string& target, WriterContext& context,
                                 WrittenFile* written) const {
  TrimPlan plan;
  plan.CutFrames = {range.first, analysis_.Frames.Count - range.end};
  const ExactPreparation exact = PrepareExact(plan);
  const Outcome outcome = WriteTrimmedFile(WriteMode::Preview, target, Input(exact, plan), context,
                                           ReplacePolicy::Replace, written);
  if (outcome.Ok() && written != nullptr) written->exact = exact.report;
  return outcome;
}

Outcome TrimSession::WriteBatchFile(const std::string& target, WriterContext& context, ReplacePolicy policy,
                                    WrittenFile* written) const {
  PreparedBatchFile prepared = PrepareBatchFile(target, context, policy);
  return CommitBatchFile(prepared, context.port, written);
}

PreparedBatchFile TrimSession::PrepareBatchFile(const std::string& target, WriterContext& context,
                                                ReplacePolicy policy) const {
  const ExactPreparation exact = PrepareExact();
  PreparedBatchFile prepared = tarnwick::PrepareBatchFile(target, Input(exact), context, policy);
  prepared.written.exact = exact.report;
  return prepared;
}

}  // namespace tarnwick
