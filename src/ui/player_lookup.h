// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's mp3 player and the launcher that starts it, looked up on the first play command
// rather than at start-up.
#pragma once

#include <memory>
#include <string>

#include "playback/launcher.h"
#include "playback/play_commands.h"
#include "playback/player_command.h"

namespace tarnwick::ui {

class PlayerLookup {
 public:
  PlayContext Context(UserPort& port, const std::string& dataDir);

 private:
  bool looked_ = false;
  PlayerCommand player_;
  std::unique_ptr<Launcher> launcher_;
};

}  // namespace tarnwick::ui
