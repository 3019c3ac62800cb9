// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps a batch worked on by several jobs at once equal to the sequential run: a file that
// reads or writes a path an earlier file reads or writes (the same source twice, two sources with
// one target, the target of one the source of another) must meet that path as the earlier file
// left it, so it starts only once that file is done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/batch_run.h"

namespace tarnwick {

// Per file: the index of the last earlier file it shares a source or target with, or -1.
std::vector<int64_t> EarlierFilesToWaitFor(const std::vector<std::string>& files, const BatchSettings& settings);

// What identifies the file a path reaches: the device and inode of an existing file (so a link,
// a bind mount or a hard link is the same file), else the device and inode of its folder and the
// name. Costs one stat per path; each folder is resolved once.
class PathIdentities {
 public:
  std::string Of(const std::string& path);

 private:
  // Absolute, with the links of the existing part followed.
  std::filesystem::path ResolvedName(const std::string& path);

  std::string currentFolder_;
  std::unordered_map<std::string, std::string> folders_;    // folder as named -> resolved
  std::unordered_map<std::string, std::string> folderIds_;  // resolved folder -> its identity
};

}  // namespace tarnwick
