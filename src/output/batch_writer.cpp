// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/batch_writer.h"

#include <filesystem>
#include <system_error>

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

BatchWriteResult WriteBatchFile(const std::string& target, const WriteInput& input, WriterContext& context) {
  BatchWriteResult result;
  if (OutputFrameCount(input.analysis->Frames, input.plan) <= 0) {
    result.end = WriteEnd::InvalidFrameCount;
    result.BatchErrorText = kInvalidFrameCountForFile;
    return result;
  }
  const OutputRoute route = RouteOutput(input.sourcePath, target, false);
  WriterStyle style;
  style.batch = true;
  style.unknownOriginNote = "\r\n\n(file:" + FileNamePart(input.sourcePath) + " )";
  result.end = WriteOutputFile(input, route.writePath, !route.temporary, style, context);
  if (result.end == WriteEnd::IoError) result.BatchErrorText = kWriteErrorText;
  if (result.end != WriteEnd::Written) return result;

  if (route.temporary && !ReplaceByTemporary(route.writePath, target)) {
    result.end = WriteEnd::RenameFailed;
    result.BatchErrorText = kRenameFailedText;
    const int answer = ShowMessageBox(
        context.port,
        "Can't rename temporary output file to the desired name.\r\n\nThis error is probably caused by the file "
        "which was to be\r\noverwritten being read only or in use by another application.\r\n\nDo you want to "
        "erase temporary output file named:\r\n" +
            route.writePath,
        MessageStyle::WarningQuestion, "Warning!");
    std::error_code ignored;
    if (answer == MessageAnswer::Yes) std::filesystem::remove(route.writePath, ignored);
    return result;
  }
  result.WriteSucceeded = true;
  return result;
}

}  // namespace tarnwick
