// SPDX-License-Identifier: GPL-3.0-or-later
// The texts a write ends with, shown by the front ends or kept in a batch's list.
#pragma once

namespace tarnwick {

inline constexpr const char* kWriteErrorText = "Disk error.\r\nFile in use? Read only? Invalid Filename? Disk Full?";
inline constexpr const char* kSourceChangedText = "The file changed since it was analysed; nothing was written.";
inline constexpr const char* kRenameFailedText = "Failed to rename temporary file\r\nto the target filename.";
inline constexpr const char* kTargetExistsText = "The target file exists and was not replaced.";
inline constexpr const char* kUnknownOriginWarning =
    "You chose to include unknown origin data on the file beginning.\r\nNote that VBR seek header may be "
    "unusable in this case.\r\nYou are advised to check the output file.";

}  // namespace tarnwick
