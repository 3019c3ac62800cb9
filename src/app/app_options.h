// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the program remembers between runs: option choices, folders, the recent files and
// the places of its four windows. Texts are UTF-8 here; the settings file holds them as UTF-16.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarnwick {

// The file's name inside the data folder.
inline constexpr const char* kSettingsFileName = "tarnwick.ini";
// Its companion beside it, "threshold_db=-45": the level method's threshold, written only when it
// is not the default, so that the settings file itself keeps the layout older versions read.
inline constexpr const char* kLevelSettingsFileName = "tarnwick-level.ini";
inline constexpr int32_t kDefaultLevelSetting = -50;  // dBFS
inline constexpr int32_t kLowestLevelSetting = -90;
inline constexpr int32_t kHighestLevelSetting = -1;
// The folder text that replaces any text too long for the file, and the start value of the two
// dialog folders until the settings are read.
inline constexpr const char* kRootFolderText = "/";

// The bits of AppOptions.OptFlags.
namespace OptFlag {
inline constexpr uint8_t OnErrorBits = 0x03;    // 0 fail, 1 prompt, 2 try to continue
inline constexpr uint8_t SaveAsBits = 0x0C;     // the save-as mode 0..3, shifted by 2
inline constexpr uint8_t AutoRemoveBit = 0x10;  // RIFF and unknown data are checked by themselves
inline constexpr uint8_t SubfolderBit = 0x20;   // a dropped folder brings its subfolders
inline constexpr uint8_t M3uBit = 0x40;         // several files go to the player as an m3u list
inline constexpr uint8_t UnusedBit = 0x80;
}  // namespace OptFlag

// Bit 3 of LeaveMethod: the gain picture is shown under the controls. On in a new settings file;
// an older file keeps whatever its bit 3 holds.
inline constexpr uint8_t kLeaveMethodPictureBit = 0x08;

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Fields in file order. Widths in the file: std::string is a text, int32_t four bytes, uint8_t one.
struct AppOptions {
  std::string LastSaveDir = kRootFolderText;  // with its trailing "/"
  std::string LastOpenDir = kRootFolderText;  // with its trailing "/"
  int32_t MainLeft = 0;
  int32_t MainTop = 0;
  int32_t AboutLeft = 0;
  int32_t AboutTop = 0;
  uint8_t OptFlags = 0;                  // bits 0-1 on error, 2-3 save as, 4 RIFF/unknown removal, 5 subfolders, 6 m3u
  uint8_t AutoUse = 0;                   // low four bits the beginning, high four bits the end
  uint8_t LeaveMethod = 0;               // 0..2; bits 2 to 7 kept as read
  std::array<int32_t, 2> LeaveFrames{};  // beginning, end
  int32_t MultiSaveLeft = 0;
  int32_t MultiSaveTop = 0;
  std::string BatchSaveDir;
  uint8_t BatchSaveMode = 0;
  int32_t ErrorLeft = 0;
  int32_t ErrorTop = 0;
  uint8_t NoChangeMode = 0;  // 0..2; a larger value read from the file becomes 1
  int32_t ErrorWidth = 0;
  int32_t ErrorHeight = 0;
  uint8_t ErrorMaximized = 0;
  uint8_t RememberLeave = 0;  // 0 never, 1 within one run, 2 also across runs
  std::string SameNameDir;
  std::array<std::string, 5> RecentFiles;           // entry 0 the most recent; the file holds entry 4 first
  int32_t LevelThresholdDb = kDefaultLevelSetting;  // in the companion file, not in the settings file

  friend bool operator==(const AppOptions&, const AppOptions&) = default;
};

}  // namespace tarnwick
