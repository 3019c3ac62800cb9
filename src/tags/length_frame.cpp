// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/length_frame.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// The frame's text as it is laid out: the units of its characters and how to write them back.
struct LengthText {
  // 0 to 3. Encodings 1 and 2 read two-byte units; 0 and 3 read single bytes.
  uint8_t encoding = 0;
  size_t unitBytes = 1;
  bool bigEndian = true;
  std::vector<uint8_t> byteOrderMark;  // as the frame had it
  std::string ascii;                   // the characters up to the terminator, non-ASCII as '?'
  bool terminated = false;
};

// Encoding 2 is read big-endian. Encoding 1 takes its byte order from a leading mark (FE FF big,
// FF FE little) and is read little-endian without one. Reading stops at the first zero unit, and a
// trailing odd byte is ignored.
std::optional<LengthText> ReadText(std::span<const uint8_t> content) {
  if (content.empty() || content[0] > 3) return std::nullopt;
  LengthText text;
  text.encoding = content[0];
  auto rest = content.subspan(1);
  if (text.encoding == 1 || text.encoding == 2) {
    text.unitBytes = 2;
    text.bigEndian = text.encoding == 2;
    if (text.encoding == 1 && rest.size() >= 2 &&
        ((rest[0] == 0xFF && rest[1] == 0xFE) || (rest[0] == 0xFE && rest[1] == 0xFF))) {
      text.bigEndian = rest[0] == 0xFE;
      text.byteOrderMark.assign(rest.begin(), rest.begin() + 2);
      rest = rest.subspan(2);
    } else if (text.encoding == 1) {
      text.bigEndian = false;
    }
  }
  for (size_t i = 0; i + text.unitBytes <= rest.size(); i += text.unitBytes) {
    const unsigned unit = text.unitBytes == 1 ? rest[i]
                          : text.bigEndian    ? (rest[i] << 8) | rest[i + 1]
                                              : (rest[i + 1] << 8) | rest[i];
    if (unit == 0) {
      text.terminated = true;
      break;
    }
    text.ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return text;
}

// At most 15 digits keeps the value below 10^15, so it cannot overflow int64. A sign, a space, a
// '?' or empty text gives nullopt.
std::optional<int64_t> Number(const std::string& digits) {
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Keeps the encoding, the mark and whether a terminator follows. Each digit becomes one unit in
// the byte order read: '1' is written as 31 00 little-endian and as 00 31 big-endian.
std::vector<uint8_t> WriteText(const LengthText& text, int64_t ms) {
  std::vector<uint8_t> out;
  out.reserve(text.byteOrderMark.size() + 40);
  out.push_back(text.encoding);
  for (const uint8_t b : text.byteOrderMark) out.push_back(b);
  std::string digits = std::to_string(ms);
  if (text.terminated) digits.push_back('\0');
  for (const char c : digits) {
    if (text.unitBytes == 2 && text.bigEndian) out.push_back(0);
    out.push_back(static_cast<uint8_t>(c));
    if (text.unitBytes == 2 && !text.bigEndian) out.push_back(0);
  }
  return out;
}

}  // namespace

std::optional<int64_t> ReadLengthMs(std::span<const uint8_t> content) {
  const std::optional<LengthText> text = ReadText(content);
  if (!text) return std::nullopt;
  return Number(text->ascii);
}

// An unknown length, or one equal to the value held, leaves the frame as it is. A text that is not
// a number is reported as -1 and is overwritten when a length is known. For example, "180000" with
// a new length of 175000 becomes "175000".
ShiftedContent ShiftLength(std::span<const uint8_t> content, const TimelineShift& timeline) {
  const std::optional<LengthText> text = ReadText(content);
  if (!text) return ShiftedContent::Unreadable("its text encoding is unknown");
  const std::optional<int64_t> old = Number(text->ascii);
  ShiftedContent out;
  out.change.oldEndMs = out.change.newEndMs = old.value_or(-1);
  const int64_t length = timeline.ms.length;
  if (length == kLengthUnknown || old == length) return out;
  out.verdict = ShiftedContent::Verdict::Changed;
  out.content = WriteText(*text, length);
  out.change.newEndMs = length;
  return out;
}

}  // namespace tarnwick
