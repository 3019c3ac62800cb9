// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup_message.h"

#include "app/settings_file.h"
#include "common/message_box.h"

namespace tarnwick {

// Only ReadAndReset lets the run go on, because ReadSettings has already put the defaults into the
// options. The other two codes end the program. None and any unknown code show no box and return
// false.
bool ShowStartupMessage(UserPort& port, uint8_t code) {
  switch (code) {
    case StartupCode::NoDataFolder:
      ShowMessageBox(port, "No folder for the settings could be found or created.", MessageStyle::Error,
                     " fatal error");
      return true;
    case StartupCode::CannotWrite:
      ShowMessageBox(port, "Unable to write the configuration file.", MessageStyle::Error, " fatal error");
      return true;
    case StartupCode::ReadAndReset:
      ShowMessageBox(port, "Error reading the configuration file.\r\nOptions reset.", MessageStyle::Warning, " error");
      return false;
    default: return false;
  }
}

}  // namespace tarnwick
