// SPDX-License-Identifier: GPL-3.0-or-later
// The part the single-file and the batch writer share: one output file written from the analysed
// source, the trim plan and the removal choice. What goes where is decided by PlanOutputLayout
// (output_layout.h); the writer copies and makes the pieces it lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/outcome.h"
#include "common/replacement_file.h"
#include "common/user_port.h"
#include "output/abandoned_temporaries.h"
#include "engine/analyze_file.h"
#include "engine/scan_buffer.h"
#include "output/output_layout.h"
#include "output/range_copy.h"
#include "output/trim_plan.h"

namespace tarnwick {

struct ExactOutput;
class ScannedBytesCrc;

inline constexpr const char* kWriteErrorText = "Disk error.\r\nFile in use? Read only? Invalid Filename? Disk Full?";
inline constexpr const char* kSourceChangedText = "The file changed since it was analysed; nothing was written.";
inline constexpr const char* kUnknownOriginWarning =
    "You chose to include unknown origin data on the file beginning.\r\nNote that VBR seek header may be "
    "unusable in this case.\r\nYou are advised to check the output file.";

// How a write ended.
enum class WriteEnd {
  Written,
  InvalidFrameCount,  // nothing would be left; no file was created
  IoError,            // create, open, read, write or seek failed; the partial output is gone
  Cancelled,          // CancelRequested at a yield point; the partial output is gone
  Closing,            // the program is closing; the partial output is gone as after a cancel
  RenameFailed,       // the finished file could not take the target's name
  TargetExists,       // the target appeared during the write and was not to be replaced
  SourceChanged,      // the source is no longer the file that was analysed; no file was left
};

// What the caller provides for one write.
struct WriteInput {
  std::string sourcePath;
  const AnalysisState* analysis = nullptr;  // FrameTable, SourceLayout, FileSummary of the source
  TrimPlan plan;
  RemovalChoice removal;
  const ExactOutput* exact = nullptr;  // sample-exact output (exact_output.h) in place of the plan's frames
  const ScannedBytesCrc* sourceCrc = nullptr;  // the source summed during its analysis, if it was
};

// The twin writers differ only in these points.
struct WriterStyle {
  bool batch = false;             // no events in the frame loop, no mode-extension bits
  std::string unknownOriginNote;  // appended to the unknown-origin warning (batch: the file name)
};

// Shared by every write of a run: the port and the one I/O buffer.
struct WriterContext {
  UserPort& port;
  ScanBuffer& buffer;
  ProgressCallback progress;  // percent of the kept frames written; may be empty
  KernelCopyCall kernelCopy{};  // empty: the system's in-kernel copy
  AbandonedTemporarySweep* sweep = nullptr;  // clears each target folder once per run, if given
};

// Writes the whole output into `out`, a fresh temporary file that the caller commits. A failure
// carries kWriteErrorText and the system's reason, or FailureKind::SourceChanged when the source,
// before or after the copy, is not the file its analysis saw.
Outcome WriteOutput(const WriteInput& input, ReplacementFile& out, const WriterStyle& style, WriterContext& context);

struct [[nodiscard]] WriteAttempt {
  WriteEnd end = WriteEnd::IoError;
  std::error_code cause;  // the system's reason for IoError, RenameFailed or TargetExists
};

// An output written whole under its temporary name beside the target, not yet renamed.
struct PreparedOutput {
  WriteEnd end = WriteEnd::IoError;  // Written when `file` holds the complete output
  std::error_code cause;
  std::unique_ptr<ReplacementFile> file;  // removed again unless committed
};
PreparedOutput WriteToTemporary(const WriteInput& input, const std::string& target, const WriterStyle& style,
                                WriterContext& context);

// Gives a prepared output the target's name. When the rename fails, `eraseTemporary(temporaryPath)`
// decides whether the temporary file is removed or kept.
WriteAttempt CommitOutput(ReplacementFile& out, ReplacePolicy policy,
                          const std::function<bool(const std::string& temporaryPath)>& eraseTemporary);

// The one way an output reaches its target: a temporary file beside it is written whole, then
// renamed over the target (the two steps above). Every end but a failed rename leaves no new file.
WriteAttempt WriteThroughTemporary(const WriteInput& input, const std::string& target, ReplacePolicy policy,
                                   const WriterStyle& style, WriterContext& context,
                                   const std::function<bool(const std::string& temporaryPath)>& eraseTemporary);

}  // namespace tarnwick
