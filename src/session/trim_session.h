// SPDX-License-Identifier: GPL-3.0-or-later
// One loaded file on its way from analysis to a trimmed copy: the analysis, the silence found, the
// trim chosen for each end, the plan and the write. The window and the CLI both drive it, so
// whatever trimming learns is added here once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

class TrimSession {
 public:
  // Analyses `path` and detects its silence. In single-file mode each side's Manual entry is
  // cleared first unless `keepManual` keeps it; a batch file keeps the Manual entries as they are.
  // On any failure nothing is loaded.
  AnalysisOutcome Load(const std::string& path, AnalysisMode mode, AnalysisContext& context,
                       std::array<bool, 2> keepManual = {false, false});
  // Forgets the loaded file; the trim values stay.
  void Unload() { analysis_.AnalysisOk = false; }

  bool Loaded() const { return analysis_.AnalysisOk; }
  // Counts the loads, so that what was derived from one file's frames knows when it is stale.
  uint64_t LoadNumber() const { return loadNumber_; }
  const std::string& SourcePath() const { return path_; }
  const AnalysisState& Analysis() const { return analysis_; }
  // The sample-rate index every seconds value of this file is converted with.
  uint8_t FrequencyIndex() const { return analysis_.Summary.MainFrequencyIndex; }

  SilenceResult& Silence() { return silence_; }
  const SilenceResult& Silence() const { return silence_; }
  TrimSettings& Trim() { return trim_; }
  const TrimSettings& Trim() const { return trim_; }
  TrimChoices& Choices() { return choices_; }
  const TrimChoices& Choices() const { return choices_; }

  // Each side's trim from the method chosen for it (its detection entry, or the Manual entry).
  void UseMethod(Side side, Method method);
  TrimPlan Plan() const;
  // The blocks left out of the loaded file: the choices' removal, less unknown data that is known
  // tags where removing it is only the default.
  RemovalChoice Removal() const;

  // The loaded file's Save or preview; messages go through the context's port.
  SingleWriteResult Write(WriteMode mode, const std::string& target, WriterContext& context,
                          ReplacePolicy policy = ReplacePolicy::Replace) const;
  // The loaded file as one file of a batch: errors become the result's text.
  BatchWriteResult WriteBatchFile(const std::string& target, WriterContext& context,
                                  ReplacePolicy policy = ReplacePolicy::Replace) const;
  // The same, written whole under a temporary name; CommitBatchFile gives it the target's name.
  PreparedBatchFile PrepareBatchFile(const std::string& target, WriterContext& context,
                                     ReplacePolicy policy = ReplacePolicy::Replace) const;

 private:
  WriteInput Input(const ExactPreparation& exact) const;
  ExactPreparation PrepareExact() const;

  std::string path_;
  // With exact output chosen before the load, the file is summed beside its analysis.
  std::shared_ptr<ScannedBytesCrc> sourceCrc_;  // shared by copies of the session
  uint64_t loadNumber_ = 0;
  AnalysisState analysis_;
  SilenceResult silence_;
  TrimSettings trim_;
  TrimChoices choices_;
};

}  // namespace tarnwick
