// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_run.h"

#include "common/message_box.h"
#include "output/batch_writer.h"
#include "output/replace_question.h"

namespace tarnwick {

bool ConfirmOneFolderTargets(UserPort& port, uint8_t saveMode, int32_t folderCount, int32_t subfolderCount) {
  const bool oneFolder = saveMode == BatchSaveMode::BatchDir || saveMode == BatchSaveMode::LastSaveDir ||
                         saveMode == BatchSaveMode::SameNameDir;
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

bool BatchChangesNoAudio(const BatchSettings& settings, const TrimSession& session) {
  for (const Side side : kSides) {
    const size_t s = Index(side);
    if (settings.checkedMethod[s] != Method::Manual) return false;  // each file's own detection
    if (const std::optional<int32_t>& frames = settings.manualAudioFrames[s]) {
      if (*frames != 0) return false;
    } else if (const std::optional<double>& seconds = settings.manualSeconds[s]) {
      // Each file turns the seconds into frames of its own duration (UseBatchSeconds).
      for (const MpegVersion version : {MpegVersion::Mpeg1, MpegVersion::Mpeg2, MpegVersion::Mpeg25}) {
        for (uint8_t rateIndex = 0; rateIndex < 3; ++rateIndex) {
          if (SecondsToFrames(*seconds, FrameTiming{version, rateIndex}) != 0) return false;
        }
      }
    } else if (session.State().manualFrames[s] != 0) {
      return false;
    }
  }
  // Nothing trimmed at either end: only the leave-silence choice could still add frames.
  return !ComputeTrimPlan({0, 0}, settings.leaveFrames, settings.leaveMethod).ChangesFrames();
}

bool ConfirmBatchWithoutTrim(UserPort& port, const BatchSettings& settings, const TrimSession& session) {
  if (!BatchChangesNoAudio(settings, session)) return true;
  return ShowMessageBox(port, "Nothing will be trimmed: both ends are set to 0 s. Save anyway?",
                        MessageStyle::DiscouragedQuestion, "prompt") == MessageAnswer::Yes;
}

BatchFileTurn PrepareBatchTurn(const std::string& file, const BatchSettings& settings, TrimSession& session,
                               AnalysisContext& analysis, WriterContext& writer,
                               const std::function<void()>& analysed) {
  BatchFileTurn turn;
  UserPort& port = analysis.port;
  const Outcome outcome = session.Load(file, AnalysisMode::Batch, analysis);
  if (port.Flags().CancelRequested) {
    turn.cancelled = turn.stoppedDuringAnalysis = true;
    return turn;
  }
  if (port.Flags().Closing) {
    turn.closing = true;
    return turn;
  }
  if (analysed) analysed();
  turn.analysed = outcome.Ok();
  turn.errorText = BatchNoteOf(outcome, session.Analysis());
  if (!turn.analysed) return turn;

  for (const Side side : kSides) {
    const Method method = settings.checkedMethod[Index(side)];
    if (method == Method::Level) {
      // A source that cannot be read for the level method is not written.
      if (const Outcome level = session.UseLevel(side, settings.levelThresholdDb[Index(side)]); !level.Ok()) {
        turn.analysed = false;
        turn.errorText = BatchNoteOf(level, session.Analysis());
        return turn;
      }
      continue;
    }
    const std::optional<double>& seconds = settings.manualSeconds[Index(side)];
    const std::optional<int32_t>& audioFrames = settings.manualAudioFrames[Index(side)];
    if (method == Method::Manual && audioFrames) {
      session.UseBatchAudioFrames(side, *audioFrames);
    } else if (method == Method::Manual && seconds) {
      session.UseBatchSeconds(side, *seconds);
    } else {
      session.UseMethod(side, method);
    }
  }
  const TrimPlan plan = session.Plan();
  turn.plan = plan;
  turn.timing = session.Timing();
  turn.write = plan.ChangesFrames() || RemovesFoundBlock(session.Analysis().Layout, session.Removal()) ||
               settings.noChangeMode == NoChangeMode::Always ||
               (settings.noChangeMode == NoChangeMode::NotOverwrite && settings.saveMode != BatchSaveMode::Overwrite);
  if (!turn.write) return turn;
  turn.target = BatchTarget(settings.saveMode, file, settings.folders);
  const std::optional<ReplacePolicy> policy =
      settings.askBeforeReplacing ? AskBeforeReplacing(port, turn.target) : ReplacePolicy::Replace;
  if (!policy) {
    turn.prepared.outcome = Outcome::Failure(FailureKind::TargetExists, kTargetExistsText);
    return turn;
  }
  turn.prepared = session.PrepareBatchFile(turn.target, writer, *policy);
  if (turn.prepared.outcome.Ok()) turn.plan = turn.prepared.written.plan;  // a fallback's plain trim
  turn.cancelled = turn.prepared.outcome.ending == Ending::Cancelled;
  turn.closing = turn.prepared.outcome.ending == Ending::Closing;
  return turn;
}

bool FinishBatchTurn(BatchFileTurn& turn, UserPort& port, BatchResult& result, const BatchFileEnded& ended) {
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
      WrittenFile written;
      const Outcome outcome = CommitBatchFile(turn.prepared, port, &written);
      succeeded = outcome.Ok();
      errorText = BatchErrorText(outcome);
      exact = written.exact;
      if (succeeded) result.Saved.push_back(turn.target);
      report.status = succeeded                                   ? BatchFileStatus::Saved
                      : outcome.Failed(FailureKind::TargetExists) ? BatchFileStatus::TargetKept
                                                                  : BatchFileStatus::Failed;
      report.bytesWritten = written.bytes;
    }
    counted = succeeded;
  }
  result.BatchAnalysed.push_back(turn.analysed ? 1 : 0);
  result.BatchWritten.push_back(counted ? 1 : 0);
  if (counted) ++result.SavedCount;
  result.BatchErrors.push_back(errorText);
  result.Exact.push_back(exact);
  ++result.ProcessedCount;
  if (ended) {
    report.index = result.BatchErrors.size() - 1;
    report.analysed = turn.analysed;
    if (turn.write) report.target = turn.target;
    report.errorText = errorText;
    report.plan = turn.plan;
    report.timing = turn.timing;
    report.exact = exact;
    ended(report);
  }
  return true;
}

BatchResult RunBatch(const std::vector<std::string>& files, const BatchSettings& settings, TrimSession& session,
                     UserPort& port, ScanBuffer& buffer, const BatchProgress& progress, const BatchFileEnded& ended) {
  BatchResult result;
  port.Flags().CancelRequested = false;
  session.SetChoices(TrimChoices{settings.leaveFrames, settings.leaveMethod, settings.removal,
                                 settings.removalByDefault, settings.exact});
  // One frame table and one I/O buffer serve every file.
  AnalysisContext analysis{port, buffer, ProgressCallback{}, settings.onErrorChoice};
  AbandonedTemporarySweep sweep;
  WriterContext writer{port, buffer, ProgressCallback{}, {}, &sweep};
  for (size_t i = 0; i < files.size(); ++i) {
    BatchFileTurn turn = PrepareBatchTurn(files[i], settings, session, analysis, writer, [&]() {
      if (progress) progress(i + 1, files.size());
    });
    if (!FinishBatchTurn(turn, port, result, ended)) {
      if (result.Closing) return result;
      break;
    }
  }
  port.Flags().CancelRequested = false;
  return result;
}

std::string BatchClosingText(size_t loadedCount, int64_t processedCount, int64_t savedCount) {
  if (processedCount == savedCount) {
    return std::to_string(loadedCount) + " files loaded, " + std::to_string(savedCount) + " files saved.";
  }
  return std::to_string(loadedCount) + " files loaded, " + std::to_string(processedCount) + " files processed, " +
         std::to_string(savedCount) + " files saved.";
}

bool AskShowBatchErrors(UserPort& port, const BatchResult& result) {
  if (result.SavedCount >= result.ProcessedCount) return false;
  return ShowMessageBox(port, "There were errors during the process.\r\nShow details?", MessageStyle::WarningQuestion,
                        " warning") == MessageAnswer::Yes;
}

}  // namespace tarnwick
