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

void TrimSession::SetManual(Side side, int32_t frames, std::string text) {
  const size_t s = Index(side);
  trim_.TrimFrames[s] = frames;
  trim_.SelectedMethod[s] = Method::Manual;
  silence_.At(Method::Manual, side) = frames;
  texts_[s] = std::move(text);
}

void TrimSession::TypeTrim(Side side, std::string_view text, char decimalPoint) {
  TrimBoxResult result = TrimFromText(text, Timing(), Limit(), decimalPoint);
  SetManual(side, result.frames, result.boxText ? std::move(*result.boxText) : std::string(text));
}

void TrimSession::SetManualFrames(Side side, int64_t frames) {
  const auto bounded = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, std::max(Limit(), 0)));
  SetManual(side, bounded, SecondsText(bounded));
}

void TrimSession::StepFrame(Side side, bool more) {
  const int32_t frames = StepOneFrame(trim_.TrimFrames[Index(side)], more, Limit(), Timing());
  SetManual(side, frames, SecondsText(frames));
}

void TrimSession::StepSecond(Side side, bool more, char decimalPoint) {
  TrimBoxResult result = StepOneSecond(texts_[Index(side)], more, Limit(), Timing(), decimalPoint);
  SetManual(side, result.frames, result.boxText ? std::move(*result.boxText) : SecondsText(result.frames));
}

void TrimSession::UseMethod(Side side, Method method) {
  const size_t s = Index(side);
  trim_.SelectedMethod[s] = method;
  trim_.TrimFrames[s] = silence_.At(method, side);
  texts_[s] = batch_ && method != Method::Manual ? kNoFramesYetText : SecondsText(trim_.TrimFrames[s]);
}

void TrimSession::ClickAutoUse(Side side, Method method, bool checked) {
  autoUse_ = tarnwick::ClickAutoUse(autoUse_, side, method, checked);
}

void TrimSession::CleanAutoUse() { autoUse_ = ShowAutoUse(autoUse_).autoUse; }

void TrimSession::ResetForNewFile() {
  batch_ = false;
  for (const Side side : kSides) {
    if (AutoUsed(side) == Method::Manual) continue;
    trim_.TrimFrames[Index(side)] = 0;
    texts_[Index(side)].clear();
  }
}

Outcome TrimSession::ApplyAutoUse() {
  Outcome outcome = Outcome::Success();
  if (AutoUsed(Side::Begin) == Method::Level || AutoUsed(Side::End) == Method::Level) {
    outcome = DetectLevel(lastLevelDb_);
  }
  const AppliedAutoUse applied = tarnwick::ApplyAutoUse(autoUse_, silence_);
  autoUse_ = applied.autoUse;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    trim_.SelectedMethod[s] = applied.method[s];
    trim_.TrimFrames[s] = applied.trimFrames[s];
    texts_[s] = SecondsText(trim_.TrimFrames[s]);
  }
  return outcome;
}

void TrimSession::EnterBatchMode() {
  batch_ = true;
  silence_.Limit = kBatchTrimLimit;
  CleanAutoUse();
  for (const Side side : kSides) {
    for (const Method gainMethod : kGainMethods) silence_.At(gainMethod, side) = 0;
    silence_.At(Method::Level, side) = 0;
    const Method method = AutoUsed(side).value_or(Method::Manual);
    // Only a Manual auto-use keeps the hand-set value; every other side starts from 0.
    if (AutoUsed(side) != Method::Manual) silence_.At(Method::Manual, side) = 0;
    UseMethod(side, method);
  }
}

void TrimSession::UseBatchSeconds(Side side, double seconds) {
  const int32_t frames = SecondsToFrames(seconds, Timing()).value_or(kBatchTrimLimit);
  silence_.At(Method::Manual, side) = std::clamp(frames, 0, kBatchTrimLimit);
  UseMethod(side, Method::Manual);
}

void TrimSession::UseBatchAudioFrames(Side side, int32_t frames) {
  const std::vector<frametype>& records = analysis_.Frames.Frames;
  const bool seekHeaderFirst =
      analysis_.Frames.Count > 0 && (records.front().spec & SeekHeader::KindMask) != SeekHeader::None;
  const int32_t cut = frames + (side == Side::Begin && seekHeaderFirst && frames > 0 ? 1 : 0);
  silence_.At(Method::Manual, side) = std::clamp(cut, 0, kBatchTrimLimit);
  UseMethod(side, Method::Manual);
}

void TrimSession::ClearTrim() {
  silence_.Frames.fill(0);
  trim_.TrimFrames = {0, 0};
  texts_ = {};
}

TrimState TrimSession::State() const {
  return {trim_, {silence_.At(Method::Manual, Side::Begin), silence_.At(Method::Manual, Side::End)}, texts_};
}

void TrimSession::Restore(const TrimState& state) {
  trim_ = state.trim;
  for (const Side side : kSides) silence_.At(Method::Manual, side) = state.manualFrames[Index(side)];
  texts_ = state.texts;
}

TrimSession TrimSession::CopyWithoutFile() const {
  TrimSession copy;
  copy.silence_ = silence_;
  copy.trim_ = trim_;
  copy.texts_ = texts_;
  copy.autoUse_ = autoUse_;
  copy.batch_ = batch_;
  copy.choices_ = choices_;
  return copy;
}

}  // namespace tarnwick
