// SPDX-License-Identifier: GPL-3.0-or-later
// The messages the main window shows a moment after its first activation when the start-up went
// wrong: two end the program, the third is a warning after which it goes on.
#pragma once

#include <cstdint>

namespace tarnwick {

class UserPort;

// Shows the message of start-up code `code` (StartupCode, settings_file.h); nothing for None or an
// unknown code. True when the program must end now.
bool ShowStartupMessage(UserPort& port, uint8_t code);

}  // namespace tarnwick
