// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/json_text.h"

#include <cstdio>
#include <string>

#include "common/unicode_text.h"

namespace tarnwick {

// The escaping runs on the text after a round trip through UTF-16. Every byte of a multi-byte
// sequence is 0x80 or above, so only ASCII quotes, backslashes and control bytes are ever
// rewritten.
std::string JsonString(std::string_view text) {
  const std::string valid = Utf16ToUtf8(Utf8ToUtf16(text));
  std::string out = "\"";
  out.reserve(valid.size() + 2);
  for (const char ch : valid) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

// Each step reads one sequence. The lead byte fixes the length, the lowest code point allowed and
// the first payload bits, and each continuation byte adds six more bits.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t least = 0;  // below it the form is overlong
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, codePoint = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, codePoint = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, codePoint = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, before any byte past the end is read.
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, which is below 0x80, so it is rejected as overlong. ED A0 80 decodes to
    // 0xD800, a surrogate, and is rejected too.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Empty text gives "[]". The comma is added only once the array holds at least one number, which
// is what out.size() > 1 tests.
std::string JsonByteArray(std::string_view text) {
  std::string out = "[";
  for (const char ch : text) {
    if (out.size() > 1) out.push_back(',');
    out += std::to_string(static_cast<unsigned char>(ch));
  }
  out.push_back(']');
  return out;
}

}  // namespace tarnwick
