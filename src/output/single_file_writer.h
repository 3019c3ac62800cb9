// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the trimmed copy of the one loaded file: Save and the previews.
#pragma once

#include <string>

#include "output/trim_writer.h"
#include "output/write_plan.h"

namespace tarnwick {

// Writes `plan` to `target` through a temporary file beside it that takes the target's name in one
// rename once complete; errors are shown through the port ("Invalid frame count.", the disk error,
// the rename question). A failed, cancelled or interrupted write leaves no partial file behind and
// the target as it was. With KeepExisting a file that appeared under the target's name meanwhile is
// not replaced (TargetExists, no message). Nothing left to write fails as NothingToWrite.
Outcome WriteTrimmedFile(const WritePlan& plan, const std::string& target, WriterContext& context,
                         ReplacePolicy policy = ReplacePolicy::Replace);

// The Save command's check before writing: with nothing to cut or add and no found block to
// remove, it asks "No changes - do you still want to save?". True when the write should go on.
[[nodiscard]] bool ConfirmSave(UserPort& port, const WritePlan& plan);

}  // namespace tarnwick
