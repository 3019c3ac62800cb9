// SPDX-License-Identifier: GPL-3.0-or-later
// The trimming rules as a value: what the user chose for the two ends (each side's trim, the method
// it came from, the Manual entry and the trim box's text), the auto-use choice, what applies to the
// whole output, and the undo history. It knows of the loaded file only the few facts its rules need
// (TrimBasis and the frames each method offers), so it is tested without any file.
//
// The window's side boxes, the picture and the command line change the trim only through these
// rules; the window redraws its controls from the state they leave.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decode/level_detection.h"
#include "engine/side_and_method.h"
#include "engine/silence.h"
#include "format/layer3_format.h"
#include "output/output_layout.h"
#include "output/trim_plan.h"
#include "session/trim_history.h"

namespace tarnwick {

// Which of the unknown-data removals only follow a default (the boxes the program checks by
// itself, the command line's default list) rather than the user's choice. Such a removal spares
// the data where the analysis found it to be exactly known tags: they are the user's metadata.
struct RemovalByDefault {
  bool UnknownHeader = false;
  bool UnknownFooter = false;
};

// What applies to the whole output beyond each end's trim length.
struct TrimChoices {
  std::array<int32_t, 2> leaveFrames{};
  uint8_t leaveMethod = LeaveMethod::JustLeave;
  RemovalChoice removal;
  RemovalByDefault removalByDefault;
  bool exact = false;  // sample-exact, gapless output (output/exact_output.h)
};

// What the rules know of the loaded file.
struct TrimBasis {
  bool loaded = false;
  FrameTiming timing;             // the frame duration seconds are converted with
  bool seekHeaderFirst = false;   // record 0 is the source's seek-header frame (a batch's table)
  uint8_t unknownHeaderTags = 0;  // KnownTag bits of the unknown data (engine/known_tags.h)
  uint8_t unknownFooterTags = 0;
  // Per side, once the level method was detected there: the samples from that end up to the sound.
  std::array<std::optional<int64_t>, 2> levelCutSamples;
};

class TrimRules {
 public:
  // A file was loaded: its basis and the limit and method frames its silence detection found (the
  // level entries start at 0). With `newFile` (one file, not a batch's), each side's Manual entry
  // goes back to 0 unless the side auto-uses Manual.
  void TakeFile(const TrimBasis& basis, const SilenceResult& detected, bool newFile);
  // The file went away; the trim values stay.
  void DropFile() {
    basis_.loaded = false;
    basis_.levelCutSamples = {};
  }
  // The level method was detected on the loaded file: each side's cut in samples (empty where it
  // was not) and the whole frames of its outward rounding. A side on the level method takes them.
  void TakeLevel(std::array<std::optional<int64_t>, 2> cutSamples, std::array<int32_t, 2> outwardFrames);
  const TrimBasis& Basis() const { return basis_; }
  FrameTiming Timing() const { return basis_.timing; }

  // Every rule that sets a side's frames keeps them within Limit() and leaves TrimText(side)
  // showing them, as the trim box is to show them.

  // Typing `text` into the side's trim box: Manual with the text's seconds in frames (with trims
  // to the sample, its milliseconds in samples). An unreadable text gives 0 frames and stays as
  // typed; a value beyond the limit is bounded and the text rewritten. `decimalPoint` is the
  // user's own, tried after ".".
  void TypeTrim(Side side, std::string_view text, char decimalPoint);
  // The same with `text` always seconds, cut in whole frames (the command line's seconds).
  void TypeSeconds(Side side, std::string_view text, char decimalPoint);
  // Manual with `frames`, bounded by the limit (a click on the picture, a frame count typed).
  void SetManualFrames(Side side, int64_t frames);
  // Manual with `samples` from the side's end, bounded by the limit's samples: whole frames and
  // the samples of the next one (a click on the picture with exact output on).
  void SetManualSamples(Side side, int64_t samples);
  // With exact output one file's trims are cut to the sample: the rules above then keep and show
  // samples (the trim box in milliseconds, "1022.68"; a step of a frame or a second moves by
  // its samples), a Manual trim may end inside a frame, and the level method's trim is its sample.
  // Without exact output, or in batch mode, trims are whole frames and the box shows seconds.
  bool TrimsToTheSample() const;
  // The side's trim in samples from its end: what the trim box shows with exact output. Whole
  // frames' samples when the trim is not to the sample.
  int64_t TrimSamples(Side side) const;
  // One frame more or less; Manual.
  void StepFrame(Side side, bool more);
  // About one second more or less, from the side's text; Manual.
  void StepSecond(Side side, bool more, char decimalPoint);
  // The side takes the method's entry. In batch mode a detection method has no frames yet: the
  // text is "n/a".
  void UseMethod(Side side, Method method);

  // The level method's threshold each side detects with next (the window's one threshold, or a
  // command line's per side), bounded to -90..-1 dBFS.
  void SetLevelThresholds(std::array<double, 2> thresholdDb);
  std::array<double, 2> LevelThresholds() const { return levelDb_; }

  // The auto-use choice: the stored byte, a nibble per side. It is kept as read until a rule
  // below reads it; a nibble this program does not know counts as none and is then cleared.
  void SetAutoUse(uint8_t autoUse) { autoUse_ = autoUse; }
  uint8_t AutoUse() const { return autoUse_; }
  std::optional<Method> AutoUsed(Side side) const { return AutoUseMethod(autoUse_, side); }
  // The Auto-use box of `method` on `side` was clicked and is now `checked`: at most one per side.
  void ClickAutoUse(Side side, Method method, bool checked);
  // Clears the nibbles this program does not know (done when the boxes are first shown).
  void CleanAutoUse();

  // Before one file is analysed: each side not auto-using Manual goes back to 0 frames and an
  // empty text; batch mode ends.
  void ResetForNewFile();
  // After one file was analysed (and the level method detected where a side auto-uses it): each
  // side takes its auto-use method (none: Manual with 0 frames).
  void ApplyAutoUse();
  // Several files loaded: the batch limit, no detection frames until each file finds its own, and
  // each side on its auto-use method (Manual keeps its entry; otherwise 0 frames).
  void EnterBatchMode();
  // One file of a batch: the seconds typed for the whole batch in this file's frames, bounded by
  // the batch limit, as the side's Manual trim.
  void UseBatchSeconds(Side side, double seconds);
  // The same for a count of audio frames: at the beginning, a seek-header frame in front of the
  // audio is cut as well.
  void UseBatchAudioFrames(Side side, int32_t frames);
  // No file: every entry and both trims 0, both texts empty.
  void ClearTrim();

  const TrimSettings& Trim() const { return trim_; }
  // The frames each method offers each side: the loaded file's detection, the Manual entries.
  const SilenceResult& Silence() const { return offered_; }
  const std::string& TrimText(Side side) const { return texts_[Index(side)]; }
  bool BatchMode() const { return batch_; }
  // The most frames one side may trim: the loaded file's limit, or in batch mode the batch's.
  int32_t Limit() const { return batch_ ? kBatchTrimLimit : offered_.Limit; }

  const TrimChoices& Choices() const { return choices_; }
  // What applies to the whole output; set before a load, since exact output sums the audio as
  // the analysis reads it.
  void SetChoices(const TrimChoices& choices) { choices_ = choices; }
  // Exact output on or off: with one file loaded the trim boxes change between milliseconds and
  // seconds (TrimsToTheSample).
  void UseExactOutput(bool exact);

  // The frames (and, for the level method with exact output, the samples) each end loses. The
  // level method cuts at its sample, less the leave-silence frames, when the output is exact and no
  // silence is added at that end; otherwise it rounds outward to whole frames, keeping the frames
  // its first sound needs to decode whole (the bit reservoir and the granule overlap in front).
  TrimPlan Plan() const { return PlanFor(choices_.exact); }
  // The plan with exact output or without: the level method cuts to the sample only with it.
  TrimPlan PlanFor(bool exact) const;
  // The blocks left out: the choices' removal, less unknown data that is known tags where
  // removing it is only the default.
  RemovalChoice Removal() const;

  // The trim state, to be put back as it was (undo). Restore applies no rule and no bound.
  TrimState State() const;
  void Restore(const TrimState& state);

  // Undo and redo of the user's changes of the trims: each change is recorded with the state
  // before it (trim_history.h says what a gesture is).
  void Record(const TrimState& before, TrimGesture gesture) { history_.Changed(before, State(), gesture); }
  void EndGesture() { history_.EndGesture(State()); }
  // Puts back the state before the last change (after the last undone one); false when there is
  // none.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  void ClearHistory() { history_.Clear(); }

 private:
  // The side on Manual with `frames` (and `samples` into the next frame) and `text`.
  void SetManual(Side side, int32_t frames, std::string text, int32_t samples = 0);
  std::string SecondsText(int32_t frames) const;
  // The trim box's text for the side's trim as it stands: milliseconds or seconds.
  std::string SideText(Side side) const;
  // The side's cut in samples when it is to the sample with exact output `exact`: the level
  // method's sample or a Manual trim inside a frame.
  std::optional<int64_t> SampleCut(Side side, bool exact) const;
  // Typing, and the steps, with exact output on.
  void TypeTrimMilliseconds(Side side, std::string_view text, char decimalPoint);
  void StepSamples(Side side, int64_t samples);

  TrimBasis basis_;
  SilenceResult offered_;
  TrimSettings trim_;
  std::array<int32_t, 2> manualSamples_{};
  std::array<std::string, 2> texts_;
  uint8_t autoUse_ = 0;
  bool batch_ = false;
  std::array<double, 2> levelDb_{kDefaultLevelThresholdDb, kDefaultLevelThresholdDb};
  TrimChoices choices_;
  TrimHistory history_;
};

}  // namespace tarnwick
