// SPDX-License-Identifier: GPL-3.0-or-later
// Writing one file of a batch: the twin of the single-file writer that keeps its errors as text.
#pragma once

#include <string>

#include "output/exact_output.h"
#include "output/trim_writer.h"

namespace tarnwick {

inline constexpr const char* kInvalidFrameCountForFile = "Invalid frame count for the file:";
inline constexpr const char* kRenameFailedText = "Failed to rename temporary file\r\nto the target filename.";

inline constexpr const char* kTargetExistsText = "The target file exists and was not replaced.";

struct BatchWriteResult {
  bool WriteSucceeded = false;
  WriteEnd end = WriteEnd::IoError;
  std::string BatchErrorText;  // empty on success and after a cancel
  std::error_code cause;       // the system's reason for an I/O error or a failed rename
  ExactReport exact;           // when sample-exact output was asked for
};

// Writes the trimmed `input` to `target` through a temporary file beside it; no message box but
// the unknown-origin warning and the rename question. With KeepExisting a file under the target's
// name is never replaced (kTargetExistsText).
BatchWriteResult WriteBatchFile(const std::string& target, const WriteInput& input, WriterContext& context,
                                ReplacePolicy policy = ReplacePolicy::Replace);

}  // namespace tarnwick
