// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/batch_writer.h"

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {
namespace {

// The texts a batch keeps for the ends of a write.
BatchWriteResult FromAttempt(WriteEnd end, std::error_code cause) {
  BatchWriteResult result;
  result.end = end;
  result.cause = cause;
  if (end == WriteEnd::IoError) result.BatchErrorText = kWriteErrorText;
  if (end == WriteEnd::TargetExists) result.BatchErrorText = kTargetExistsText;
  if (end == WriteEnd::RenameFailed) result.BatchErrorText = kRenameFailedText;
  if (end == WriteEnd::SourceChanged) result.BatchErrorText = kSourceChangedText;
  // The system's reason, as a single file's failure gives it ("File too large", "Too many open files").
  if (cause && (end == WriteEnd::IoError || end == WriteEnd::RenameFailed)) {
    result.BatchErrorText += " (" + cause.message() + ")";
  }
  result.WriteSucceeded = end == WriteEnd::Written;
  return result;
}

}  // namespace

PreparedBatchFile PrepareBatchFile(const std::string& target, const WriteInput& input, WriterContext& context,
                                   ReplacePolicy policy) {
  PreparedBatchFile prepared;
  prepared.policy = policy;
  if (OutputFrameCount(input.analysis->Frames, input.plan) <= 0) {
    prepared.result.end = WriteEnd::InvalidFrameCount;
    prepared.result.BatchErrorText = kInvalidFrameCountForFile;
    return prepared;
  }
  WriterStyle style;
  style.batch = true;
  style.unknownOriginNote = "\r\n\n(file:" + FileNamePart(input.sourcePath) + " )";
  PreparedOutput output = WriteToTemporary(input, target, style, context);
  prepared.result = FromAttempt(output.end, output.cause);
  if (output.file) {
    prepared.result.WriteSucceeded = false;  // not until the rename
    prepared.output = std::move(output.file);
  }
  return prepared;
}

BatchWriteResult CommitBatchFile(PreparedBatchFile& prepared, UserPort& port) {
  if (!prepared.output) return prepared.result;
  const WriteAttempt attempt = CommitOutput(*prepared.output, prepared.policy, [&](const std::string& temporaryPath) {
    return ShowMessageBox(port,
                          "Can't rename temporary output file to the desired name.\r\n\nThis error is probably "
                          "caused by the file which was to be\r\noverwritten being read only or in use by another "
                          "application.\r\n\nDo you want to erase temporary output file named:\r\n" +
                              temporaryPath,
                          MessageStyle::WarningQuestion, "Warning!") == MessageAnswer::Yes;
  });
  const int64_t size = prepared.output->Size();
  prepared.output.reset();
  const ExactReport exact = prepared.result.exact;
  prepared.result = FromAttempt(attempt.end, attempt.cause);
  if (prepared.result.WriteSucceeded) {
    prepared.result.exact = exact;
    prepared.result.bytesWritten = size;
  }
  return prepared.result;
}

BatchWriteResult WriteBatchFile(const std::string& target, const WriteInput& input, WriterContext& context,
                                ReplacePolicy policy) {
  PreparedBatchFile prepared = PrepareBatchFile(target, input, context, policy);
  return CommitBatchFile(prepared, context.port);
}

}  // namespace tarnwick
