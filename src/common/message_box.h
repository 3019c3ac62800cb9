// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "common/user_port.h"

namespace tarnwick {

inline constexpr const char* kReadErrorText =
    "Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime.";

int ShowMessageBox(UserPort& port, const std::string& text, uint16_t style, const std::string& caption);
// Style 48, caption "Warning"; the answer is of no interest.
void ShowWarning(UserPort& port, const std::string& text);
// The viewers' warning when reading the loaded file fails.
void ShowReadError(UserPort& port);

}  // namespace tarnwick
