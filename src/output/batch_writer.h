// SPDX-License-Identifier: GPL-3.0-or-later
// Writing one file of a batch: the twin of the single-file writer that keeps its errors as text.
#pragma once

#include <string>

#include "output/trim_writer.h"

namespace tarnwick {

inline constexpr const char* kInvalidFrameCountForFile = "Invalid frame count for the file:";
inline constexpr const char* kRenameFailedText = "Failed to rename temporary file\r\nto the target filename.";

struct BatchWriteResult {
  bool WriteSucceeded = false;
  WriteEnd end = WriteEnd::IoError;
  std::string BatchErrorText;  // empty on success and after a cancel
};

// Writes the trimmed `input` to `target`; no message box but the unknown-origin warning and the
// rename question. The source is replaced (mode "overwrite") only through the temporary file.
BatchWriteResult WriteBatchFile(const std::string& target, const WriteInput& input, WriterContext& context);

}  // namespace tarnwick
