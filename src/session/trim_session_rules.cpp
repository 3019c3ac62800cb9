// SPDX-License-Identifier: GPL-3.0-or-later
// The trimming rules of the session: what typing, the step buttons, the methods and the auto-use
// choice do to each side's trim, its Manual entry and its text.
#include <algorithm>

#include "session/trim_session.h"

namespace tarnwick {
namespace {

// The text of a detection method's side while several files are loaded: each file finds its own.
constexpr const char* kNoFramesYetText = "n/a";

}  // namespace

std::string TrimSession::SecondsText(int32_t frames) const { return FramesToSecondsText(frames, Timing()); }

// With trims to the sample the box shows TrimSamples in milliseconds, so a Manual or level cut
// inside a frame is shown exactly; otherwise only the whole frames are shown, in seconds.
std::string TrimSession::SideText(Side side) const {
  if (TrimsToTheSample()) return SamplesToMillisecondsText(TrimSamples(side), Timing());
  return SecondsText(trim_.TrimFrames[Index(side)]);
}

// A file whose frame size is unknown (0 samples per frame) stays on whole frames, so the sample
// paths below never divide by a zero frame size.
bool TrimSession::TrimsToTheSample() const { return choices_.exact && !batch_ && Timing().SamplesPerFrame() > 0; }

// A sample cut is capped at the limit in samples (a negative limit counts as 0); without one the
// trim is its whole frames, e.g. 3 frames at 1152 samples give 3456.
int64_t TrimSession::TrimSamples(Side side) const {
  const int64_t perFrame = Timing().SamplesPerFrame();
  const int64_t whole = int64_t{trim_.TrimFrames[Index(side)]} * perFrame;
  const std::optional<int64_t> cut = SampleCut(side, TrimsToTheSample());
  return cut ? std::min(*cut, int64_t{std::max(Limit(), 0)} * perFrame) : whole;
}

// Only exact output with a known frame size gives a sample cut, and only when the level method has
// been detected with a known decoded shape, or when a Manual trim ends inside a frame.
std::optional<int64_t> TrimSession::SampleCut(Side side, bool exact) const {
  const size_t s = Index(side);
  const int64_t perFrame = Timing().SamplesPerFrame();
  if (!exact || perFrame <= 0) return std::nullopt;
  // Each file of a batch is cut at its own level sample as well.
  if (trim_.SelectedMethod[s] == Method::Level) {
    if (LevelAt(side) == nullptr || SamplesPerFrame() <= 0) return std::nullopt;
    return LevelCutSamples(side);
  }
  // A Manual trim on a frame boundary (0 extra samples) stays whole frames; in batch mode a Manual
  // trim is always whole frames.
  if (trim_.SelectedMethod[s] == Method::Manual && manualSamples_[s] > 0 && !batch_) {
    return int64_t{trim_.TrimFrames[s]} * perFrame + manualSamples_[s];
  }
  return std::nullopt;
}

// Writes the trim and the Manual entry together, so choosing Manual again later brings back the
// same frames; nothing is bounded here, so callers bound first.
void TrimSession::SetManual(Side side, int32_t frames, std::string text, int32_t samples) {
  const size_t s = Index(side);
  trim_.TrimFrames[s] = frames;
  trim_.SelectedMethod[s] = Method::Manual;
  silence_.At(Method::Manual, side) = frames;
  manualSamples_[s] = samples;
  texts_[s] = std::move(text);
}

void TrimSession::TypeTrim(Side side, std::string_view text, char decimalPoint) {
  if (TrimsToTheSample()) return TypeTrimMilliseconds(side, text, decimalPoint);
  TypeSeconds(side, text, decimalPoint);
}

void TrimSession::TypeSeconds(Side side, std::string_view text, char decimalPoint) {
  // TrimFromText bounds the frames to the limit; it gives a box text only when the text has to be
  // rewritten, otherwise the typed text stays.
  TrimBoxResult result = TrimFromText(text, Timing(), Limit(), decimalPoint);
  SetManual(side, result.frames, result.boxText ? std::move(*result.boxText) : std::string(text));
}

// As seconds are typed: an unreadable text gives 0 and stays as typed; a value beyond the limit is
// bounded and the text rewritten.
void TrimSession::TypeTrimMilliseconds(Side side, std::string_view text, char decimalPoint) {
  const std::optional<int64_t> samples = MillisecondsTextToSamples(text, Timing(), decimalPoint);
  if (!samples) return SetManual(side, 0, std::string(text));
  const int64_t perFrame = Timing().SamplesPerFrame();
  const int64_t limit = int64_t{std::max(Limit(), 0)} * perFrame;
  // Beyond the limit the trim becomes the limit, and SetManualSamples rewrites the box text to
  // show it.
  if (*samples > limit) return SetManualSamples(side, limit);
  // Splits samples into frames and the rest, e.g. 3556 samples at 1152 per frame give 3 frames and
  // 100 samples; the typed text stays.
  SetManual(side, static_cast<int32_t>(*samples / perFrame), std::string(text),
            static_cast<int32_t>(*samples % perFrame));
}

void TrimSession::SetManualFrames(Side side, int64_t frames) {
  // The text is set after SetManual because SideText reads the trim just stored.
  const auto bounded = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, std::max(Limit(), 0)));
  SetManual(side, bounded, {});
  texts_[Index(side)] = SideText(side);
}

void TrimSession::SetManualSamples(Side side, int64_t samples) {
  const int64_t perFrame = Timing().SamplesPerFrame();
  // Without sample trims the samples fall to whole frames by integer division, or 0 frames when
  // the frame size is unknown.
  if (!TrimsToTheSample()) return SetManualFrames(side, perFrame > 0 ? samples / perFrame : 0);
  const int64_t bounded = std::clamp<int64_t>(samples, 0, int64_t{std::max(Limit(), 0)} * perFrame);
  SetManual(side, static_cast<int32_t>(bounded / perFrame), {}, static_cast<int32_t>(bounded % perFrame));
  texts_[Index(side)] = SideText(side);
}

// Steps from the trim as shown, so a level cut inside a frame moves from its sample and becomes
// Manual.
void TrimSession::StepSamples(Side side, int64_t samples) { SetManualSamples(side, TrimSamples(side) + samples); }

void TrimSession::StepFrame(Side side, bool more) {
  // A frame step moves by one frame's samples, keeping any samples into the next frame.
  if (TrimsToTheSample()) return StepSamples(side, more ? Timing().SamplesPerFrame() : -Timing().SamplesPerFrame());
  const int32_t frames = StepOneFrame(trim_.TrimFrames[Index(side)], more, Limit(), Timing());
  SetManual(side, frames, SecondsText(frames));
}

void TrimSession::StepSecond(Side side, bool more, char decimalPoint) {
  if (TrimsToTheSample()) return StepSamples(side, more ? Timing().SampleRateHz() : -Timing().SampleRateHz());
  // The second step works on the box text rather than the frames, so the seconds shown move by
  // about one second.
  TrimBoxResult result = StepOneSecond(texts_[Index(side)], more, Limit(), Timing(), decimalPoint);
  SetManual(side, result.frames, result.boxText ? std::move(*result.boxText) : SecondsText(result.frames));
}

void TrimSession::UseMethod(Side side, Method method) {
  const size_t s = Index(side);
  trim_.SelectedMethod[s] = method;
  trim_.TrimFrames[s] = silence_.At(method, side);
  // In batch mode detection entries are 0 until each file finds its own, so only Manual shows a
  // time.
  texts_[s] = batch_ && method != Method::Manual ? kNoFramesYetText : SideText(side);
}

void TrimSession::UseExactOutput(bool exact) {
  if (choices_.exact == exact) return;
  choices_.exact = exact;
  // In batch mode the texts are left as they are, keeping "n/a" for detection methods.
  if (!Loaded() || batch_) return;
  for (const Side side : kSides) texts_[Index(side)] = SideText(side);
}

void TrimSession::ClickAutoUse(Side side, Method method, bool checked) {
  // The qualified name calls the free rule of the same name, not this member.
  autoUse_ = tarnwick::ClickAutoUse(autoUse_, side, method, checked);
}

void TrimSession::CleanAutoUse() { autoUse_ = ShowAutoUse(autoUse_).autoUse; }

void TrimSession::ResetForNewFile() {
  batch_ = false;
  // Cleared on every side, even one whose Manual entry is kept, so the kept entry is whole frames.
  manualSamples_ = {};  // a Manual entry kept for the next file is whole frames
  for (const Side side : kSides) {
    if (AutoUsed(side) == Method::Manual) continue;
    trim_.TrimFrames[Index(side)] = 0;
    texts_[Index(side)].clear();
  }
}

Outcome TrimSession::ApplyAutoUse() {
  Outcome outcome = Outcome::Success();
  // Level detection runs before the sides are set; its failure is returned only after both sides
  // have taken their methods.
  if (AutoUsed(Side::Begin) == Method::Level || AutoUsed(Side::End) == Method::Level) {
    outcome = DetectLevel(lastLevelDb_);
  }
  const AppliedAutoUse applied = tarnwick::ApplyAutoUse(autoUse_, silence_);
  autoUse_ = applied.autoUse;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    trim_.SelectedMethod[s] = applied.method[s];
    trim_.TrimFrames[s] = applied.trimFrames[s];
    texts_[s] = SideText(side);
  }
  return outcome;
}

void TrimSession::EnterBatchMode() {
  batch_ = true;
  silence_.Limit = kBatchTrimLimit;
  CleanAutoUse();
  for (const Side side : kSides) {
    // Frames found in the previous file do not apply to the batch's files.
    for (const Method gainMethod : kGainMethods) silence_.At(gainMethod, side) = 0;
    silence_.At(Method::Level, side) = 0;
    const Method method = AutoUsed(side).value_or(Method::Manual);
    // Only a Manual auto-use keeps the hand-set value; every other side starts from 0.
    if (AutoUsed(side) != Method::Manual) silence_.At(Method::Manual, side) = 0;
    UseMethod(side, method);
  }
}

void TrimSession::UseBatchSeconds(Side side, double seconds) {
  // Seconds that cannot be converted to frames give the batch limit; the result is then bounded to
  // 0..the batch limit.
  const int32_t frames = SecondsToFrames(seconds, Timing()).value_or(kBatchTrimLimit);
  silence_.At(Method::Manual, side) = std::clamp(frames, 0, kBatchTrimLimit);
  UseMethod(side, Method::Manual);
}

void TrimSession::UseBatchAudioFrames(Side side, int32_t frames) {
  const std::vector<frametype>& records = analysis_.Frames.Frames;
  const bool seekHeaderFirst =
      analysis_.Frames.Count > 0 && (records.front().spec & SeekHeader::KindMask) != SeekHeader::None;
  // The seek-header frame is added only at the beginning and only when something is cut, e.g. 2
  // audio frames become 3.
  const int32_t cut = frames + (side == Side::Begin && seekHeaderFirst && frames > 0 ? 1 : 0);
  silence_.At(Method::Manual, side) = std::clamp(cut, 0, kBatchTrimLimit);
  UseMethod(side, Method::Manual);
}

void TrimSession::ClearTrim() {
  // Zeroes the entries of every method; the selected methods stay.
  silence_.Frames.fill(0);
  trim_.TrimFrames = {0, 0};
  manualSamples_ = {};
  texts_ = {};
}

TrimState TrimSession::State() const {
  // The Manual entries live in silence_, so they are taken from there.
  return {trim_,
          {silence_.At(Method::Manual, Side::Begin), silence_.At(Method::Manual, Side::End)},
          manualSamples_,
          texts_};
}

void TrimSession::Restore(const TrimState& state) {
  trim_ = state.trim;
  for (const Side side : kSides) silence_.At(Method::Manual, side) = state.manualFrames[Index(side)];
  manualSamples_ = state.manualSamples;
  texts_ = state.texts;
}

TrimSession TrimSession::CopyWithoutFile() const {
  // The copy does not take the path, the analysis, the level results or the thresholds; those
  // start fresh in the copy.
  TrimSession copy;
  copy.silence_ = silence_;
  copy.trim_ = trim_;
  copy.manualSamples_ = manualSamples_;
  copy.texts_ = texts_;
  copy.autoUse_ = autoUse_;
  copy.batch_ = batch_;
  copy.choices_ = choices_;
  return copy;
}

}  // namespace tarnwick
