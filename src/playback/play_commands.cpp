// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/play_commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/message_box.h"
#include "playback/play_list.h"
#include "playback/shell_error.h"

namespace tarnwick {

namespace {

// An empty path is refused before the file system is asked. An error while checking, such as a
// folder that may not be read, counts as a missing file, because the error_code overload returns
// false then.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

// The outcome of a launch that was tried: it carries the launcher's result and leaves the
// multiple-files control enabled.
PlayOutcome Launched(int result) { return {true, result, false}; }

// The least number of names a multiple play accepts, and the warning shown when the list is
// shorter.
struct MultipleRule {
  size_t minimum;
  const char* refusal;
};

// The checks run in a fixed order: a known player, then the list's length, then at least one file
// still on disk. Only the length refusal sets disableMultipleControl; the other refusals return
// the empty outcome with nothing launched.
PlayOutcome PlayMultiple(PlayContext& context, const std::vector<std::string>& list, bool m3uList,
                         const MultipleRule& rule) {
  if (!context.player.Known()) {
    // Also with the m3u way: the list is meant for the same player.
    ShowWarning(context.port, "No mp3 player seems to be registered.\r\nPlaying multiple files requires one.");
    return {};
  }
  // For example, the loaded rule has a minimum of 2, so a list of one name shows "No multiple
  // loaded files to play" and the window disables MenuQue1.
  if (list.size() < rule.minimum) {
    ShowWarning(context.port, rule.refusal);
    return {false, 0, true};
  }
  // A single file still on disk is enough to go on.
  if (std::none_of(list.begin(), list.end(), FileExists)) {
    ShowWarning(context.port, "All files have been deleted, moved or renamed in the meantime.");
    return {};
  }
  // Every name goes, also those whose files are gone: the player says which it cannot find.
  if (m3uList) return writem3u(context, list);
  return Launched(PlayWithParameters(context, list));
}

}  // namespace

// Choosing the list sets only bit 6. Choosing parameters clears bits 6 and 7 together: flags 197
// become 197 & ~192 = 5, and flags 5 with the list chosen become 69.
uint8_t WithM3uChoice(uint8_t optFlags, bool m3uList) {
  if (m3uList) return static_cast<uint8_t>(optFlags | kOptM3uList);
  return static_cast<uint8_t>(optFlags & ~(kOptM3uList | kOptM3uListSpare));
}

int PlaySingleFile(PlayContext& context, const std::string& path) {
  int result = context.launcher.OpenWithDefault(path);
  // A result of -1 counts as a missing association too. A direct start that fails is reported as
  // NoAssociation, not as the Start code: any result above 32 becomes Succeeded (33). The user is
  // told once, of the final result.
  if ((result == LaunchResult::NoAssociation || result == -1) && context.player.Known()) {
    // The type has no handler of its own: the mp3 player is asked directly.
    const int direct = context.launcher.Start(PlayerLaunch(context.player, {path}));
    result = direct > 32 ? LaunchResult::Succeeded : LaunchResult::NoAssociation;
  }
  ReportShellError(context.port, result);
  return result;
}

// Files are not checked here; PlayerLaunch makes each relative name absolute before the player
// gets it.
int PlayWithParameters(PlayContext& context, const std::vector<std::string>& files) {
  const int result = context.launcher.Start(PlayerLaunch(context.player, files));
  ReportShellError(context.port, result);
  return result;
}

PlayOutcome writem3u(PlayContext& context, const std::vector<std::string>& files) {
  const std::string list = WritePlayList(context.port, context.dataDir, files);
  // An empty path means WritePlayList has already told the user why, so nothing is opened.
  if (list.empty()) return {};
  // The list is complete on disk once closed: the opener can read it at once.
  const int result = context.launcher.OpenWithDefault(list);
  ReportShellError(context.port, result);
  return Launched(result);
}

PlayOutcome PlaySource(PlayContext& context, const std::string& current, const std::vector<std::string>& loaded,
                       bool m3uList) {
  // With two or more loaded files the current file plays no part. Two names also meet the loaded
  // minimum of 2, so the too-short refusal cannot arise on this path.
  if (loaded.size() >= 2) return PlayMultipleLoaded(context, loaded, m3uList);
  if (!FileExists(current)) {
    ShowWarning(context.port, "Source file was moved or erased in the meantime.");
    return {};
  }
  return Launched(PlaySingleFile(context, current));
}

PlayOutcome PlayTarget(PlayContext& context, const std::string& lastSavedTarget) {
  // An empty target, when nothing has been saved yet, fails FileExists and gets the same warning.
  if (!FileExists(lastSavedTarget)) {
    ShowWarning(context.port, "The file was moved or renamed in the meantime.");
    return {};
  }
  return Launched(PlaySingleFile(context, lastSavedTarget));
}

PlayOutcome PlayPreview(PlayContext& context, const std::string& current, const WritePreview& writePreview) {
  if (!FileExists(current)) {
    ShowWarning(context.port, "Source file was moved or erased in the meantime.");
    return {};
  }
  // dataDir ends in "/", so plain concatenation gives the full path.
  std::string written = context.dataDir + kPreviewFileName;
  if (!writePreview(PreviewSlot::First, written)) {
    // As a rule the player still holds the first preview; the second one is free.
    written = context.dataDir + kPreviewFile2Name;
    // The second slot is tried only after the first write has failed. If both fail, nothing is
    // opened.
    if (!writePreview(PreviewSlot::Second, written)) {
      ShowMessageBox(context.port,
                     "You may need to close your mp3 player so that the\r\ntemporary mp3 file can be overwritten and "
                     "then played.",
                     MessageStyle::Warning, "ERROR");
      return {};
    }
  }
  const int result = context.launcher.OpenWithDefault(written);
  ReportShellError(context.port, result);
  return Launched(result);
}

PlayOutcome PlayCut(PlayContext& context, const std::string& current, const WriteCuts& writeCuts, bool m3uList) {
  if (!FileExists(current)) {
    ShowWarning(context.port, "Source file was moved or erased in the meantime.");
    return {};
  }
  const std::vector<std::string> files = writeCuts(context.dataDir);
  // An empty list means writeCuts has already told the user why.
  if (files.empty()) return {};
  // A single cut goes to the desktop's association, falling back to the player. Two cuts go
  // through PlayMultiple with a minimum of 1, so they are never refused as too few.
  if (files.size() == 1) return Launched(PlaySingleFile(context, files.front()));
  return PlayMultiple(context, files, m3uList, {1, "No cut to play"});
}

PlayOutcome PlayMultipleLoaded(PlayContext& context, const std::vector<std::string>& loaded, bool m3uList) {
  return PlayMultiple(context, loaded, m3uList, {2, "No multiple loaded files to play"});
}

PlayOutcome PlayMultipleSaved(PlayContext& context, const std::vector<std::string>& saved, bool m3uList) {
  return PlayMultiple(context, saved, m3uList, {1, "No multiple saved files to play"});
}

}  // namespace tarnwick
