// SPDX-License-Identifier: GPL-3.0-or-later
// The names the window has loaded: the working list, the current file of single mode, the list of
// multi mode and what a batch saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::ui {

struct FileList {
  std::vector<std::string> Names;
  int32_t Count = 0;
  bool Multi = false;
  std::string Current;
  std::vector<std::string> Loaded;
  std::vector<std::string> Saved;
  int32_t FolderCount = 0;
  int32_t SubfolderCount = 0;
};

}  // namespace tarnwick::ui
