// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/single_file_writer.h"

#include <filesystem>
#include <system_error>

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

SingleWriteResult WriteTrimmedFile(WriteMode mode, const std::string& target, const WriteInput& input,
                                   WriterContext& context) {
  SingleWriteResult result;
  if (OutputFrameCount(input.analysis->Frames, input.plan) <= 0) {
    ShowWarning(context.port, "Invalid frame count.");
    result.end = WriteEnd::InvalidFrameCount;
    return result;
  }
  const OutputRoute route = RouteOutput(input.sourcePath, target, mode != WriteMode::Save);
  std::error_code ec;
  const bool mustNotExist = !route.temporary && !std::filesystem::exists(std::filesystem::symlink_status(target, ec));
  result.end = WriteOutputFile(input, route.writePath, mustNotExist, WriterStyle{}, context);
  if (result.end == WriteEnd::IoError) ShowWarning(context.port, kWriteErrorText);
  if (result.end != WriteEnd::Written) return result;

  if (route.temporary && !ReplaceByTemporary(route.writePath, target)) {
    result.end = WriteEnd::RenameFailed;
    const int answer = ShowMessageBox(
        context.port,
        "Can't rename temporary output file to the desired name.\r\n\nThis error is probably caused by the file "
        "which was to be\r\noverwritten being read only or in use by other application.\r\n\nDo you want to erase "
        "temporary output file named:\r\n" +
            FileNamePart(route.writePath),
        MessageStyle::WarningQuestion, "Warning!");
    if (answer == MessageAnswer::Yes) std::filesystem::remove(route.writePath, ec);
    return result;
  }
  result.WriteSucceeded = true;
  return result;
}

bool ConfirmSave(UserPort& port, const TrimPlan& plan, const SourceLayout& layout, const RemovalChoice& removal) {
  if (plan.ChangesFrames() || RemovesFoundBlock(layout, removal)) return true;
  return ShowMessageBox(port, "No changes - do you still want to save?", MessageStyle::Question, "prompt") ==
         MessageAnswer::Yes;
}

}  // namespace tarnwick
