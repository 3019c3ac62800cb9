// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/trim_rules.h"

#include <algorithm>

namespace tarnwick {
namespace {

// The text of a detection method's side while several files are loaded: each file finds its own.
constexpr const char* kNoFramesYetText = "n/a";

}  // namespace

std::string TrimRules::SecondsText(int32_t frames) const { return FramesToSecondsText(frames, Timing()); }

// With trims to the sample, the box shows TrimSamples in milliseconds, so a Manual cut inside a
// frame or the level method's sample shows exactly. Otherwise it shows only the side's whole
// frames, in seconds.
std::string TrimRules::SideText(Side side) const {
  if (TrimsToTheSample()) return SamplesToMillisecondsText(TrimSamples(side), Timing());
  return SecondsText(trim_.TrimFrames[Index(side)]);
}

// A frame length of 0 means no sample can be counted, so even exact output then keeps whole frames
// and seconds. Batch mode never trims to the sample.
bool TrimRules::TrimsToTheSample() const { return choices_.exact && !batch_ && Timing().SamplesPerFrame() > 0; }

// The cut is bounded by the limit's samples, and a negative limit counts as 0. For example, with
// 1152 samples per frame, a Manual trim of 3 frames and 100 samples gives 3556; with Limit 2 it
// becomes 2304. Without a sample cut the result is the whole frames, 3 × 1152 = 3456.
int64_t TrimRules::TrimSamples(Side side) const {
  const int64_t perFrame = Timing().SamplesPerFrame();
  const int64_t whole = int64_t{trim_.TrimFrames[Index(side)]} * perFrame;
  const std::optional<int64_t> cut = SampleCut(side, TrimsToTheSample());
  return cut ? std::min(*cut, int64_t{std::max(Limit(), 0)} * perFrame) : whole;
}

std::optional<int64_t> TrimRules::SampleCut(Side side, bool exact) const {
  const size_t s = Index(side);
  const int64_t perFrame = Timing().SamplesPerFrame();
  // An empty result also keeps callers from dividing by a frame length of 0.
  if (!exact || perFrame <= 0) return std::nullopt;
  // Each file of a batch is cut at its own level sample as well.
  if (trim_.SelectedMethod[s] == Method::Level) return basis_.levelCutSamples[s];
  // A Manual trim of whole frames gives no sample cut, so the plan takes its frames as they stand.
  if (trim_.SelectedMethod[s] == Method::Manual && manualSamples_[s] > 0 && !batch_) {
    return int64_t{trim_.TrimFrames[s]} * perFrame + manualSamples_[s];
  }
  return std::nullopt;
}

// The frames go into both the trim and the Manual entry, so a later UseMethod(Manual) returns to
// them. This step sets no bound; each caller bounds the frames first.
void TrimRules::SetManual(Side side, int32_t frames, std::string text, int32_t samples) {
  const size_t s = Index(side);
  trim_.TrimFrames[s] = frames;
  trim_.SelectedMethod[s] = Method::Manual;
  offered_.At(Method::Manual, side) = frames;
  manualSamples_[s] = samples;
  texts_[s] = std::move(text);
}

void TrimRules::TypeTrim(Side side, std::string_view text, char decimalPoint) {
  if (TrimsToTheSample()) return TypeTrimMilliseconds(side, text, decimalPoint);
  TypeSeconds(side, text, decimalPoint);
}

void TrimRules::TypeSeconds(Side side, std::string_view text, char decimalPoint) {
  TrimBoxResult result = TrimFromText(text, Timing(), Limit(), decimalPoint);
  // A box text from TrimFromText (a bounded or rewritten value) replaces what was typed.
  SetManual(side, result.frames, result.boxText ? std::move(*result.boxText) : std::string(text));
}

// As seconds are typed: an unreadable text gives 0 and stays as typed; a value beyond the limit is
// bounded and the text rewritten.
void TrimRules::TypeTrimMilliseconds(Side side, std::string_view text, char decimalPoint) {
  const std::optional<int64_t> samples = MillisecondsTextToSamples(text, Timing(), decimalPoint);
  if (!samples) return SetManual(side, 0, std::string(text));
  const int64_t perFrame = Timing().SamplesPerFrame();
  const int64_t limit = int64_t{std::max(Limit(), 0)} * perFrame;
  // SetManualSamples bounds the value and rewrites the text from the trim.
  if (*samples > limit) return SetManualSamples(side, limit);
  // For example, 3556 samples at 1152 per frame give 3 frames and 100 samples into the next one;
  // the typed text stays.
  SetManual(side, static_cast<int32_t>(*samples / perFrame), std::string(text),
            static_cast<int32_t>(*samples % perFrame));
}

void TrimRules::SetManualFrames(Side side, int64_t frames) {
  const auto bounded = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, std::max(Limit(), 0)));
  // The text is written after SetManual because SideText reads the new trim, in milliseconds or
  // seconds as the box shows.
  SetManual(side, bounded, {});
  texts_[Index(side)] = SideText(side);
}

void TrimRules::SetManualSamples(Side side, int64_t samples) {
  const int64_t perFrame = Timing().SamplesPerFrame();
  // Without trims to the sample the samples are truncated to whole frames: 3556 gives 3 frames.
  if (!TrimsToTheSample()) return SetManualFrames(side, perFrame > 0 ? samples / perFrame : 0);
  const int64_t bounded = std::clamp<int64_t>(samples, 0, int64_t{std::max(Limit(), 0)} * perFrame);
  SetManual(side, static_cast<int32_t>(bounded / perFrame), {}, static_cast<int32_t>(bounded % perFrame));
  texts_[Index(side)] = SideText(side);
}

// The step starts from the trim in samples, so a level trim that is stepped becomes Manual at its
// own sample plus or minus the step.
void TrimRules::StepSamples(Side side, int64_t samples) { SetManualSamples(side, TrimSamples(side) + samples); }

void TrimRules::StepFrame(Side side, bool more) {
  // One frame's samples keep the offset inside the frame: 3556 + 1152 = 4708, which is 4 frames
  // and 100 samples.
  if (TrimsToTheSample()) return StepSamples(side, more ? Timing().SamplesPerFrame() : -Timing().SamplesPerFrame());
  const int32_t frames = StepOneFrame(trim_.TrimFrames[Index(side)], more, Limit(), Timing());
  SetManual(side, frames, SecondsText(frames));
}

void TrimRules::StepSecond(Side side, bool more, char decimalPoint) {
  // A second is the sample rate's count of samples. Without trims to the sample the step works
  // from the box's text, not the frames.
  if (TrimsToTheSample()) return StepSamples(side, more ? Timing().SampleRateHz() : -Timing().SampleRateHz());
  TrimBoxResult result = StepOneSecond(texts_[Index(side)], more, Limit(), Timing(), decimalPoint);
  SetManual(side, result.frames, result.boxText ? std::move(*result.boxText) : SecondsText(result.frames));
}

void TrimRules::UseMethod(Side side, Method method) {
  const size_t s = Index(side);
  trim_.SelectedMethod[s] = method;
  trim_.TrimFrames[s] = offered_.At(method, side);
  // manualSamples_ is left as it is, so going back to Manual brings back a cut inside a frame.
  texts_[s] = batch_ && method != Method::Manual ? kNoFramesYetText : SideText(side);
}

void TrimRules::UseExactOutput(bool exact) {
  if (choices_.exact == exact) return;
  choices_.exact = exact;
  // Only the texts change; the frames stay. In batch mode the box shows seconds either way.
  if (!basis_.loaded || batch_) return;
  for (const Side side : kSides) texts_[Index(side)] = SideText(side);
}

void TrimRules::ClickAutoUse(Side side, Method method, bool checked) {
  autoUse_ = tarnwick::ClickAutoUse(autoUse_, side, method, checked);
}

void TrimRules::CleanAutoUse() { autoUse_ = ShowAutoUse(autoUse_).autoUse; }

void TrimRules::ResetForNewFile() {
  batch_ = false;
  manualSamples_ = {};  // a Manual entry kept for the next file is whole frames
  for (const Side side : kSides) {
    // A side that auto-uses Manual keeps its frames and its text for the next file.
    if (AutoUsed(side) == Method::Manual) continue;
    trim_.TrimFrames[Index(side)] = 0;
    texts_[Index(side)].clear();
  }
}

void TrimRules::ApplyAutoUse() {
  const AppliedAutoUse applied = tarnwick::ApplyAutoUse(autoUse_, offered_);
  autoUse_ = applied.autoUse;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    trim_.SelectedMethod[s] = applied.method[s];
    trim_.TrimFrames[s] = applied.trimFrames[s];
    // The applied result holds each side's method and frames; autoUse_ takes its cleaned byte.
    texts_[s] = SideText(side);
  }
}

void TrimRules::EnterBatchMode() {
  batch_ = true;
  offered_.Limit = kBatchTrimLimit;
  // Cleaning comes before AutoUsed is read, so an unknown nibble counts as none and that side goes
  // to Manual.
  CleanAutoUse();
  for (const Side side : kSides) {
    for (const Method gainMethod : kGainMethods) offered_.At(gainMethod, side) = 0;
    offered_.At(Method::Level, side) = 0;
    const Method method = AutoUsed(side).value_or(Method::Manual);
    // Only a Manual auto-use keeps the hand-set value; every other side starts from 0.
    if (AutoUsed(side) != Method::Manual) offered_.At(Method::Manual, side) = 0;
    UseMethod(side, method);
  }
}

void TrimRules::UseBatchSeconds(Side side, double seconds) {
  // Seconds that cannot be converted to frames give the batch limit.
  const int32_t frames = SecondsToFrames(seconds, Timing()).value_or(kBatchTrimLimit);
  offered_.At(Method::Manual, side) = std::clamp(frames, 0, kBatchTrimLimit);
  UseMethod(side, Method::Manual);
}

void TrimRules::UseBatchAudioFrames(Side side, int32_t frames) {
  // For example, 5 audio frames with a seek header first cut 6 records. A count of 0 stays 0, so
  // the seek header is never cut on its own, and the end is never shifted.
  const int32_t cut = frames + (side == Side::Begin && basis_.seekHeaderFirst && frames > 0 ? 1 : 0);
  offered_.At(Method::Manual, side) = std::clamp(cut, 0, kBatchTrimLimit);
  UseMethod(side, Method::Manual);
}

void TrimRules::ClearTrim() {
  // Every method's entry is zeroed. The limit and the selected methods stay.
  offered_.Frames.fill(0);
  trim_.TrimFrames = {0, 0};
  manualSamples_ = {};
  texts_ = {};
}

TrimState TrimRules::State() const {
  // The Manual entries come from offered_, so undo also brings back a Manual value while another
  // method is selected.
  return {trim_,
          {offered_.At(Method::Manual, Side::Begin), offered_.At(Method::Manual, Side::End)},
          manualSamples_,
          texts_};
}

void TrimRules::Restore(const TrimState& state) {
  trim_ = state.trim;
  for (const Side side : kSides) offered_.At(Method::Manual, side) = state.manualFrames[Index(side)];
  manualSamples_ = state.manualSamples;
  texts_ = state.texts;
}

void TrimRules::TakeFile(const TrimBasis& basis, const SilenceResult& detected, bool newFile) {
  basis_ = basis;
  offered_.Limit = detected.Limit;
  for (const Side side : kSides) {
    // Methods 1 to 3 take the file's detected frames; only the Manual entry may survive a new
    // file.
    for (const Method method : kGainMethods) offered_.At(method, side) = detected.At(method, side);
    // The level method decodes the ends only when it is asked for.
    offered_.At(Method::Level, side) = 0;
    if (newFile && AutoUsed(side) != Method::Manual) offered_.At(Method::Manual, side) = 0;
  }
}

void TrimRules::TakeLevel(std::array<std::optional<int64_t>, 2> cutSamples, std::array<int32_t, 2> outwardFrames) {
  basis_.levelCutSamples = cutSamples;
  for (const Side side : kSides) {
    // Each side's frames are bounded to 0..limit. A side already on the level method takes them
    // again, so its frames and text follow.
    offered_.At(Method::Level, side) = std::clamp(outwardFrames[Index(side)], 0, std::max(offered_.Limit, 0));
    if (trim_.SelectedMethod[Index(side)] == Method::Level) UseMethod(side, Method::Level);
  }
}

void TrimRules::SetLevelThresholds(std::array<double, 2> thresholdDb) {
  for (double& db : thresholdDb) db = std::clamp(db, kLowestLevelThresholdDb, kHighestLevelThresholdDb);
  // The thresholds are only stored here; nothing is decoded.
  levelDb_ = thresholdDb;
}

TrimPlan TrimRules::PlanFor(bool exact) const {
  std::array<int32_t, 2> frames = trim_.TrimFrames;
  const int32_t perFrame = Timing().SamplesPerFrame();
  std::array<std::optional<int64_t>, 2> samples;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    // Without exact output: the level method's whole frames of the outward rounding, a Manual
    // trim's whole frames.
    samples[s] = SampleCut(side, exact);
    if (samples[s]) {
      // First pass: the sample cut as whole frames, rounded down and bounded, so ComputeTrimPlan
      // sees frames it can add silence against.
      frames[s] = static_cast<int32_t>(std::min<int64_t>(*samples[s] / perFrame, std::max(offered_.Limit, 0)));
    }
  }
  TrimPlan plan = ComputeTrimPlan(frames, choices_.leaveFrames, choices_.leaveMethod);
  for (const Side side : kSides) {
    const size_t s = Index(side);
    // Samples can be hidden only at the outer edge of the output: not behind silence added there.
    if (!samples[s] || plan.AddFrames[s] > 0) continue;
    const int64_t kept =
        LeaveMethodOf(choices_.leaveMethod) == LeaveMethod::Replace ? 0 : int64_t{choices_.leaveFrames[s]} * perFrame;
    const int64_t bounded = std::min<int64_t>(*samples[s], int64_t{std::max(offered_.Limit, 0)} * perFrame);
    // With 1152 samples per frame, a cut of 3556 that leaves 1 frame (not Replace) keeps 1152 and
    // cuts 2404: 2 frames and 100 samples. With Replace it cuts 3 frames and 100 samples.
    const int64_t cut = std::max<int64_t>(bounded - kept, 0);
    plan.CutFrames[s] = static_cast<int32_t>(cut / perFrame);
    plan.CutSamples[s] = static_cast<int32_t>(cut % perFrame);
  }
  return plan;
}

RemovalChoice TrimRules::Removal() const {
  RemovalChoice removal = choices_.removal;
  // A removal that only follows the default spares the data where it holds known tags.
  if (choices_.removalByDefault.UnknownHeader && basis_.unknownHeaderTags != 0) {
    removal[SourceBlock::UnknownHeader] = false;
  }
  if (choices_.removalByDefault.UnknownFooter && basis_.unknownFooterTags != 0) {
    removal[SourceBlock::UnknownFooter] = false;
  }
  return removal;
}

bool TrimRules::Undo() {
  // The current state goes onto the redo list. The restored one is put back without any rule or
  // bound.
  const std::optional<TrimState> state = history_.Undo(State());
  if (state) Restore(*state);
  return state.has_value();
}

bool TrimRules::Redo() {
  const std::optional<TrimState> state = history_.Redo(State());
  if (state) Restore(*state);
  return state.has_value();
}

}  // namespace tarnwick
