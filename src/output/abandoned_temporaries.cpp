// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/abandoned_temporaries.h"

#include <filesystem>

#include "common/replacement_file.h"
#include "output/target_names.h"

namespace tarnwick {

// Stream targets have no folder to sweep.
void AbandonedTemporarySweep::BeforeWritingInto(const std::string& target) {
  if (IsStreamTarget(target)) return;
  const std::string folder = std::filesystem::path(FollowLinks(target)).parent_path().string();
  {
    const std::lock_guard lock(mutex_);
    // The insert fails for a folder already recorded, so each folder is swept at most once per
    // object. The lock is dropped before the slow removal, and its result is ignored.
    if (!swept_.insert(folder).second) return;
  }
  (void)RemoveAbandonedTemporaries(folder, kTemporarySuffix);
}

}  // namespace tarnwick
