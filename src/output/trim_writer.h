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
#include "engine/analyze_file.h"
#include "engine/scan_buffer.h"
#include "output/abandoned_temporaries.h"
#include "output/output_layout.h"
#include "output/range_copy.h"
#include "output/trim_plan.h"

namespace tarnwick {

struct ExactOutput;
class ScannedBytesCrc;

inline constexpr const char* kWriteErrorText = "Disk error.\r\nFile in use? Read only? Invalid Filename? Disk Full?";
inline constexpr const char* kSourceChangedText = "The file changed since it was analysed; nothing was written.";
inline constexpr const char* kRenameFailedText = "Failed to rename temporary file\r\nto the target filename.";
inline constexpr const char* kTargetExistsText = "The target file exists and was not replaced.";
inline constexpr const char* kUnknownOriginWarning =
    "You chose to include unknown origin data on the file beginning.\r\nNote that VBR seek header may be "
    "unusable in this case.\r\nYou are advised to check the output file.";

// What a finished write made, for the caller's report.
struct WrittenFile {
  int64_t audioFrames = 0;  // audio frames in the output (silent, made and kept)
  int64_t bytes = 0;        // the size of the file that took the target's name
  ExactReport exact;        // when sample-exact output was asked for
  TrimPlan plan;            // the plan written (the plain trim's when exact output fell back)
};

// What the caller provides for one write.
struct WriteInput {
  std::string sourcePath;
  const AnalysisState* analysis = nullptr;  // FrameTable, SourceLayout, FileSummary of the source
  TrimPlan plan;
  RemovalChoice removal;
  const ExactOutput* exact = nullptr;          // sample-exact output (exact_output.h) in place of the plan's frames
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
  ProgressCallback progress;                 // percent of the kept frames written; may be empty
  KernelCopyCall kernelCopy{};               // empty: the system's in-kernel copy
  AbandonedTemporarySweep* sweep = nullptr;  // clears each target folder once per run, if given
};

// Writes the whole output into `out`, a fresh temporary file that the caller commits. A failure
// is FailureKind::Disk with kWriteErrorText and the system's reason, or FailureKind::SourceChanged
// when the source, before or after the copy, is not the file its analysis saw. Stopped: the
// partial output is for the caller to drop.
Outcome WriteOutput(const WriteInput& input, ReplacementFile& out, const WriterStyle& style, WriterContext& context);

// Writes the output whole under a temporary name beside `target`, not yet renamed: on success
// `file` holds it (removed again unless committed); otherwise `file` is empty and nothing is left.
Outcome WriteToTemporary(const WriteInput& input, const std::string& target, const WriterStyle& style,
                         WriterContext& context, std::unique_ptr<ReplacementFile>& file);

// Gives a prepared output the target's name: fails as TargetExists (kTargetExistsText) when the
// policy keeps an existing file, or as RenameFailed (kRenameFailedText and the system's reason).
// When the rename fails, `eraseTemporary(temporaryPath)` decides whether the temporary file is
// removed or kept.
Outcome CommitOutput(ReplacementFile& out, ReplacePolicy policy,
                     const std::function<bool(const std::string& temporaryPath)>& eraseTemporary);

// The one way an output reaches its target: a temporary file beside it is written whole, then
// renamed over the target (the two steps above). Every end but a failed rename leaves no new file.
Outcome WriteThroughTemporary(const WriteInput& input, const std::string& target, ReplacePolicy policy,
                              const WriterStyle& style, WriterContext& context,
                              const std::function<bool(const std::string& temporaryPath)>& eraseTemporary);

}  // namespace tarnwick
