// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/batch_order.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "output/target_names.h"

namespace tarnwick {

std::string PathIdentity(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute.lexically_normal() : canonical).string();
}

std::vector<int64_t> EarlierFilesToWaitFor(const std::vector<std::string>& files, const BatchSettings& settings) {
  std::vector<int64_t> waitFor(files.size(), -1);
  std::unordered_map<std::string, int64_t> lastUser;  // path identity -> the last file that used it
  for (size_t i = 0; i < files.size(); ++i) {
    // Whether a file is written is known only after its analysis: its target counts either way.
    const std::string paths[] = {PathIdentity(files[i]),
                                 PathIdentity(BatchTarget(settings.saveMode, files[i], settings.folders))};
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
