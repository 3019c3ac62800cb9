// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// A JSON string literal, quotes included. Control characters are escaped; bytes that are not
// valid UTF-8 (file names may hold any bytes) become U+FFFD so the output is always valid JSON.
std::string JsonString(std::string_view text);

// True when `text` is well-formed UTF-8: no stray or missing continuation bytes, overlong forms,
// surrogates or code points beyond U+10FFFF.
bool IsUtf8(std::string_view text);

// The bytes of `text` as a JSON array of numbers 0..255, "[104,105]" for "hi": what keeps a file
// name that is not UTF-8 whole.
std::string JsonByteArray(std::string_view text);

}  // namespace tarnwick
