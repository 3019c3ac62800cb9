// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/paths.h"

namespace tarnwick {

std::string WithTrailingSeparator(std::string path) {
  // An empty path stays empty instead of becoming the root "/".
  if (!path.empty() && path.back() != kPathSeparator) path.push_back(kPathSeparator);
  return path;
}

}  // namespace tarnwick
