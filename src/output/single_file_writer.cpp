// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/single_file_writer.h"

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

Outcome WriteTrimmedFile(WriteMode, const std::string& target, const WriteInput& input, WriterContext& context,
                         ReplacePolicy policy, WrittenFile* written) {
  if (OutputFrameCount(input.analysis->Frames, input.plan) <= 0) {
    ShowWarning(context.port, "Invalid frame count.");
    return Outcome::Failure(FailureKind::NothingToWrite, "Invalid frame count.");
  }
  std::unique_ptr<ReplacementFile> file;
  Outcome outcome = WriteToTemporary(input, target, WriterStyle{}, context, file);
  if (outcome.Ok()) {
    const int64_t size = file->Size();
    outcome = CommitOutput(*file, policy, [&](const std::string& temporaryPath) {
      return ShowMessageBox(context.port,
                            "Can't rename temporary output file to the desired name.\r\n\nThis error is probably "
                            "caused by the file which was to be\r\noverwritten being read only or in use by other "
                            "application.\r\n\nDo you want to erase temporary output file named:\r\n" +
                                FileNamePart(temporaryPath),
                            MessageStyle::WarningQuestion, "Warning!") == MessageAnswer::Yes;
    });
    if (outcome.Ok() && written != nullptr) {
      written->audioFrames = input.exact ? input.exact->audioFrames : FramesWritten(input.analysis->Frames, input.plan);
      written->bytes = size;
      written->plan = input.plan;
    }
  }
  if (outcome.Failed(FailureKind::Disk)) ShowWarning(context.port, kWriteErrorText);
  return outcome;
}

bool ConfirmSave(UserPort& port, const TrimPlan& plan, const SourceLayout& layout, const RemovalChoice& removal) {
  if (plan.ChangesFrames() || RemovesFoundBlock(layout, removal)) return true;
  return ShowMessageBox(port, "No changes - do you still want to save?", MessageStyle::Question, "prompt") ==
         MessageAnswer::Yes;
}

}  // namespace tarnwick
