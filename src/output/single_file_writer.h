// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the trimmed copy of the one loaded file: Save and the two previews.
#pragma once

#include <string>

#include "output/trim_writer.h"

namespace tarnwick {

enum class WriteMode {
  Save,      // to the chosen target, through the temporary file when it exists
  Preview,   // to the first preview file, written directly
  Preview2,  // to the second preview file, written directly
};

struct SingleWriteResult {
  bool WriteSucceeded = false;
  WriteEnd end = WriteEnd::IoError;
};

// Writes `target`; errors are shown through the port ("Invalid frame count.", the disk error, the
// rename question). A failed, cancelled or interrupted write leaves no partial file behind, and an
// existing target is only replaced after the whole output was written.
SingleWriteResult WriteTrimmedFile(WriteMode mode, const std::string& target, const WriteInput& input,
                                   WriterContext& context);

// The Save command's check before writing: with nothing to cut or add and no found block to
// remove, it asks "No changes - do you still want to save?". True when the write should go on.
bool ConfirmSave(UserPort& port, const TrimPlan& plan, const SourceLayout& layout, const RemovalChoice& removal);

}  // namespace tarnwick
