// SPDX-License-Identifier: GPL-3.0-or-later
// The five play commands of the main window, free of the window: every input comes in as an
// argument and the user is reached through the port. The window asks IsBusy first and keeps its
// PlayerHandoff flag set around each call (the preview lets pending events run while it writes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/user_port.h"
#include "playback/launcher.h"
#include "playback/player_command.h"

namespace tarnwick {

inline constexpr const char* kPreviewFileName = "tarnwick.Preview.mp3";
inline constexpr const char* kPreviewFile2Name = "tarnwick.Prevyu.mp3";
// "Play the cut": the frames around the beginning's cut, and around the end's (or one file for
// both when they meet).
inline constexpr std::array<const char*, 2> kCutFileNames = {"tarnwick.Cut1.mp3", "tarnwick.Cut2.mp3"};

// Bit 6 of AppOptions.OptFlags: several files are played through a temporary m3u list.
inline constexpr uint8_t kOptM3uList = 64;
// Bit 7 has no use of its own; choosing parameters clears it together with bit 6.
inline constexpr uint8_t kOptM3uListSpare = 128;

inline bool UsesM3uList(uint8_t optFlags) { return (optFlags & kOptM3uList) != 0; }
// MenuM3uClick (true) and MenuDefCallClick (false).
uint8_t WithM3uChoice(uint8_t optFlags, bool m3uList);

struct PlayContext {
  UserPort& port;
  Launcher& launcher;
  const PlayerCommand& player;  // found once at start-up
  std::string dataDir;          // with its trailing "/"
};

enum class PreviewSlot { First, Second };
// Writes the trimmed current file to `path` (the window's preview write, mode Preview for the
// first slot, Preview2 for the second); true when it succeeded.
using WritePreview = std::function<bool(PreviewSlot slot, const std::string& path)>;

struct PlayOutcome {
  bool launched = false;  // a launch was tried; `launchResult` holds its result
  int launchResult = 0;
  // The list was too short: the window disables MenuQue1 (loaded) or MenuQue2 (saved).
  bool disableMultipleControl = false;
};

// playsrcmenuClick: the current file, or all loaded files when two or more are loaded.
PlayOutcome PlaySource(PlayContext& context, const std::string& current, const std::vector<std::string>& loaded,
                       bool m3uList);
// playmenuClick: the last saved target; empty when nothing was saved yet.
PlayOutcome PlayTarget(PlayContext& context, const std::string& lastSavedTarget);
// PlayPreviewMenuClick: writes the preview to the first file, or to the second when the first
// cannot be written, and opens what was written.
PlayOutcome PlayPreview(PlayContext& context, const std::string& current, const WritePreview& writePreview);
// "Play the cut": `writeCuts` writes the files around the cuts into the data folder and gives their
// paths (none when it failed and said why); one is opened as a file, two as several files are.
using WriteCuts = std::function<std::vector<std::string>(const std::string& dataDir)>;
PlayOutcome PlayCut(PlayContext& context, const std::string& current, const WriteCuts& writeCuts, bool m3uList);
// MenuQue1Click and MenuQue2Click.
PlayOutcome PlayMultipleLoaded(PlayContext& context, const std::vector<std::string>& loaded, bool m3uList);
PlayOutcome PlayMultipleSaved(PlayContext& context, const std::vector<std::string>& saved, bool m3uList);

// The building blocks, each reporting its launch result.
int PlaySingleFile(PlayContext& context, const std::string& path);
int PlayWithParameters(PlayContext& context, const std::vector<std::string>& files);
// Writes the play list into the data folder and opens it; nothing is launched when the list could
// not be written (the user has been told).
PlayOutcome writem3u(PlayContext& context, const std::vector<std::string>& files);

}  // namespace tarnwick
