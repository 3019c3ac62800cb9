// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/batch_writer.h"

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

BatchWriteResult WriteBatchFile(const std::string& target, const WriteInput& input, WriterContext& context,
                                ReplacePolicy policy) {
  BatchWriteResult result;
  if (OutputFrameCount(input.analysis->Frames, input.plan) <= 0) {
    result.end = WriteEnd::InvalidFrameCount;
    result.BatchErrorText = kInvalidFrameCountForFile;
    return result;
  }
  WriterStyle style;
  style.batch = true;
  style.unknownOriginNote = "\r\n\n(file:" + FileNamePart(input.sourcePath) + " )";
  const WriteAttempt attempt =
      WriteThroughTemporary(input, target, policy, style, context, [&](const std::string& temporaryPath) {
        return ShowMessageBox(context.port,
                              "Can't rename temporary output file to the desired name.\r\n\nThis error is probably "
                              "caused by the file which was to be\r\noverwritten being read only or in use by another "
                              "application.\r\n\nDo you want to erase temporary output file named:\r\n" +
                                  temporaryPath,
                              MessageStyle::WarningQuestion, "Warning!") == MessageAnswer::Yes;
      });
  result.end = attempt.end;
  result.cause = attempt.cause;
  if (attempt.end == WriteEnd::IoError) result.BatchErrorText = kWriteErrorText;
  if (attempt.end == WriteEnd::TargetExists) result.BatchErrorText = kTargetExistsText;
  if (attempt.end == WriteEnd::RenameFailed) result.BatchErrorText = kRenameFailedText;
  if (attempt.end != WriteEnd::Written) return result;
  result.WriteSucceeded = true;
  return result;
}

}  // namespace tarnwick
