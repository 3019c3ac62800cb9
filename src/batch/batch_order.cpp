// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_order.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "output/target_names.h"

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

// Absolute and with its links followed as far as it exists; lexically normal where that fails.
std::string Resolved(const fs::path& absolute) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute.lexically_normal() : canonical).string();
}

}  // namespace

std::string PathIdentities::Of(const std::string& path) {
  // An existing file is its device and inode: two names of it (a link, a bind mount, a hard link)
  // are one file. A name not there yet is its folder's device and inode and the name in it.
  struct stat file {};
  if (::stat(path.c_str(), &file) == 0)
    return "file " + std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
  const fs::path resolved = ResolvedName(path);
  auto [entry, added] = folderIds_.try_emplace(resolved.parent_path().string());
  if (added) {
    struct stat folder {};
    entry->second = ::stat(entry->first.c_str(), &folder) == 0
                        ? "in " + std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "/"
                        : "at " + entry->first + "/";
  }
  return entry->second + resolved.filename().string();
}

fs::path PathIdentities::ResolvedName(const std::string& path) {
  fs::path named = path;
  if (named.is_relative()) {
    std::error_code ec;
    if (currentFolder_.empty()) currentFolder_ = fs::current_path(ec).string();
    named = fs::path(currentFolder_) / named;
  }
  // ".." after a link leads where the link points, not back where it stands: such a path, and a
  // name that is a link itself, is resolved whole; a plain name joins its resolved folder.
  std::error_code ec;
  if (std::find(named.begin(), named.end(), fs::path("..")) != named.end()) return Resolved(named);
  named = named.lexically_normal();
  const std::string name = named.filename().string();
  const fs::path folder = named.parent_path();
  if (name.empty() || fs::is_symlink(named, ec)) return Resolved(named);
  auto [entry, added] = folders_.try_emplace(folder.string());
  if (added) entry->second = Resolved(folder);
  return (fs::path(entry->second) / name).string();
}

std::vector<int64_t> EarlierFilesToWaitFor(const std::vector<std::string>& files, const BatchSettings& settings) {
  std::vector<int64_t> waitFor(files.size(), -1);
  std::unordered_map<std::string, int64_t> lastUser;  // path identity -> the last file that used it
  PathIdentities identities;
  for (size_t i = 0; i < files.size(); ++i) {
    // Whether a file is written is known only after its analysis: its target counts either way.
    const std::string paths[] = {identities.Of(files[i]),
                                 identities.Of(BatchTarget(settings.saveMode, files[i], settings.folders))};
    for (const std::string& path : paths) {
      const auto [entry, added] = lastUser.try_emplace(path, static_cast<int64_t>(i));
      // A file whose target is its own source shares that path with nobody but itself.
      if (!added && entry->second != static_cast<int64_t>(i)) {
        waitFor[i] = std::max(waitFor[i], entry->second);
        entry->second = static_cast<int64_t>(i);
      }
    }
  }
  return waitFor;
}

}  // namespace tarnwick
