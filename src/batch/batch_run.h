// SPDX-License-Identifier: GPL-3.0-or-later
// The batch: every loaded file analysed, trimmed with the shown settings and written in turn;
// nothing is asked per file, errors become texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/user_port.h"
#include "engine/analysis_context.h"
#include "engine/scan_buffer.h"
#include "output/batch_writer.h"
#include "output/exact_report.h"
#include "output/target_names.h"
#include "output/trim_writer.h"
#include "output/write_plan.h"
#include "session/trim_session.h"

namespace tarnwick {

// What to do with a file to which nothing would happen.
namespace NoChangeMode {
inline constexpr uint8_t Never = 0;         // never write it
inline constexpr uint8_t NotOverwrite = 1;  // skip it only when the batch overwrites the sources
inline constexpr uint8_t Always = 2;        // always write it
}  // namespace NoChangeMode

struct BatchSettings {
  uint8_t saveMode = BatchSaveMode::AppendOne;
  uint8_t noChangeMode = NoChangeMode::NotOverwrite;
  BatchFolders folders;
  // Per side: the checked method, whose entry of each file's detection gives the side's frames.
  std::array<Method, 2> checkedMethod{Method::Manual, Method::Manual};
  // Per side, with Manual: seconds turned into frames with each file's own frame duration.
  std::array<std::optional<double>, 2> manualSeconds;
  // Manual entries given as a count of audio frames (the command line's frames:N): a source's
  // seek-header frame, which the batch's table holds as its first record, is not one of them.
  std::array<std::optional<int32_t>, 2> manualAudioFrames;
  // Per side, with the level method: its threshold in dBFS; each file decodes its own ends.
  std::array<double, 2> levelThresholdDb{kDefaultLevelThresholdDb, kDefaultLevelThresholdDb};
  TrimChoices choices;  // leave silence, removal, exact output
  uint8_t onErrorChoice = OnError::TryToContinue;
  // An existing target is replaced only after the port's "OUT exists. Replace it?" was answered
  // Yes (the CLI); otherwise the batch replaces it as the save-as mode says (the window).
  bool askBeforeReplacing = false;
};

struct [[nodiscard]] BatchResult {
  std::vector<std::string> BatchErrors;  // one text per processed file, empty when none
  std::vector<uint8_t> BatchAnalysed;    // per processed file: the analysis succeeded
  std::vector<uint8_t> BatchWritten;     // per processed file: it counts as saved
  std::vector<std::string> Saved;        // targets actually written, in order
  std::vector<ExactReport> Exact;        // per processed file: what its exact output came to
  int64_t ProcessedCount = 0;
  int64_t SavedCount = 0;
  bool StoppedDuringAnalysis = false;  // the label then reads "batch processing (STOPPED)"
  bool Cancelled = false;
  bool Closing = false;  // the program is closing: no end-of-run steps
};

// Called after each file's analysis with the number of files done and the total.
using BatchProgress = std::function<void(size_t done, size_t total)>;

// What became of one processed file.
enum class BatchFileStatus : uint8_t {
  Saved,       // its output took the target's name
  Unchanged,   // nothing would change it, and the --unchanged choice did not write it
  TargetKept,  // its target exists and was kept, not replaced
  Failed,      // its analysis or its write failed
};

// One processed file as the batch ends it, for a caller that reports every file as it goes.
struct BatchFileReport {
  size_t index = 0;  // in the batch's files
  BatchFileStatus status = BatchFileStatus::Failed;
  bool analysed = false;
  std::string target;     // the output's name; empty when nothing was to be written
  std::string errorText;  // as BatchErrors holds it
  TrimPlan plan;          // the frames cut and added; zero when the analysis failed
  FrameTiming timing;     // with `analysed`: the frame duration the plan's seconds are in
  int64_t bytesWritten = 0;
  ExactReport exact;
};

// Called once a file is ended (its output renamed and counted), in the files' order.
using BatchFileEnded = std::function<void(const BatchFileReport&)>;

// One file's turn up to the moment its output would take the target's name.
struct BatchFileTurn {
  bool cancelled = false;              // stopped at a yield point
  bool closing = false;                // the program is closing
  bool stoppedDuringAnalysis = false;  // with `cancelled`: before the analysis had ended
  bool analysed = false;
  bool write = false;  // the file is to be written (a prepared output, or a refusal's text)
  std::string target;
  std::string errorText;  // the analysis's note for the file
  WriteReport report;     // with `analysed`: the frames cut and added, the frame duration
  PreparedBatchFile prepared;
};

// Analyses `file` with `session` and, when it is to be written, writes its output under a
// temporary name. `analysed` runs once the analysis has ended without a stop.
BatchFileTurn PrepareBatchTurn(const std::string& file, const BatchSettings& settings, TrimSession& session,
                               AnalysisContext& analysis, WriterContext& writer, const std::function<void()>& analysed);

// Ends a turn: its output takes the target's name and `result` gets the file's flags and text.
// False when the batch stops with this file (a stop or the program closing); otherwise `ended`
// (when set) is told what became of the file.
bool FinishBatchTurn(BatchFileTurn& turn, UserPort& port, BatchResult& result, const BatchFileEnded& ended = {});

// The question before every target goes into one folder (modes 3, 4, 5) while folders were
// loaded; true to go on.
[[nodiscard]] bool ConfirmOneFolderTargets(UserPort& port, uint8_t saveMode, int32_t folderCount,
                                           int32_t subfolderCount);

// True when the batch can cut or add no audio frame in any file, whatever the files hold: each end
// is Manual with a trim of 0 frames at every sample rate (seconds, a frame count, or `session`'s
// Manual entry where neither is given), and the leave-silence choice adds no frame to an end with
// nothing trimmed. Removing found blocks changes a file but not its audio and does not count here;
// nor does the exact output, which changes nothing of a file with no frame cut or added.
bool BatchChangesNoAudio(const BatchSettings& settings, const TrimRules& rules);

// The question before a batch that changes no audio (BatchChangesNoAudio), with No as the
// default; true to go on (also when there is nothing to ask).
[[nodiscard]] bool ConfirmBatchWithoutTrim(UserPort& port, const BatchSettings& settings, const TrimRules& rules);

// Every file goes through `session`: its Manual entries hold the hand-set frames; the method
// entries and the trim are rebuilt for every file.
BatchResult RunBatch(const std::vector<std::string>& files, const BatchSettings& settings, TrimSession& session,
                     UserPort& port, ScanBuffer& buffer, const BatchProgress& progress,
                     const BatchFileEnded& ended = {});

// "N files loaded, M files saved." or, when they differ, with the processed count.
std::string BatchClosingText(size_t loadedCount, int64_t processedCount, int64_t savedCount);

// Asks "There were errors during the process.\r\nShow details?" when a processed file was not
// saved; true when the user wants the list.
[[nodiscard]] bool AskShowBatchErrors(UserPort& port, const BatchResult& result);

}  // namespace tarnwick
