// SPDX-License-Identifier: GPL-3.0-or-later
// One loaded file on its way from analysis to a trimmed copy: the analysis, the silence found, the
// trim chosen for each end, the plan and the write. The window and the CLI both drive it, so
// whatever trimming learns is added here once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/analyze_file.h"
#include "engine/silence.h"
#include "output/batch_writer.h"
#include "output/music_crc.h"
#include "output/single_file_writer.h"
#include "output/trim_plan.h"
#include "output/trim_writer.h"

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

// What the user chose for the two ends, apart from the leave-silence and removal choices: each
// side's trim, the method it came from, the Manual entry and the trim box's text. Undo keeps these.
struct TrimState {
  TrimSettings trim;
  std::array<int32_t, 2> manualFrames{};
  std::array<std::string, 2> texts;
  friend bool operator==(const TrimState&, const TrimState&) = default;
};

// The trim state changes only through the trimming rules below; the window redraws its controls
// from it, the CLI and the batch apply the same rules.
class TrimSession {
 public:
  // Analyses `path` and detects its silence. In single-file mode each side's Manual entry is
  // cleared first unless the side auto-uses Manual; a batch file keeps the Manual entries as they
  // are. On any failure nothing is loaded.
  Outcome Load(const std::string& path, AnalysisMode mode, AnalysisContext& context);
  // Forgets the loaded file; the trim values stay.
  // Forgets the loaded file; its source is closed.
  void Unload() {
    analysis_.AnalysisOk = false;
    analysis_.Source.reset();
  }

  bool Loaded() const { return analysis_.AnalysisOk; }
  // Counts the loads, so that what was derived from one file's frames knows when it is stale.
  uint64_t LoadNumber() const { return loadNumber_; }
  const std::string& SourcePath() const { return path_; }
  const AnalysisState& Analysis() const { return analysis_; }
  // False when the loaded file was replaced, edited or resized since its analysis: it has to be
  // analysed again before anything is written from it.
  bool SourceUnchanged() const;
  // The frame duration every seconds value of this file is converted with.
  FrameTiming Timing() const { return analysis_.Summary.Timing(); }

  // The trimming rules (trim_session_rules.cpp). Every rule that sets a side's frames keeps them
  // within Limit() and leaves TrimText(side) showing them, as the trim box is to show them.

  // Typing `text` into the side's trim box: Manual with the text's seconds in frames. An
  // unreadable text gives 0 frames and stays as typed; a value beyond the limit is bounded and
  // the text rewritten. `decimalPoint` is the user's own, tried after ".".
  void TypeTrim(Side side, std::string_view text, char decimalPoint);
  // Manual with `frames`, bounded by the limit (a click on the picture, a frame count typed).
  void SetManualFrames(Side side, int64_t frames);
  // One frame more or less; Manual.
  void StepFrame(Side side, bool more);
  // About one second more or less, from the side's text; Manual.
  void StepSecond(Side side, bool more, char decimalPoint);
  // The side takes the method's entry. In batch mode a detection method has no frames yet: the
  // text is "n/a".
  void UseMethod(Side side, Method method);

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
  // After one file was analysed: each side takes its auto-use method (none: Manual with 0 frames).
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
  // No file: every entry and both trims 0, both texts empty. The analysis stays.
  void ClearTrim();

  // The trim state, to be put back as it was (undo). Restore applies no rule and no bound.
  TrimState State() const;
  void Restore(const TrimState& state);

  const TrimSettings& Trim() const { return trim_; }
  const SilenceResult& Silence() const { return silence_; }
  const std::string& TrimText(Side side) const { return texts_[Index(side)]; }
  bool BatchMode() const { return batch_; }
  // The most frames one side may trim: the loaded file's limit, or in batch mode the batch's.
  int32_t Limit() const { return batch_ ? kBatchTrimLimit : silence_.Limit; }

  // The same trim state and choices without the loaded file: each file of a batch loads into it.
  TrimSession CopyWithoutFile() const;

  const TrimChoices& Choices() const { return choices_; }
  // What applies to the whole output; set before a load, since exact output sums the audio as
  // the analysis reads it.
  void SetChoices(const TrimChoices& choices) { choices_ = choices; }
  void UseExactOutput(bool exact) { choices_.exact = exact; }

  TrimPlan Plan() const;
  // The blocks left out of the loaded file: the choices' removal, less unknown data that is known
  // tags where removing it is only the default.
  RemovalChoice Removal() const;

  // The loaded file's Save or preview; messages go through the context's port. On success
  // `written` (if given) describes the output, its exact report included.
  Outcome Write(WriteMode mode, const std::string& target, WriterContext& context,
                ReplacePolicy policy = ReplacePolicy::Replace, WrittenFile* written = nullptr) const;
  // Records [range.first, range.end) of the loaded file as a file of their own, with nothing cut
  // inside them and no silence added: exact when exact output is chosen (the samples those frames
  // stand for), whole frames otherwise. Written as a preview is, through the same writer.
  Outcome WriteFrames(FrameRange range, const std::string& target, WriterContext& context,
                      WrittenFile* written = nullptr) const;
  // The loaded file as one file of a batch: no message but the unknown-origin warning; a
  // failure's text is the batch's (BatchErrorText).
  Outcome WriteBatchFile(const std::string& target, WriterContext& context,
                         ReplacePolicy policy = ReplacePolicy::Replace, WrittenFile* written = nullptr) const;
  // The same, written whole under a temporary name; CommitBatchFile gives it the target's name.
  PreparedBatchFile PrepareBatchFile(const std::string& target, WriterContext& context,
                                     ReplacePolicy policy = ReplacePolicy::Replace) const;

 private:
  WriteInput Input(const ExactPreparation& exact) const { return Input(exact, Plan()); }
  WriteInput Input(const ExactPreparation& exact, const TrimPlan& plan) const;
  ExactPreparation PrepareExact() const { return PrepareExact(Plan()); }
  ExactPreparation PrepareExact(const TrimPlan& plan) const;
  // The side on Manual with `frames` and `text`.
  void SetManual(Side side, int32_t frames, std::string text);
  std::string SecondsText(int32_t frames) const;

  std::string path_;
  // With exact output chosen before the load, the file is summed beside its analysis.
  std::shared_ptr<ScannedBytesCrc> sourceCrc_;  // shared by copies of the session
  uint64_t loadNumber_ = 0;
  AnalysisState analysis_;
  SilenceResult silence_;
  TrimSettings trim_;
  std::array<std::string, 2> texts_;
  uint8_t autoUse_ = 0;
  bool batch_ = false;
  TrimChoices choices_;
};

}  // namespace tarnwick
