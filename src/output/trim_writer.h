// SPDX-License-Identifier: GPL-3.0-or-later
// The part the single-file and the batch writer share: one output file written from a WritePlan
// (write_plan.h), piece after piece, through a temporary file beside the target that takes the
// target's name once it is whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/outcome.h"
#include "common/replacement_file.h"
#include "common/user_port.h"
#include "engine/scan_buffer.h"
#include "output/abandoned_temporaries.h"
#include "output/range_copy.h"
#include "output/write_texts.h"

namespace tarnwick {

struct WritePlan;

// The twin writers differ only in these points.
struct WriterStyle {
  bool batch = false;             // no events in the frame loop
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

// Writes the whole output of `plan` into `out`, a fresh temporary file that the caller commits. A
// failure is FailureKind::Disk with kWriteErrorText and the system's reason, or
// FailureKind::SourceChanged when the source, before or after the copy, is not the file its
// analysis saw. Stopped: the partial output is for the caller to drop.
Outcome WriteOutput(const WritePlan& plan, ReplacementFile& out, const WriterStyle& style, WriterContext& context);

// Writes the output whole under a temporary name beside `target`, not yet renamed: on success
// `file` holds it (removed again unless committed); otherwise `file` is empty and nothing is left.
Outcome WriteToTemporary(const WritePlan& plan, const std::string& target, const WriterStyle& style,
                         WriterContext& context, std::unique_ptr<ReplacementFile>& file);

// Gives a prepared output the target's name: fails as TargetExists (kTargetExistsText) when the
// policy keeps an existing file, or as RenameFailed (kRenameFailedText and the system's reason).
// When the rename fails, `eraseTemporary(temporaryPath)` decides whether the temporary file is
// removed or kept.
Outcome CommitOutput(ReplacementFile& out, ReplacePolicy policy,
                     const std::function<bool(const std::string& temporaryPath)>& eraseTemporary);

// The one way an output reaches its target: a temporary file beside it is written whole, then
// renamed over the target (the two steps above). Every end but a failed rename leaves no new file.
Outcome WriteThroughTemporary(const WritePlan& plan, const std::string& target, ReplacePolicy policy,
                              const WriterStyle& style, WriterContext& context,
                              const std::function<bool(const std::string& temporaryPath)>& eraseTemporary);

}  // namespace tarnwick
