// SPDX-License-Identifier: GPL-3.0-or-later
// One loaded file on its way from analysis to a trimmed copy: the file as the load made it
// (loaded_file.h), the trimming rules as the user set them (trim_rules.h), and the one place where
// the two meet: the level method, which decodes the file for the rules, and the write, planned
// whole from both (write_plan.h). The window, the command line and the batch all drive it, so
// whatever trimming learns is added here once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/byte_source.h"
#include "engine/analysis_context.h"
#include "output/write_plan.h"
#include "session/loaded_file.h"
#include "session/trim_rules.h"

namespace tarnwick {

class TrimSession {
 public:
  TrimSession() = default;
  // A session without a file that trims as `rules` say (each job of a parallel batch).
  explicit TrimSession(const TrimRules& rules) : rules_(rules) {}

  // Analyses the file at `path` (opened once for the whole load) and detects its silence; the
  // rules take the file (in single-file mode each side's Manual entry goes back to 0 unless the
  // side auto-uses Manual; a batch file keeps the Manual entries). What was loaded before is
  // dropped first; on any failure nothing is loaded.
  Outcome Load(const std::string& path, AnalysisMode mode, AnalysisContext& context);
  // The same for a source opened by the caller (bytes in memory, a browser's file), `name` in
  // messages.
  Outcome Load(std::shared_ptr<const ByteSource> source, std::string name, AnalysisMode mode, AnalysisContext& context);
  // Drops the loaded file; its source is closed. The trim values stay.
  void Unload();

  bool Loaded() const { return file_ != nullptr; }
  // The loaded file; null when nothing is loaded.
  const LoadedFile* File() const { return file_.get(); }
  // The loaded file's analysis; an empty one (AnalysisOk false) when nothing is loaded.
  const AnalysisState& Analysis() const;
  // Counts the loads, so that what was derived from one file's frames knows when it is stale.
  uint64_t LoadNumber() const { return loadNumber_; }
  // False when the loaded file was replaced, edited or resized since its analysis: it has to be
  // analysed again before anything is written from it.
  bool SourceUnchanged() const { return file_ == nullptr || file_->Source().Unchanged(); }

  TrimRules& Rules() { return rules_; }
  const TrimRules& Rules() const { return rules_; }

  // The level method on `side` with a threshold in dBFS (bounded to -90..-1): the ends of the
  // loaded file are decoded unless they were for that threshold, then the side takes the result.
  // Fails only when the source cannot be read; a file no decoder takes gives 0 frames.
  Outcome UseLevel(Side side, double thresholdDb);
  // Decodes the ends for the level method without choosing it (what the analysis and the picture
  // show). Nothing is decoded again for a side already detected with its threshold.
  Outcome DetectLevel(std::array<double, 2> thresholdDb);
  // One threshold for both sides from now on (the window's choice): a loaded file's ends already
  // decoded are decoded again for it, and a side on the level method takes the new result.
  Outcome SetLevelThreshold(double thresholdDb);
  // The threshold the side was detected with, or the one it will be.
  double LevelThresholdDb(Side side) const;
  // After one file was analysed: each side takes its auto-use method; a side that auto-uses the
  // level method detects it first with the side's last threshold (a source that cannot be read
  // then fails; both sides are set as far as they can be).
  Outcome ApplyAutoUse();

  // The loaded file's output as the rules say: exact or plain decided here, once (write_plan.h).
  // A file loaded as one of a batch is written by the batch's rules. plan.outcome fails when the
  // source changed since its analysis or cannot be read.
  WritePlan PrepareWrite() const;
  // Records [range.first, range.end) as a file of their own, with nothing cut inside them and no
  // silence added: exact when exact output is chosen (the samples those frames stand for), whole
  // frames otherwise (what lets the user hear a cut).
  WritePlan PrepareFramesWrite(FrameRange range) const;

 private:
  Outcome LoadInto(const Outcome& opened, AnalysisMode mode);
  // The rules take the level method's result of the loaded file.
  void PassLevelToRules();
  WriteRequest RequestFor(const TrimPlan& trim, const TrimPlan& plainTrim, bool exact) const;

  std::unique_ptr<LoadedFile> file_;
  AnalysisMode mode_ = AnalysisMode::SingleFile;  // how the loaded file was analysed
  uint64_t loadNumber_ = 0;
  TrimRules rules_;
};

}  // namespace tarnwick
