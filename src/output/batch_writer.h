// SPDX-License-Identifier: GPL-3.0-or-later
// Writing one file of a batch: the twin of the single-file writer that keeps its errors as text.
#pragma once

#include <memory>
#include <string>

#include "output/trim_writer.h"
#include "output/write_plan.h"

namespace tarnwick {

inline constexpr const char* kInvalidFrameCountForFile = "Invalid frame count for the file:";

// A batch file written whole under its temporary name, waiting to take the target's name.
struct PreparedBatchFile {
  Outcome outcome;                          // how the writing ended; a failure's text is the batch's
  std::unique_ptr<ReplacementFile> output;  // the written file unless the writing failed or stopped
  ReplacePolicy policy = ReplacePolicy::Replace;
};

// The text a batch lists for a failed file: the failure's text with the system's reason, as a
// single file's failure gives it ("File too large", "Too many open files"). Empty when it
// did not fail.
std::string BatchErrorText(const Outcome& outcome);

// Writes `plan` (of the source `sourcePath`) for `target` into a temporary file beside it; no
// message box but the unknown-origin warning. Nothing left to write fails as NothingToWrite with
// kInvalidFrameCountForFile.
PreparedBatchFile PrepareBatchFile(const WritePlan& plan, const std::string& sourcePath, const std::string& target,
                                   WriterContext& context, ReplacePolicy policy = ReplacePolicy::Replace);

// Renames a prepared file over its target; a failed rename asks whether to erase the temporary
// file. With KeepExisting a file under the target's name is never replaced (kTargetExistsText).
Outcome CommitBatchFile(PreparedBatchFile& prepared, UserPort& port);

}  // namespace tarnwick
