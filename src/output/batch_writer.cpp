// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/batch_writer.h"

#include "common/message_box.h"
#include "output/target_names.h"

namespace tarnwick {

std::string BatchErrorText(const Outcome& outcome) {
  return outcome.Failed() ? outcome.TextWithReason() : std::string();
}

PreparedBatchFile PrepareBatchFile(const std::string& target, const WriteInput& input, WriterContext& context,
                                   ReplacePolicy policy) {
  PreparedBatchFile prepared;
  prepared.policy = policy;
  if (OutputFrameCount(input.analysis->Frames, input.plan) <= 0) {
    prepared.outcome = Outcome::Failure(FailureKind::NothingToWrite, kInvalidFrameCountForFile);
    return prepared;
  }
  WriterStyle style;
  style.batch = true;
  style.unknownOriginNote = "\r\n\n(file:" + FileNamePart(input.sourcePath) + " )";
  prepared.outcome = WriteToTemporary(input, target, style, context, prepared.output);
  prepared.written.audioFrames =
      input.exact ? input.exact->audioFrames : FramesWritten(input.analysis->Frames, input.plan);
  prepared.written.plan = input.plan;
  return prepared;
}

Outcome CommitBatchFile(PreparedBatchFile& prepared, UserPort& port, WrittenFile* written) {
  if (!prepared.output) return prepared.outcome;
  prepared.outcome = CommitOutput(*prepared.output, prepared.policy, [&](const std::string& temporaryPath) {
    return ShowMessageBox(port,
                          "Can't rename temporary output file to the desired name.\r\n\nThis error is probably "
                          "caused by the file which was to be\r\noverwritten being read only or in use by another "
                          "application.\r\n\nDo you want to erase temporary output file named:\r\n" +
                              temporaryPath,
                          MessageStyle::WarningQuestion, "Warning!") == MessageAnswer::Yes;
  });
  const int64_t size = prepared.output->Size();
  prepared.output.reset();
  if (!prepared.outcome.Ok()) return prepared.outcome;
  prepared.written.bytes = size;
  if (written != nullptr) *written = prepared.written;
  return prepared.outcome;
}

Outcome WriteBatchFile(const std::string& target, const WriteInput& input, WriterContext& context, ReplacePolicy policy,
                       WrittenFile* written) {
  PreparedBatchFile prepared = PrepareBatchFile(target, input, context, policy);
  return CommitBatchFile(prepared, context.port, written);
}

}  // namespace tarnwick
