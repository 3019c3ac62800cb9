// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v2_chapter_text.h"

#include <algorithm>
#include <vector>

#include "viewers/id3v2_text.h"

namespace tarnwick {
namespace {

// Reads four bytes as a big-endian number; callers ensure four are there. Example: 00 00 07 D0
// gives 2000.
uint32_t BigEndian32(std::span<const uint8_t> b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// A text ended by 0x00 at `at` (ISO-8859-1, as element IDs are); false without a terminator.
bool ReadTerminated(std::span<const uint8_t> content, size_t& at, std::string& text) {
  // `at` must not pass the end of content. On success `at` moves past the terminator, so
  // "ch1\0..." from 0 gives "ch1" and 4; on failure neither `at` nor `text` changes.
  const auto rest = content.subspan(at);
  const auto zero = std::find(rest.begin(), rest.end(), 0);
  if (zero == rest.end()) return false;
  const size_t length = static_cast<size_t>(zero - rest.begin());
  text = DecodeFrameValue(rest.first(length), TextEncoding::Latin1);
  at += length + 1;
  return true;
}

// The value of the first TIT2 among the sub-frames, which carry 2.3 or 2.4 frame headers:
// id[4] size[4] (plain in 2.3, synchsafe from 2.4 on) flags[2].
std::string Title(std::span<const uint8_t> subframes, uint8_t major) {
  constexpr size_t kHeaderBytes = 10;
  // Stops when fewer than ten bytes remain for a header, or at a zero byte where padding starts;
  // pos never passes the end, since it only moves on by a frame that fits.
  for (size_t pos = 0; subframes.size() - pos >= kHeaderBytes && subframes[pos] != 0;) {
    const auto header = subframes.subspan(pos, kHeaderBytes);
    // A synchsafe size keeps 7 bits per byte: 00 00 02 01 gives 2 × 128 + 1 = 257.
    const uint32_t size = major == 3 ? BigEndian32(header.subspan(4))
                                     : (uint32_t{header[4] & 0x7Fu} << 21) | (uint32_t{header[5] & 0x7Fu} << 14) |
                                           (uint32_t{header[6] & 0x7Fu} << 7) | (header[7] & 0x7Fu);
    // Clipped to the bytes left, so a frame whose size runs past the end still has its body
    // checked for TIT2.
    const auto body =
        subframes.subspan(pos + kHeaderBytes, std::min<size_t>(size, subframes.size() - pos - kHeaderBytes));
    if (std::equal(header.begin(), header.begin() + 4, "TIT2") && !body.empty()) {
      // The first body byte is the encoding; a value above TextEncoding::Utf8 is read as Latin-1,
      // and the value starts after that byte.
      const uint8_t encoding = body[0] > TextEncoding::Utf8 ? TextEncoding::Latin1 : body[0];
      return DecodeFrameValue(body.subspan(1), encoding);
    }
    if (size > subframes.size() - pos - kHeaderBytes) break;
    pos += kHeaderBytes + size;
  }
  return {};
}

std::string Titled(std::string line, const std::string& title) {
  if (!title.empty()) line += " (" + title + ")";
  return line;
}

}  // namespace

std::optional<std::string> ChapterLine(std::span<const uint8_t> content, uint8_t major) {
  // element ID, 0x00, start[4] end[4] (ms), start offset[4] end offset[4] (bytes), sub-frames
  size_t pos = 0;
  std::string element;
  // After the terminated ID come 16 bytes of times and byte offsets; the sub-frames, if any, start
  // right behind them.
  if (!ReadTerminated(content, pos, element) || content.size() - pos < 16) return std::nullopt;
  const uint32_t start = BigEndian32(content.subspan(pos));
  const uint32_t end = BigEndian32(content.subspan(pos + 4));
  std::string line = Titled(std::string(kChapterLabel) + element, Title(content.subspan(pos + 16), major));
  return line + ", " + ClockText(start) + " - " + ClockText(end);
}

std::optional<std::string> TableOfContentsLine(std::span<const uint8_t> content, uint8_t major) {
  // element ID, 0x00, flags[1] (0x02 top level, 0x01 ordered), entry count[1], child IDs, sub-frames
  size_t pos = 0;
  std::string element;
  if (!ReadTerminated(content, pos, element) || content.size() - pos < 2) return std::nullopt;
  const uint8_t flags = content[pos];
  const uint8_t count = content[pos + 1];
  pos += 2;
  // At most 255 children; any child without a terminator drops the whole line, and with no
  // children the line ends in the colon.
  std::vector<std::string> children(count);
  for (std::string& child : children) {
    if (!ReadTerminated(content, pos, child)) return std::nullopt;
  }
  std::string line = Titled(std::string(kTableOfContentsLabel) + element, Title(content.subspan(pos), major));
  if (flags & 0x02) line += ", top level";
  if (flags & 0x01) line += ", ordered";
  line += ":";
  for (size_t k = 0; k < children.size(); ++k) line += (k == 0 ? " " : ", ") + children[k];
  return line;
}

// Hours are not wrapped: 3723004 ms is 3723 s, which gives "1:02:03.004".
std::string ClockText(uint32_t ms) {
  const uint32_t seconds = ms / 1000;
  const auto two = [](uint32_t v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
  const uint32_t millis = ms % 1000;
  return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60) + "." +
         char('0' + millis / 100) + two(millis % 100);
}

std::string LengthValueText(const std::string& value) {
  // Fifteen digits at most keep stoull below 2^64 and exclude the signs and spaces it would
  // accept; 65 gives "65 (0.065 s)".
  if (value.empty() || value.size() > 15 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return value;
  }
  const uint64_t ms = std::stoull(value);
  std::string millis = std::to_string(ms % 1000);
  millis.insert(0, 3 - millis.size(), '0');
  return value + " (" + std::to_string(ms / 1000) + "." + millis + " s)";
}

}  // namespace tarnwick
