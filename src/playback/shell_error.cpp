// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/shell_error.h"

#include "common/message_box.h"

namespace tarnwick {

// A result above 32 is a success and gets no text. Results of 32 and below pick a message, with 27
// and 31, and 28 to 30, sharing one. Any other value, 0 or a negative one included, falls to the
// default, which names the number.
std::string ShellErrorText(int launchResult) {
  if (launchResult > 32) return {};
  switch (launchResult) {
    case 2: return "The path/file doesn't exist any more.";
    case 3: return "The path is invalid.";
    case 5: return "Access is denied to this application.";
    case 8: return "Insufficient memory (reboot is advised).";
    case 11: return "Invalid file format.";
    case 26: return "Sharing violation (the file is probably in use).";
    case 27:
    case 31: return "No valid system viewer for this file type.";
    case 28:
    case 29:
    case 30: return "DDE error.";
    case 32: return "DLL error.";
    default: return "Unknown error, code: " + std::to_string(launchResult);
  }
}

// The success check is repeated here so that a success never opens a box with an empty message.
void ReportShellError(UserPort& port, int launchResult) {
  if (launchResult > 32) return;
  ShowMessageBox(port, ShellErrorText(launchResult), MessageStyle::Error, kShellErrorCaption);
}

}  // namespace tarnwick
