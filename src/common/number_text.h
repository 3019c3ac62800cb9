// SPDX-License-Identifier: GPL-3.0-or-later
// Number texts shown to the user: always "." as the decimal point, whatever the locale.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace tarnwick {

// Fixed-point text of a non-negative value with `decimals` (0..6) places, rounded half to even;
// with `trim`, trailing zeros behind the point and then a lone point are dropped.
std::string FormatFixed(double value, int decimals, bool trim);

// Decimal text with leading "0"s up to `width` characters.
std::string FormatZeroPadded(int32_t value, unsigned width);

// Decimal text with "," between groups of three digits: 1234567 -> "1,234,567".
std::string FormatThousands(int64_t value);

// std::from_chars for a double (general format, "." as the point), also where the standard
// library lacks it: the libc++ of Debian's emscripten declares it deleted, and the browser build
// then reads the number with strtod in the "C" locale, held to what from_chars accepts.
std::from_chars_result FromCharsDouble(const char* first, const char* last, double& value);
// That reading by strtod, which the tests compare with std::from_chars.
std::from_chars_result FromCharsDoubleByStrtod(const char* first, const char* last, double& value);

}  // namespace tarnwick
