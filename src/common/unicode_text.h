// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between the program's UTF-8 texts and the UTF-16 and single-byte encodings found
// in settings files and tags. Malformed input becomes U+FFFD, never an error.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarnwick {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// ISO-8859-1: every byte is the code point of the same number.
std::string Latin1ToUtf8(std::span<const uint8_t> bytes);
// Windows-1252: ISO-8859-1 but for 0x80..0x9F (byte 0x80 is the euro sign).
std::string Windows1252ToUtf8(std::span<const uint8_t> bytes);

}  // namespace tarnwick
