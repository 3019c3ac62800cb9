// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/player_lookup.h"

namespace tarnwick::ui {

// Runs the player search and creates the launcher only on the first call; every later call hands
// back that same player and launcher.
PlayContext PlayerLookup::Context(UserPort& port, const std::string& dataDir) {
  if (!looked_) {
    player_ = FindRegisteredPlayer();
    launcher_ = std::make_unique<DesktopLauncher>();
    looked_ = true;
  }
  return PlayContext{port, *launcher_, player_, dataDir};
}

}  // namespace tarnwick::ui
