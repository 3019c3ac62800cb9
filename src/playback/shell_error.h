// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told when handing a file to another program failed.
#pragma once

#include <string>

#include "common/user_port.h"

namespace tarnwick {

inline constexpr const char* kShellErrorCaption = " SYSTEM  ERROR";

// The message for a failed launch result (32 or below); empty for a success.
std::string ShellErrorText(int launchResult);

// Shows ShellErrorText with style 16 and kShellErrorCaption; a success shows nothing.
void ReportShellError(UserPort& port, int launchResult);

}  // namespace tarnwick
