// SPDX-License-Identifier: GPL-3.0-or-later
// The program's data folder: the settings file, the preview files and the play lists live there.
// It belongs to one user; a folder shared by all users would let one of them replace the fixed
// file names another user's copy writes and plays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// Set to a folder, it is used as the data folder instead of the user's own (tests use it).
inline constexpr const char* kDataDirVariable = "TARNWICK_DATA_DIR";
inline constexpr const char* kDataFolderName = "Tarnwick";

struct DataDirLookup {
  std::string dataDir;  // with its trailing "/"; empty when startupError is 1
  uint8_t startupError = 0;
};

// `overrideDir` when not empty (made absolute, created if missing, one level); else
// `userDataFolder` + "Tarnwick/", created with any missing parent. No usable folder gives start-up
// code 1. A folder that cannot be created is not reported here: it shows when the settings are
// written.
DataDirLookup PrepareDataDir(std::string_view overrideDir, std::string_view userDataFolder);

// PrepareDataDir from $TARNWICK_DATA_DIR and the user's data location.
DataDirLookup FindDataDir();

// The user's home folder, without a trailing "/".
std::string UserHomeFolder();

}  // namespace tarnwick
