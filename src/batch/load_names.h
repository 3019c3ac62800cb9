// SPDX-License-Identifier: GPL-3.0-or-later
// The load step's folder expansion: every folder among the names becomes the mp3 files it holds,
// and, with the subfolder option, its subfolders' files, level by level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct LoadedNames {
  std::vector<std::string> Names;  // files given first, then each folder's files, level by level
  int32_t FolderCount = 0;         // given names that were folders
  int32_t SubfolderCount = 0;      // subfolders found directly inside those (subfolder option on)
};

// A name that is not a folder stays as it is, even when it does not exist (the analysis reports
// it). Files ending in ".mp3" (any letter case) are taken, hidden ones included, in name order;
// hidden subfolders and linked subfolders are not entered, so a link loop cannot expand forever.
LoadedNames LoadNames(std::vector<std::string> names, bool includeSubfolders);

// The names of a list, one per `separator` ('\n', or '\0' as `find -print0` writes them), each
// kept byte for byte; empty entries (blank lines, a last separator) are left out.
std::vector<std::string> SplitNameList(std::string_view list, char separator);

}  // namespace tarnwick
