// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/message_box.h"

namespace tarnwick {

// Hands everything to the port and returns the port's answer.
int ShowMessageBox(UserPort& port, const std::string& text, uint16_t style, const std::string& caption) {
  return port.ShowMessageBox(text, style, caption);
}

void ShowWarning(UserPort& port, const std::string& text) {
  // The port's answer is dropped.
  ShowMessageBox(port, text, MessageStyle::Warning, "Warning");
}

// The text breaks its two sentences with "\r\n".
void ShowReadError(UserPort& port) { ShowWarning(port, kReadErrorText); }

}  // namespace tarnwick
