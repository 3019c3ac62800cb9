// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/batch_writer.h"

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

std::string BatchErrorText(const Outcome& outcome) {
  // Only a failure yields text. Any other outcome gives an empty string.
  return outcome.Failed() ? outcome.TextWithReason() : std::string();
}

PreparedBatchFile PrepareBatchFile(const WritePlan& plan, const std::string& sourcePath, const std::string& target,
                                   WriterContext& context, ReplacePolicy policy) {
  PreparedBatchFile prepared;
  prepared.policy = policy;
  // A failed plan passes through unchanged with no output, so CommitBatchFile later returns it as
  // it is.
  if (!plan.outcome.Ok()) {
    prepared.outcome = plan.outcome;
    return prepared;
  }
  // The output stays null here too, so the commit step renames nothing.
  if (plan.nothingToWrite) {
    prepared.outcome = Outcome::Failure(FailureKind::NothingToWrite, kInvalidFrameCountForFile);
    return prepared;
  }
  WriterStyle style;
  style.batch = true;
  // The note carries only the file-name part of the source. WriteToTemporary sets both the outcome
  // and the prepared output.
  style.unknownOriginNote = "\r\n\n(file:" + FileNamePart(sourcePath) + " )";
  prepared.outcome = WriteToTemporary(plan, target, style, context, prepared.output);
  return prepared;
}

Outcome CommitBatchFile(PreparedBatchFile& prepared, UserPort& port) {
  // No output means the preparation failed or stopped: its outcome is returned and no rename is
  // tried.
  if (!prepared.output) return prepared.outcome;
  // The callback gets the temporary path when the rename fails. A Yes in the message box asks for
  // that temporary file to be erased.
  prepared.outcome = CommitOutput(*prepared.output, prepared.policy, [&](const std::string& temporaryPath) {
    return ShowMessageBox(port,
                          "Can't rename temporary output file to the desired name.\r\n\nThis error is probably "
                          "caused by the file which was to be\r\noverwritten being read only or in use by another "
                          "application.\r\n\nDo you want to erase temporary output file named:\r\n" +
                              temporaryPath,
                          MessageStyle::WarningQuestion, "Warning!") == MessageAnswer::Yes;
  });
  // Releasing the output makes a repeated call return the stored outcome without committing twice.
  prepared.output.reset();
  return prepared.outcome;
}

}  // namespace tarnwick
