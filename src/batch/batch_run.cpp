// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_run.h"

#include "common/message_box.h"
#include "output/replace_question.h"

namespace tarnwick {

bool ConfirmOneFolderTargets(UserPort& port, uint8_t saveMode, int32_t folderCount, int32_t subfolderCount) {
  const bool oneFolder = saveMode == BatchSaveMode::BatchDir || saveMode == BatchSaveMode::LastSaveDir ||
                         saveMode == BatchSaveMode::SameNameDir;
  // Targets only collide when names come from different folders into one folder. Loose files
  // (folderCount 0) and a single folder without subfolders pass without a question. For example, 1
  // folder with 2 subfolders asks the first question, and 3 folders ask the second.
  if (!oneFolder || folderCount < 1 || (folderCount == 1 && subfolderCount == 0)) return true;
  std::string text;
  if (folderCount == 1) {
    text = "Subfolders exist in the loaded folder.";
  } else {
    text = "Multiple folders are loaded.";
    if (subfolderCount > 0) text += "\r\nSome contain subfolders too.";
  }
  text +=
      "\r\nAny same name files will be overwritten.\r\nTo avoid this, use a different method of saving,\r\n"
      "such as \"append (a suffix) to filenames\".\r\n\nAre you sure you want to proceed?";
  return ShowMessageBox(port, text, MessageStyle::WarningQuestion, "Warning") == MessageAnswer::Yes;
}

bool BatchChangesNoAudio(const BatchSettings& settings, const TrimRules& rules) {
  for (const Side side : kSides) {
    const size_t s = Index(side);
    if (settings.checkedMethod[s] != Method::Manual) return false;  // each file's own detection
    // A frame count comes before seconds here, in the same order ApplyBatchTrim applies them, so a
    // side that has both is judged by its frames.
    if (const std::optional<int32_t>& frames = settings.manualAudioFrames[s]) {
      if (*frames != 0) return false;
    } else if (const std::optional<double>& seconds = settings.manualSeconds[s]) {
      // Each file turns the seconds into frames of its own duration (UseBatchSeconds).
      for (const MpegVersion version : {MpegVersion::Mpeg1, MpegVersion::Mpeg2, MpegVersion::Mpeg25}) {
        // Three versions times rate indexes 0 to 2 gives nine frame timings. The side counts as
        // untrimmed only when the typed seconds give 0 frames at every one of them, because the
        // files' timings are unknown before they are loaded.
        for (uint8_t rateIndex = 0; rateIndex < 3; ++rateIndex) {
          if (SecondsToFrames(*seconds, FrameTiming{version, rateIndex}) != 0) return false;
        }
      }
    } else if (rules.State().manualFrames[s] != 0) {
      return false;
    }
  }
  // Nothing trimmed at either end: only the leave-silence choice could still add frames.
  return !ComputeTrimPlan({0, 0}, settings.choices.leaveFrames, settings.choices.leaveMethod).ChangesFrames();
}

bool ConfirmBatchWithoutTrim(UserPort& port, const BatchSettings& settings, const TrimRules& rules) {
  if (!BatchChangesNoAudio(settings, rules)) return true;
  return ShowMessageBox(port, "Nothing will be trimmed: both ends are set to 0 s. Save anyway?",
                        MessageStyle::DiscouragedQuestion, "prompt") == MessageAnswer::Yes;
}

namespace {

// Each side's trim for this file: its own detection, or the values typed for the whole batch.
Outcome ApplyBatchTrim(const BatchSettings& settings, TrimSession& session) {
  TrimRules& rules = session.Rules();
  for (const Side side : kSides) {
    const Method method = settings.checkedMethod[Index(side)];
    // A failed level read returns at once, so the other side is not applied either.
    // PrepareBatchTurn then treats the file as not analysed.
    if (method == Method::Level) {
      // A source that cannot be read for the level method is not written.
      if (Outcome level = session.UseLevel(side, settings.levelThresholdDb[Index(side)]); !level.Ok()) return level;
      continue;
    }
    const std::optional<double>& seconds = settings.manualSeconds[Index(side)];
    const std::optional<int32_t>& audioFrames = settings.manualAudioFrames[Index(side)];
    // Typed values apply only with Manual. Any other checked method ignores them and takes its own
    // detection.
    if (method == Method::Manual && audioFrames) {
      rules.UseBatchAudioFrames(side, *audioFrames);
    } else if (method == Method::Manual && seconds) {
      rules.UseBatchSeconds(side, *seconds);
    } else {
      rules.UseMethod(side, method);
    }
  }
  return Outcome::Success();
}

}  // namespace

BatchFileTurn PrepareBatchTurn(const std::string& file, const BatchSettings& settings, TrimSession& session,
                               AnalysisContext& analysis, WriterContext& writer,
                               const std::function<void()>& analysed) {
  BatchFileTurn turn;
  UserPort& port = analysis.port;
  const Outcome outcome = session.Load(file, AnalysisMode::Batch, analysis);
  // A stop or a close during the load outranks the load's outcome. A stop is checked first, so a
  // cancel is reported even while closing.
  if (port.Flags().CancelRequested) {
    turn.cancelled = turn.stoppedDuringAnalysis = true;
    return turn;
  }
  if (port.Flags().Closing) {
    turn.closing = true;
    return turn;
  }
  // Progress is reported for every file that was not stopped, including one whose load failed.
  if (analysed) analysed();
  turn.analysed = outcome.Ok();
  turn.errorText = BatchNoteOf(outcome, session.Analysis());
  if (!turn.analysed) return turn;
  // A failed trim is reported the same way as a failed analysis, with the trim's note replacing
  // the load's note.
  if (const Outcome trimmed = ApplyBatchTrim(settings, session); !trimmed.Ok()) {
    turn.analysed = false;
    turn.errorText = BatchNoteOf(trimmed, session.Analysis());
    return turn;
  }

  const WritePlan plan = session.PrepareWrite();
  turn.report = plan.report;
  // A failed plan is still "written", so that its refusal reaches CommitBatchFile and becomes the
  // file's text. For example, with NotOverwrite an unchanged file is skipped when saving in
  // Overwrite mode but written in AppendOne mode.
  turn.write = !plan.outcome.Ok() || plan.changesSource || settings.noChangeMode == NoChangeMode::Always ||
               (settings.noChangeMode == NoChangeMode::NotOverwrite && settings.saveMode != BatchSaveMode::Overwrite);
  if (!turn.write) return turn;
  turn.target = BatchTarget(settings.saveMode, file, settings.folders);
  const std::optional<ReplacePolicy> policy =
      settings.askBeforeReplacing ? AskBeforeReplacing(port, turn.target) : ReplacePolicy::Replace;
  // The user declined to replace the target. A TargetExists failure makes FinishBatchTurn report
  // the target as kept.
  if (!policy) {
    turn.prepared.outcome = Outcome::Failure(FailureKind::TargetExists, kTargetExistsText);
    return turn;
  }
  turn.prepared = PrepareBatchFile(plan, file, turn.target, writer, *policy);
  turn.cancelled = turn.prepared.outcome.ending == Ending::Cancelled;
  turn.closing = turn.prepared.outcome.ending == Ending::Closing;
  return turn;
}

bool FinishBatchTurn(BatchFileTurn& turn, UserPort& port, BatchResult& result, const BatchFileEnded& ended) {
  // A stopped turn pushes nothing into the per-file vectors, so they describe only the files
  // before it.
  if (turn.cancelled) {
    result.Cancelled = true;
    result.StoppedDuringAnalysis = turn.stoppedDuringAnalysis;
    return false;
  }
  if (turn.closing) {
    result.Closing = true;
    return false;
  }
  std::string errorText = turn.errorText;
  bool counted = false;
  ExactReport exact;
  BatchFileReport report;
  report.status = turn.analysed ? BatchFileStatus::Unchanged : BatchFileStatus::Failed;
  if (turn.analysed) {
    bool succeeded = true;
    if (turn.write) {
      const Outcome outcome = CommitBatchFile(turn.prepared, port);
      succeeded = outcome.Ok();
      // The commit's text replaces the analysis note, even when the commit succeeds.
      errorText = BatchErrorText(outcome);
      if (succeeded) {
        exact = turn.report.exact;
        result.Saved.push_back(turn.target);
        report.bytesWritten = turn.report.bytes;
      }
      report.status = succeeded                                   ? BatchFileStatus::Saved
                      : outcome.Failed(FailureKind::TargetExists) ? BatchFileStatus::TargetKept
                                                                  : BatchFileStatus::Failed;
    }
    // An analysed file that was not to be written keeps succeeded true. Unchanged files therefore
    // count as saved and appear in BatchWritten and SavedCount without being listed in Saved.
    counted = succeeded;
  }
  result.BatchAnalysed.push_back(turn.analysed ? 1 : 0);
  result.BatchWritten.push_back(counted ? 1 : 0);
  if (counted) ++result.SavedCount;
  result.BatchErrors.push_back(errorText);
  result.Exact.push_back(exact);
  ++result.ProcessedCount;
  if (ended) {
    // Each processed file pushes exactly one entry, and the batch stops at the first turn that
    // returns false. So this index equals the file's position in the batch's list.
    report.index = result.BatchErrors.size() - 1;
    report.analysed = turn.analysed;
    if (turn.write) report.target = turn.target;
    report.errorText = errorText;
    report.plan = turn.report.trim;
    report.timing = turn.report.timing;
    report.exact = exact;
    ended(report);
  }
  return true;
}

BatchResult RunBatch(const std::vector<std::string>& files, const BatchSettings& settings, TrimSession& session,
                     UserPort& port, ScanBuffer& buffer, const BatchProgress& progress, const BatchFileEnded& ended) {
  BatchResult result;
  // A stop left over from an earlier action must not end this batch before its first file.
  port.Flags().CancelRequested = false;
  session.Rules().SetChoices(settings.choices);
  // One frame table and one I/O buffer serve every file.
  AnalysisContext analysis{port, buffer, ProgressCallback{}, settings.onErrorChoice};
  // The sweep is shared by all files' writes for the whole run.
  AbandonedTemporarySweep sweep;
  WriterContext writer{port, buffer, ProgressCallback{}, {}, &sweep};
  for (size_t i = 0; i < files.size(); ++i) {
    BatchFileTurn turn = PrepareBatchTurn(files[i], settings, session, analysis, writer, [&]() {
      if (progress) progress(i + 1, files.size());
    });
    if (!FinishBatchTurn(turn, port, result, ended)) {
      // While closing, the result returns at once and CancelRequested is left as it is. A stop
      // instead breaks out so the flag below is cleared.
      if (result.Closing) return result;
      break;
    }
  }
  // A finished or stopped batch leaves no stop pending for whatever runs next.
  port.Flags().CancelRequested = false;
  return result;
}

std::string BatchClosingText(size_t loadedCount, int64_t processedCount, int64_t savedCount) {
  // For example, 10 loaded, 8 processed and 8 saved gives "10 files loaded, 8 files saved.". With
  // 6 saved, the processed count is added.
  if (processedCount == savedCount) {
    return std::to_string(loadedCount) + " files loaded, " + std::to_string(savedCount) + " files saved.";
  }
  return std::to_string(loadedCount) + " files loaded, " + std::to_string(processedCount) + " files processed, " +
         std::to_string(savedCount) + " files saved.";
}

bool AskShowBatchErrors(UserPort& port, const BatchResult& result) {
  // Unchanged files count as saved, so only failed files and kept targets lead to this question.
  if (result.SavedCount >= result.ProcessedCount) return false;
  return ShowMessageBox(port, "There were errors during the process.\r\nShow details?", MessageStyle::WarningQuestion,
                        " warning") == MessageAnswer::Yes;
}

}  // namespace tarnwick
