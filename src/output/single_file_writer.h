// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the trimmed copy of the one loaded file: Save and the two previews.
#pragma once

#include <string>

#include "output/exact_output.h"
#include "output/trim_writer.h"

namespace tarnwick {

enum class WriteMode {
  Save,      // to the chosen target
  Preview,   // to the first preview file
  Preview2,  // to the second preview file
};

// Writes `target` through a temporary file beside it that takes the target's name in one rename
// once complete; errors are shown through the port ("Invalid frame count.", the disk error, the
// rename question). A failed, cancelled or interrupted write leaves no partial file behind and
// the target as it was. With KeepExisting a file that appeared under the target's name meanwhile
// is not replaced (TargetExists, no message). Nothing left to write fails as NothingToWrite. On
// success `written` (if given) counts the audio frames written and the file's size.
Outcome WriteTrimmedFile(WriteMode mode, const std::string& target, const WriteInput& input, WriterContext& context,
                         ReplacePolicy policy = ReplacePolicy::Replace, WrittenFile* written = nullptr);

// The Save command's check before writing: with nothing to cut or add and no found block to
// remove, it asks "No changes - do you still want to save?". True when the write should go on.
[[nodiscard]] bool ConfirmSave(UserPort& port, const TrimPlan& plan, const SourceLayout& layout,
                               const RemovalChoice& removal);

}  // namespace tarnwick
