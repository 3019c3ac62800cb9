// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v2_text.h"

#include "common/unicode_text.h"

namespace tarnwick {
namespace {

// Both UTF-16 encodings end a content descriptor with two zero bytes rather than one, which is why
// ValueStartAfterDescriptor asks here first.
bool IsUtf16(uint8_t encoding) {
  return encoding == TextEncoding::Utf16WithBom || encoding == TextEncoding::Utf16BigEndian;
}

// Stops at the first zero byte, so a frame holding several zero-separated values shows only the
// first; bytes 32 and above go through AppendUtf8 one at a time.
std::string DecodeLatin1Value(std::span<const uint8_t> bytes) {
  std::string out;
  for (const uint8_t b : bytes) {
    if (b == 0) break;
    if (b == 10) {
      out += "\r\n";
    } else if (b >= 32) {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string DecodeUtf16Value(std::span<const uint8_t> bytes, bool bigEndian) {
  std::u16string units;
  // Bytes are taken in pairs, so a trailing odd byte is ignored: 5 bytes give 2 units.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit =
        static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i]);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return Utf16ToUtf8(units);
}

std::string DecodeUtf8Value(std::span<const uint8_t> bytes) {
  // n counts the bytes before the first zero, so the conversion never sees the terminator or
  // anything after it.
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  // A round trip through UTF-16 replaces malformed sequences with U+FFFD.
  return Utf16ToUtf8(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), n)));
}

}  // namespace

// kept never exceeds i, so each write lands on a byte already read. previous holds the original
// byte, not the kept one: FF 00 00 becomes FF 00, because the second zero follows a zero.
size_t RemoveUnsynchronisation(std::span<uint8_t> bytes) {
  size_t kept = 0;
  uint8_t previous = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (!(b == 0 && i > 0 && previous == 255)) bytes[kept++] = b;
    previous = b;
  }
  return kept;
}

size_t ValueStartAfterDescriptor(std::span<const uint8_t> bytes, uint8_t encoding) {
  if (IsUtf16(encoding)) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // Only even offsets are tested, so a zero high byte followed by a zero low byte cannot end
      // the descriptor: in 41 00 00 42 the pair at offset 1 is skipped.
      if (bytes[i] == 0 && bytes[i + 1] == 0) return i + 2;
    }
    // With no terminator the caller's subspan leaves an empty value.
    return bytes.size();
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0) return i + 1;
  }
  return bytes.size();
}

std::string DecodeFrameValue(std::span<const uint8_t> bytes, uint8_t encoding) {
  switch (encoding) {
    case TextEncoding::Utf16WithBom: {
      bool bigEndian = false;
      // FF FE selects little-endian and FE FF big-endian; without either mark the bytes are read
      // little-endian and the first two are kept as text.
      if (bytes.size() >= 2 && ((bytes[0] == 255 && bytes[1] == 254) || (bytes[0] == 254 && bytes[1] == 255))) {
        bigEndian = bytes[0] == 254;
        bytes = bytes.subspan(2);
      }
      return DecodeUtf16Value(bytes, bigEndian);
    }
    case TextEncoding::Utf16BigEndian: return DecodeUtf16Value(bytes, true);
    case TextEncoding::Utf8: return DecodeUtf8Value(bytes);
    default: return DecodeLatin1Value(bytes);
  }
}

// Each byte that is not a continuation byte counts one unit, and a lead byte of F0 or more counts
// a second: "é" (C3 A9) is 1, F0 9F 98 80 is 2.
size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (const char c : utf8) {
    const auto b = static_cast<uint8_t>(c);
    if ((b & 0xC0) != 0x80) ++units;  // a lead byte or ASCII
    if (b >= 0xF0) ++units;           // four-byte sequences need a surrogate pair
  }
  return units;
}

}  // namespace tarnwick
