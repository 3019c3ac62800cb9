// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/lyrics3_viewer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "common/unicode_text.h"

namespace tarnwick {
namespace {

constexpr std::string_view kBegin = "LYRICSBEGIN";
// Bytes of lyrics shown before the text is cut and the truncation note added.
constexpr size_t kShownLimit = 732;

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The size field behind "LYR": up to five decimal digits; nullopt when it is not a number.
std::optional<uint32_t> ParseFieldSize(std::string_view digits) {
  // At most five digits come in, so value stays below 100000 and cannot overflow.
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// Index of "LYR" in the text: at the very start, or at index i >= 1 while i + 10 <= length, so a
// field found further on always has room for its size digits.
std::optional<size_t> FindLyricsField(std::string_view text) {
  if (text.starts_with("LYR")) return 0;
  // With size 20 the last index tried is 10, leaving LYR plus up to seven more characters behind
  // it.
  for (size_t i = 1; i + 10 <= text.size(); ++i) {
    if (text.compare(i, 3, "LYR") == 0) return i;
  }
  return std::nullopt;
}

}  // namespace

ViewerOutcome Lyrics3View(std::span<const uint8_t> block, uint8_t version) {
  // The block must start with the marker; otherwise only the warning is returned.
  if (!AsText(block).starts_with(kBegin)) return ViewerOutcome::Warning(kLyrics3UnknownError);
  std::string_view text = AsText(block).substr(kBegin.size());
  // Both end markers are nine characters, so one remove_suffix serves either; a block cut at the
  // read limit keeps its tail.
  if (text.ends_with("LYRICSEND") || text.ends_with("LYRICS200")) text.remove_suffix(9);

  std::string caption = "Lyrics3 TAG CONTENT";
  if (version == 2) {
    const std::optional<size_t> field = FindLyricsField(text);
    // Without a field a version 2 block shows this warning-styled box instead of its text.
    if (!field) return ViewerOutcome::Box("- no lyrics contained -", MessageStyle::Warning, "Lyrics3 v2");
    const size_t sizeStart = *field + 3;
    const std::optional<uint32_t> size =
        sizeStart <= text.size() ? ParseFieldSize(text.substr(sizeStart, 5)) : std::nullopt;
    if (size) {
      // The size is taken modulo 65536: 70000 becomes 4464.
      const uint32_t count = *size % 65536;
      // The value begins eight characters after the field: three for "LYR" and five for the size
      // digits.
      const size_t start = *field + 8;
      // A count of 0, or one not below the text length, leaves the whole text; otherwise substr
      // may return less than count near the end.
      if (count != 0 && count < text.size())
        text = start <= text.size() ? text.substr(start, count) : std::string_view();
    }
    caption = "Lyrics3 v2 TAG CONTENT";
  }

  // The cut is made on bytes before conversion; Windows-1252 is one byte per character, so no
  // character is split.
  const bool tooLong = text.size() > kShownLimit;
  if (tooLong) text = text.substr(0, kShownLimit);
  std::string shown = Windows1252ToUtf8({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (tooLong) shown += "\r\n*** TOO LONG, TRUNCATED ***";
  return ViewerOutcome::Box(std::move(shown), MessageStyle::Information, std::move(caption));
}

ViewerOutcome ViewLyrics3Tag(const ByteSource& source, const SourceLayout& layout) {
  const int64_t offset = layout.Blocks[SourceBlock::Lyrics3].offset;
  // The block runs from its offset up to the marker offset; a length below 1 means the marker does
  // not lie after the offset.
  const int64_t length = layout.Lyrics3MarkerOffset - offset;
  if (length < 1) return ViewerOutcome::Warning(kLyrics3UnknownError);
  // At most kLyrics3ReadLimit bytes are read; a longer block is cut and loses its end marker.
  std::vector<uint8_t> block(static_cast<size_t>(std::min(length, kLyrics3ReadLimit)));
  // The unchanged check comes first, so a modified source is never read and gives the disk error.
  if (!source.Unchanged() || !source.ReadAt(offset, block).Ok()) return ViewerOutcome::Warning(kLyrics3DiskError);
  return Lyrics3View(block, layout.Lyrics3Version);
}

}  // namespace tarnwick
