// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/single_file_writer.h"

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

// A plan that failed, or one with nothing to write, is reported and returned before
// WriteThroughTemporary is called, so the target is never touched for it; only Disk failures get
// the kWriteErrorText warning, both here and after the write.
Outcome WriteTrimmedFile(const WritePlan& plan, const std::string& target, WriterContext& context,
                         ReplacePolicy policy) {
  if (!plan.outcome.Ok()) {
    if (plan.outcome.Failed(FailureKind::Disk)) ShowWarning(context.port, kWriteErrorText);
    return plan.outcome;
  }
  if (plan.nothingToWrite) {
    ShowWarning(context.port, "Invalid frame count.");
    return Outcome::Failure(FailureKind::NothingToWrite, "Invalid frame count.");
  }
  // The callback asks the user about erasing the temporary file when it cannot be renamed onto the
  // target, and returns true only on a Yes answer.
  const Outcome outcome =
      WriteThroughTemporary(plan, target, policy, WriterStyle{}, context, [&](const std::string& temporaryPath) {
        return ShowMessageBox(context.port,
                              "Can't rename temporary output file to the desired name.\r\n\nThis error is probably "
                              "caused by the file which was to be\r\noverwritten being read only or in use by other "
                              "application.\r\n\nDo you want to erase temporary output file named:\r\n" +
                                  FileNamePart(temporaryPath),
                              MessageStyle::WarningQuestion, "Warning!") == MessageAnswer::Yes;
      });
  if (outcome.Failed(FailureKind::Disk)) ShowWarning(context.port, kWriteErrorText);
  return outcome;
}

// Returns true without asking when the plan failed or changesSource is set; otherwise the user
// decides, and only Yes confirms.
bool ConfirmSave(UserPort& port, const WritePlan& plan) {
  // A plan that could not be made is for the write to report.
  if (!plan.outcome.Ok() || plan.changesSource) return true;
  return ShowMessageBox(port, "No changes - do you still want to save?", MessageStyle::Question, "prompt") ==
         MessageAnswer::Yes;
}

}  // namespace tarnwick
