// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::cli {

// A JSON string literal, quotes included. Control characters are escaped; bytes that are not
// valid UTF-8 (file names may hold any bytes) become U+FFFD so the output is always valid JSON.
std::string JsonString(std::string_view text);

}  // namespace tarnwick::cli
