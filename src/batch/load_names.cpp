// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/load_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

bool HasMp3Extension(const std::string& name) {
  // A shorter name cannot end in ".mp3". The case is ignored, so "X.MP3" matches.
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".mp3";
}

bool IsFolder(const std::string& name) {
  std::error_code ec;
  // An error reads as "not a folder", so a missing path stays in the list as a plain name.
  return !name.empty() && fs::is_directory(name, ec);
}

struct FolderListing {
  std::vector<std::string> files;
  std::vector<std::string> subfolders;
};

// Sorted by name: the order the user sees in a file manager, the same on every run.
FolderListing ListFolder(const std::string& folder) {
  FolderListing listing;
  std::error_code ec;
  // An iteration error ends the listing with whatever was already gathered; an unreadable folder
  // lists nothing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (it->is_symlink(typeError)) {
      // A linked file is loaded; a linked folder is never entered.
      if (!it->is_directory(typeError) && HasMp3Extension(name)) listing.files.push_back(name);
      continue;
    }
    if (it->is_directory(typeError)) {
      // Subfolders whose names start with a dot are skipped, but files starting with a dot are
      // still loaded when their extension matches.
      if (!name.empty() && name.front() != '.') listing.subfolders.push_back(name);
    } else if (HasMp3Extension(name)) {
      listing.files.push_back(name);
    }
  }
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.subfolders.begin(), listing.subfolders.end());
  return listing;
}

}  // namespace

LoadedNames LoadNames(std::vector<std::string> names, bool includeSubfolders) {
  LoadedNames loaded;
  bool firstPass = true;
  bool again = true;
  // Each pass keeps plain names where they are and appends folder contents after them. Passes
  // repeat while any folder was expanded. For example, ["a.mp3","d"] becomes
  // ["a.mp3","d/x.mp3","d/s"], then d/s is expanded next. Counts come only from the first pass,
  // which holds the names as given.
  while (again && !names.empty()) {
    again = false;
    std::vector<std::string> kept;
    std::vector<std::string> appended;
    for (const std::string& name : names) {
      if (!IsFolder(name)) {
        kept.push_back(name);
        continue;
      }
      again = true;
      if (firstPass) ++loaded.FolderCount;
      const FolderListing listing = ListFolder(name);
      const std::string prefix = WithTrailingSeparator(name);
      for (const std::string& file : listing.files) appended.push_back(prefix + file);
      // Without subfolders, a folder's subfolders are dropped instead of being expanded on a later
      // pass.
      if (!includeSubfolders) continue;
      for (const std::string& sub : listing.subfolders) appended.push_back(prefix + sub);
      if (firstPass) loaded.SubfolderCount += static_cast<int32_t>(listing.subfolders.size());
    }
    kept.insert(kept.end(), appended.begin(), appended.end());
    names = std::move(kept);
    firstPass = false;
  }
  loaded.Names = std::move(names);
  return loaded;
}

std::vector<std::string> SplitNameList(std::string_view list, char separator) {
  std::vector<std::string> names;
  while (!list.empty()) {
    // Empty pieces are skipped, so "a;;b;" gives ["a","b"]. A last piece with no separator after
    // it ends at the list's size.
    const size_t end = std::min(list.find(separator), list.size());
    if (end > 0) names.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return names;
}

}  // namespace tarnwick
