// SPDX-License-Identifier: GPL-3.0-or-later
// Writing one file of a batch: the twin of the single-file writer that keeps its errors as text.
#pragma once

#include <memory>
#include <string>

#include "output/exact_output.h"
#include "output/trim_writer.h"

namespace tarnwick {

inline constexpr const char* kInvalidFrameCountForFile = "Invalid frame count for the file:";
inline constexpr const char* kRenameFailedText = "Failed to rename temporary file\r\nto the target filename.";

inline constexpr const char* kTargetExistsText = "The target file exists and was not replaced.";

struct [[nodiscard]] BatchWriteResult {
  bool WriteSucceeded = false;
  WriteEnd end = WriteEnd::IoError;
  std::string BatchErrorText;  // empty on success and after a cancel
  std::error_code cause;       // the system's reason for an I/O error or a failed rename
  ExactReport exact;           // when sample-exact output was asked for
  int64_t bytesWritten = 0;    // the size of the file that took the target's name
};

// A batch file written whole under its temporary name, waiting to take the target's name.
struct PreparedBatchFile {
  BatchWriteResult result;                  // the final result when `output` is empty
  std::unique_ptr<ReplacementFile> output;  // removed again unless committed
  ReplacePolicy policy = ReplacePolicy::Replace;
};

// Writes the trimmed `input` for `target` into a temporary file beside it; no message box but the
// unknown-origin warning.
PreparedBatchFile PrepareBatchFile(const std::string& target, const WriteInput& input, WriterContext& context,
                                   ReplacePolicy policy = ReplacePolicy::Replace);

// Renames a prepared file over its target; a failed rename asks whether to erase the temporary
// file. With KeepExisting a file under the target's name is never replaced (kTargetExistsText).
BatchWriteResult CommitBatchFile(PreparedBatchFile& prepared, UserPort& port);

// Both steps at once.
BatchWriteResult WriteBatchFile(const std::string& target, const WriteInput& input, WriterContext& context,
                                ReplacePolicy policy = ReplacePolicy::Replace);

}  // namespace tarnwick
