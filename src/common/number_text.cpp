// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/number_text.h"

#include <cmath>
#include <cstdlib>

namespace tarnwick {

std::string FormatFixed(double value, int decimals, bool trim) {
  double scaled = value;
  for (int d = 0; d < decimals; ++d) scaled *= 10.0;
  // nearbyint under the default rounding mode rounds ties to even.
  const auto rounded = static_cast<int64_t>(std::nearbyint(scaled));
  std::string text = std::to_string(rounded);
  while (text.size() < static_cast<size_t>(decimals) + 1) text.insert(text.begin(), '0');
  text.insert(text.end() - decimals, '.');
  if (trim) {
    while (!text.empty() && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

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
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return value < 0 ? "-" + out : out;
}

}  // namespace tarnwick
