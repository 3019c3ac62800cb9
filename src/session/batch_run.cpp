// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/batch_run.h"

#include <algorithm>

#include "common/message_box.h"
#include "output/batch_writer.h"
#include "output/replace_question.h"

namespace tarnwick {

// Only the three save modes that put every target in one folder can make names collide. No folder,
// or a single folder without subfolders, passes without asking. Otherwise the run goes on only if
// the user answers Yes.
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

// Files are handled in order, each one loaded and then written when needed. Every per-file vector
// gains one entry per processed file, so they stay aligned with the first ProcessedCount files. A
// cancel breaks out and keeps the earlier entries, while closing returns at once without clearing
// the cancel flag.
BatchResult RunBatch(const std::vector<std::string>& files, const BatchSettings& settings, TrimSession& session,
                     UserPort& port, ScanBuffer& buffer, const BatchProgress& progress) {
  BatchResult result;
  // The flag is cleared so that a cancel left over from an earlier action does not stop the first
  // file.
  port.Flags().CancelRequested = false;
  // The batch settings replace the session's trim choices once, and those choices then apply to
  // every file.
  session.Choices() = TrimChoices{settings.leaveFrames, settings.leaveMethod, settings.removal, settings.exact};
  // One frame table and one table of output offsets serve every file.
  AnalysisContext analysis{port, buffer, ProgressCallback{}, settings.onErrorChoice};
  WriterContext writer{port, buffer, ProgressCallback{}};

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const AnalysisOutcome outcome = session.Load(file, AnalysisMode::Batch, analysis);
    // Cancel is checked before closing, so a file that sees both stops as a cancel. The file being
    // loaded gets no entry in the result.
    if (port.Flags().CancelRequested) {
      result.StoppedDuringAnalysis = true;
      result.Cancelled = true;
      break;
    }
    if (port.Flags().Closing) {
      result.Closing = true;
      return result;
    }
    const bool analysed = outcome.ok;
    // Progress is reported after every analysis, failed ones included, as a 1-based count out of
    // the total.
    if (progress) progress(i + 1, files.size());
    std::string errorText = outcome.batchErrorText;
    bool counted = false;
    ExactReport exact;

    if (analysed) {
      SilenceResult& silence = session.Silence();
      for (int side : {kBegin, kEnd}) {
        // A manual time applies only where the end's checked method is Manual. It is converted to
        // frames at this file's frequency, a failed conversion counts as kBatchTrimLimit, and the
        // result is clamped to 0..kBatchTrimLimit.
        if (settings.manualSeconds[side] && settings.checkedMethod[side] == TrimMethod::Manual) {
          const int32_t frames = SecondsToFrames(*settings.manualSeconds[side], session.FrequencyIndex()).value_or(kBatchTrimLimit);
          silence.At(TrimMethod::Manual, side) = std::clamp(frames, 0, kBatchTrimLimit);
        }
        if (settings.checkedMethod[side] != kNoMethodChecked) session.UseMethod(side, settings.checkedMethod[side]);
      }
      const TrimPlan plan = session.Plan();
      // The file is written when frames change or a found block is removed. It is also written
      // when the no-change mode is Always, or when the mode is NotOverwrite and the save mode is
      // not Overwrite. When nothing is written, `succeeded` stays true, so the file counts as
      // saved without being added to Saved.
      const bool write = plan.ChangesFrames() || RemovesFoundBlock(session.Analysis().Layout, settings.removal) ||
                         settings.noChangeMode == NoChangeMode::Always ||
                         (settings.noChangeMode == NoChangeMode::NotOverwrite &&
                          settings.saveMode != BatchSaveMode::Overwrite);
      bool succeeded = true;
      if (write) {
        const std::string target = BatchTarget(settings.saveMode, file, settings.folders);
        // When asking yields no policy, nothing is written. The file gets the target-exists error
        // and is not counted as saved.
        const std::optional<ReplacePolicy> policy =
            settings.askBeforeReplacing ? AskBeforeReplacing(port, target) : ReplacePolicy::Replace;
        BatchWriteResult written;
        if (policy) {
          written = session.WriteBatchFile(target, writer, *policy);
        } else {
          written.BatchErrorText = kTargetExistsText;
        }
        // A cancel during the write stops the run the same way a cancel during analysis does, so
        // this file is not recorded.
        if (written.end == WriteEnd::Cancelled) {
          result.Cancelled = true;
          break;
        }
        if (written.end == WriteEnd::Closing) {
          result.Closing = true;
          return result;
        }
        succeeded = written.WriteSucceeded;
        errorText = written.BatchErrorText;
        exact = written.exact;
        if (succeeded) result.Saved.push_back(target);
      }
      counted = succeeded;
    }
    result.BatchAnalysed.push_back(analysed ? 1 : 0);
    result.BatchWritten.push_back(counted ? 1 : 0);
    if (counted) ++result.SavedCount;
    result.BatchErrors.push_back(errorText);
    result.Exact.push_back(exact);
    ++result.ProcessedCount;
  }
  // The flag is cleared again so that later actions start without a pending cancel. The closing
  // paths return before reaching this line.
  port.Flags().CancelRequested = false;
  return result;
}

// For example, 10 loaded, 10 processed and 8 saved gives "10 files loaded, 10 files processed, 8
// files saved.". When the processed and saved counts are equal, the processed part is left out.
std::string BatchClosingText(size_t loadedCount, int64_t processedCount, int64_t savedCount) {
  if (processedCount == savedCount) {
    return std::to_string(loadedCount) + " files loaded, " + std::to_string(savedCount) + " files saved.";
  }
  return std::to_string(loadedCount) + " files loaded, " + std::to_string(processedCount) + " files processed, " +
         std::to_string(savedCount) + " files saved.";
}

// The user is asked only when fewer files were saved than processed. The answer decides whether
// the error details are shown.
bool AskShowBatchErrors(UserPort& port, const BatchResult& result) {
  if (result.SavedCount >= result.ProcessedCount) return false;
  return ShowMessageBox(port, "There were errors during the process.\r\nShow details?", MessageStyle::WarningQuestion,
                        " warning") == MessageAnswer::Yes;
}

}  // namespace tarnwick
