// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/single_file_writer.h"

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

SingleWriteResult WriteTrimmedFile(WriteMode, const std::string& target, const WriteInput& input,
                                   WriterContext& context, ReplacePolicy policy) {
  SingleWriteResult result;
  if (OutputFrameCount(input.analysis->Frames, input.plan) <= 0) {
    ShowWarning(context.port, "Invalid frame count.");
    result.end = WriteEnd::InvalidFrameCount;
    return result;
  }
  const WriteAttempt attempt =
      WriteThroughTemporary(input, target, policy, WriterStyle{}, context, [&](const std::string& temporaryPath) {
        return ShowMessageBox(context.port,
                              "Can't rename temporary output file to the desired name.\r\n\nThis error is probably "
                              "caused by the file which was to be\r\noverwritten being read only or in use by other "
                              "application.\r\n\nDo you want to erase temporary output file named:\r\n" +
                                  FileNamePart(temporaryPath),
                              MessageStyle::WarningQuestion, "Warning!") == MessageAnswer::Yes;
      });
  result.end = attempt.end;
  result.cause = attempt.cause;
  if (attempt.end == WriteEnd::IoError) ShowWarning(context.port, kWriteErrorText);
  if (attempt.end != WriteEnd::Written) return result;
  result.WriteSucceeded = true;
  result.framesWritten = FramesWritten(input.analysis->Frames, input.plan);
  return result;
}

bool ConfirmSave(UserPort& port, const TrimPlan& plan, const SourceLayout& layout, const RemovalChoice& removal) {
  if (plan.ChangesFrames() || RemovesFoundBlock(layout, removal)) return true;
  return ShowMessageBox(port, "No changes - do you still want to save?", MessageStyle::Question, "prompt") ==
         MessageAnswer::Yes;
}

}  // namespace tarnwick
