// SPDX-License-Identifier: GPL-3.0-or-later
// The registered mp3 player: the desktop's default application for audio/mpeg, reduced from its
// desktop entry's Exec line to a program and the fixed arguments around the files. Everything here
// but FindRegisteredPlayer is pure text and file work, so it can be tested without a desktop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr const char* kPlayerMimeType = "audio/mpeg";

// The player is started as `program argumentsBefore... files... argumentsAfter...`, never through
// a shell. Empty `program`: no player is known.
struct PlayerCommand {
  std::string program;
  std::vector<std::string> argumentsBefore;
  std::vector<std::string> argumentsAfter;

  bool Known() const { return !program.empty(); }
  friend bool operator==(const PlayerCommand&, const PlayerCommand&) = default;
};

// Splits an Exec value (escapes of the entry file already undone) into the program and its
// arguments by the quoting rules of desktop entries. The first argument that holds a file field
// code (%f %F %u %U) is replaced by the files, all of them, whatever else it holds; later file
// field codes, %i %c %k and the deprecated codes are dropped; "%%" is a percent sign, quoted or
// not. Without a file field code the files go last. Environment variables are not expanded.
// An unterminated quote, an unknown field code or an empty line gives an empty command.
PlayerCommand ReduceExecLine(std::string_view exec);

// The Exec value of the [Desktop Entry] group of a desktop entry file's text, with the value
// escapes (\s \n \t \r \\) undone; none when the group or the key is missing.
std::optional<std::string> DesktopEntryExec(std::string_view fileText);

// The "applications" folders in the order desktop entries are looked up: $XDG_DATA_HOME (default
// ~/.local/share) first, then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
// Relative entries are ignored, as the base-directory rules ask. Values as read from the
// environment; an empty value means unset.
std::vector<std::string> ApplicationFolders(std::string_view dataHome, std::string_view dataDirs,
                                            std::string_view home);

// The file of a desktop file id such as "org.example.Player.desktop": the first folder that holds
// it directly, or in a subfolder whose path joined with "-" gives the id ("vendor/app.desktop"
// is "vendor-app.desktop"). Empty when none holds it.
std::string FindDesktopFile(std::string_view desktopId, const std::vector<std::string>& folders);

// The player of the desktop file id in the given folders; empty when the file is missing or its
// Exec line is unusable.
PlayerCommand PlayerFromDesktopId(std::string_view desktopId, const std::vector<std::string>& folders);

// Asks `xdg-mime query default audio/mpeg` and reduces the named entry; empty when the tool is
// missing, names nothing, or the entry is unusable. Run once at start-up. (It lives with the
// desktop launcher, the one part that starts processes.)
PlayerCommand FindRegisteredPlayer();

}  // namespace tarnwick
