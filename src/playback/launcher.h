// SPDX-License-Identifier: GPL-3.0-or-later
// Handing files to other programs. Both ways report a launch result in the program's long-standing
// codes: above 32 the launch succeeded, 32 or below names what went wrong (see shell_error.h).
#pragma once

#include <string>
#include <vector>

#include "playback/player_command.h"

namespace tarnwick {

namespace LaunchResult {
inline constexpr int Succeeded = 33;      // any value above 32 means success
inline constexpr int Failed = 0;          // the system gave no reason
inline constexpr int FileNotFound = 2;    // the file (or the program) does not exist
inline constexpr int AccessDenied = 5;    // the program exists but may not be run
inline constexpr int NoAssociation = 31;  // no program is associated with the file's type
}  // namespace LaunchResult

// A program and its argument list, exactly as the new process receives them: no shell ever sees
// them, so no character of a file name can change the command.
struct LaunchRequest {
  std::string program;
  std::vector<std::string> arguments;
  friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

// The player started on `files`, in order, between its fixed arguments. A relative name is made
// absolute first, so that no name can pass for an option of the player.
LaunchRequest PlayerLaunch(const PlayerCommand& player, const std::vector<std::string>& files);

class Launcher {
 public:
  virtual ~Launcher() = default;
  // The desktop's "open": the file goes to the program associated with its type.
  virtual int OpenWithDefault(const std::string& path) = 0;
  // Starts the program detached from this one.
  virtual int Start(const LaunchRequest& request) = 0;
};

// The launcher of a Linux desktop: xdg-mime answers which program handles a type, xdg-open opens
// the file, and QProcess starts programs from an argument list.
class DesktopLauncher : public Launcher {
 public:
  int OpenWithDefault(const std::string& path) override;
  int Start(const LaunchRequest& request) override;
};

}  // namespace tarnwick
