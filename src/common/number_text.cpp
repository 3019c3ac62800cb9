// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tarnwick {

// The value is multiplied by ten `decimals` times, rounded to an integer, and the point is then
// put `decimals` digits from the right. For example, 1.25 with one decimal scales to 12.5,
// nearbyint rounds the tie to the even 12, and the result is "1.2".
std::string FormatFixed(double value, int decimals, bool trim) {
  double scaled = value;
  for (int d = 0; d < decimals; ++d) scaled *= 10.0;
  // nearbyint under the default rounding mode rounds ties to even.
  const auto rounded = static_cast<int64_t>(std::nearbyint(scaled));
  // Zeros go in front until one digit stands before the point: 0.05 with two decimals rounds to 5,
  // which becomes "005" and then "0.05".
  std::string text = std::to_string(rounded);
  while (text.size() < static_cast<size_t>(decimals) + 1) text.insert(text.begin(), '0');
  text.insert(text.end() - decimals, '.');
  // Zeros are dropped only while a point remains, then a trailing point: "2.50" becomes "2.5", and
  // "3.00" becomes "3".
  if (trim) {
    while (!text.empty() && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

// Text already `width` characters or longer comes back unchanged; 7 with width 3 gives "007".
std::string FormatZeroPadded(int32_t value, unsigned width) {
  std::string text = std::to_string(value);
  while (text.size() < width) text.insert(text.begin(), '0');
  return text;
}

std::string FormatThousands(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of digits behind it is a multiple of three.
    // 1234567 has seven digits, so commas go before index 1 and index 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  // The sign is added after grouping, so no comma ever follows it.
  return value < 0 ? "-" + out : out;
}

// The library's feature macro picks the branch at compile time.
std::from_chars_result FromCharsDouble(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return FromCharsDoubleByStrtod(first, last, value);
#endif
}

std::from_chars_result FromCharsDoubleByStrtod(const char* first, const char* last, double& value) {
  const char* digits = first;
  // Only one leading '-' is skipped. The check below then rejects an empty rest, a '+', a space or
  // any character from '\t' to '\r'.
  if (digits != last && *digits == '-') ++digits;
  // strtod also takes leading blanks, a '+' and hexadecimal numbers ("0x1p3"); from_chars takes
  // none of them, and reads "0x1p3" as the 0 in front of the x.
  if (digits == last || *digits == '+' || *digits == ' ' || (*digits >= '\t' && *digits <= '\r')) {
    return {first, std::errc::invalid_argument};
  }
  std::string text(first, last);
  // The copy is cut just behind the "0", so strtod reads 0 and stop lands on the x. For "-0x1p3"
  // the copy becomes "-0".
  if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    text.resize(static_cast<size_t>(digits + 1 - first));
  }
  errno = 0;
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  // The copy starts at `first`, so its end offset maps straight back into the caller's range.
  const char* const stop = first + (end - text.c_str());
  // On overflow `value` is left untouched, but stop still points behind the number.
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = read;
  return {stop, std::errc()};
}

}  // namespace tarnwick
