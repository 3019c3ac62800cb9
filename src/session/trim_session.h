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

#include "decode/ffmpeg_alignment.h"
#include "decode/level_detection.h"
#include "decode/pcm_shape.h"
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
  std::array<int32_t, 2> manualSamples{};  // into the frame behind the Manual frames (exact output)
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
  // The same for a source already open (bytes in memory, a reader); `path` is only its name.
  Outcome Load(std::shared_ptr<SourceFile> source, const std::string& path, AnalysisMode mode,
               AnalysisContext& context);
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

  // The level method on `side` with a threshold in dBFS (bounded to -90..-1): the ends of the
  // loaded file are decoded unless they were for that threshold, then the side takes the result.
  // Fails only when the source cannot be read; a file no decoder takes gives 0 frames.
  Outcome UseLevel(Side side, double thresholdDb);
  // Decodes the ends for the level method without choosing it (what the analysis and the picture
  // show). Nothing is decoded again for a side already detected with its threshold.
  Outcome DetectLevel(std::array<double, 2> thresholdDb);
  // The level method's result on `side` for the loaded file; null until it was detected.
  const LevelSide* LevelAt(Side side) const;
  // The threshold the side was detected with, or the one it will be.
  double LevelThresholdDb(Side side) const { return levelDb_[Index(side)].value_or(lastLevelDb_[Index(side)]); }
  // One threshold for both sides from now on (the window's choice): a loaded file's ends already
  // decoded are decoded again for it, and a side on the level method takes the new result.
  Outcome SetLevelThreshold(double thresholdDb);
  // The decoded stream's rate, channels and samples per frame; all 0 when no decoder takes the file
  // or nothing was detected yet.
  const PcmShape& LevelShape() const { return pcm_; }
  // The samples per frame every sample count of the level method is converted with.
  int32_t SamplesPerFrame() const { return pcm_.samplesPerFrame; }
  // The level method's sample on `side` as a player counts it: sample 0 is the first one ffmpeg
  // (or any decoder honouring the source's LAME tag) plays (decode/ffmpeg_alignment.h). At the
  // beginning the first sample of the sound, at the end its last; the limit without sound.
  int64_t LevelPlayedSample(Side side) const;
  double LevelPlayedSeconds(Side side) const;
  // The samples from that end of the frame table up to the sound: at the beginning the sound's first
  // sample, at the end the samples behind its last one. 0 until detected.
  int64_t LevelCutSamples(Side side) const;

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
  // A side that auto-uses the level method detects it with the side's last threshold; a source
  // that cannot be read then fails (both sides are set as far as they can be).
  Outcome ApplyAutoUse();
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
  // Exact output on or off: with one file loaded the trim boxes change between milliseconds and
  // seconds (TrimsToTheSample).
  void UseExactOutput(bool exact);

  // The frames (and, for the level method with exact output, the samples) each end loses. The
  // level method cuts at its sample, less the leave-silence frames, when the output is exact and no
  // silence is added at that end; otherwise it rounds outward to whole frames, keeping the frames
  // its first sound needs to decode whole (the bit reservoir and the granule overlap in front).
  TrimPlan Plan() const { return PlanFor(choices_.exact); }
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
  // The plan with exact output or without: the level method cuts to the sample only with it.
  TrimPlan PlanFor(bool exact) const;
  // When exact output was asked for but cannot be written, the plain trim's plan: a level side
  // then keeps the frames its first sound needs, as it does without exact output.
  WriteInput Input(const ExactPreparation& exact) const { return Input(exact, exact.output ? Plan() : PlanFor(false)); }
  WriteInput Input(const ExactPreparation& exact, const TrimPlan& plan) const;
  ExactPreparation PrepareExact() const { return PrepareExact(Plan()); }
  ExactPreparation PrepareExact(const TrimPlan& plan) const;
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
  // The whole frames the level method cuts at `side` when the cut rounds outward.
  int32_t LevelOutwardFrames(Side side) const;
  void SetLevelFrames();

  std::string path_;
  // With exact output chosen before the load, the file is summed beside its analysis.
  std::shared_ptr<ScannedBytesCrc> sourceCrc_;  // shared by copies of the session
  uint64_t loadNumber_ = 0;
  AnalysisState analysis_;
  SilenceResult silence_;
  TrimSettings trim_;
  std::array<int32_t, 2> manualSamples_{};
  std::array<std::string, 2> texts_;
  uint8_t autoUse_ = 0;
  bool batch_ = false;
  // The level method's result for the loaded file: the threshold each side was detected with.
  LevelResult level_;
  std::array<std::optional<double>, 2> levelDb_;
  std::array<double, 2> lastLevelDb_{kDefaultLevelThresholdDb, kDefaultLevelThresholdDb};
  PcmShape pcm_;
  FfmpegAlignment played_;
  TrimChoices choices_;
};

}  // namespace tarnwick
