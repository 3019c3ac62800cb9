// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tarnwick {

inline constexpr char kPathSeparator = '/';

// Appends "/" unless the path is empty or already ends with one.
std::string WithTrailingSeparator(std::string path);

}  // namespace tarnwick
