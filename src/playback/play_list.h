// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary play list that hands several files to the desktop at once: "#EXTM3U" and one
// name per line, CR LF after each. Plain ASCII names go to "tarnwick.m3u"; a list with any other
// character goes to "tarnwick.m3u8" in UTF-8 without a byte-order mark.
#pragma once

#include <string>
#include <vector>

#include "common/user_port.h"

namespace tarnwick {

inline constexpr const char* kPlayListName = "tarnwick.m3u";
inline constexpr const char* kPlayListName8 = "tarnwick.m3u8";

struct PlayList {
  std::string fileName;  // kPlayListName or kPlayListName8
  std::string bytes;     // the whole file
  int skippedNames = 0;  // names that cannot stand on a line of their own
};

// Skips empty names, names holding a line break (the rest of the name would read as another
// entry) and, in the UTF-8 list, names that are not valid UTF-8.
PlayList BuildPlayList(const std::vector<std::string>& names);

// Writes the list into `dataDir` (with its trailing "/"), replacing an earlier one of the same
// name; the list of the other name is left alone. Returns the written file, or empty after telling
// the user why it could not be written (a partial list is removed).
std::string WritePlayList(UserPort& port, const std::string& dataDir, const std::vector<std::string>& names);

}  // namespace tarnwick
