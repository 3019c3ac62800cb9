// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v2_viewer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "viewers/id3v2_chapter_text.h"
#include "viewers/id3v2_frame_table.h"
#include "viewers/id3v2_text.h"

namespace tarnwick {
namespace {

// Longest text the box takes, in UTF-16 units, and most bytes read of one text frame's value.
constexpr size_t kTextLimit = 768;
constexpr size_t kBodyReadLimit = 768;

// Tag header: "ID3" major revision flags size[4]
//   flags bit 7 = unsynchronisation; size = four 7-bit groups, most significant first.
uint32_t Synchsafe(const uint8_t* b) {
  // The top bit of each byte is not part of the number; a tag that sets it is read without it.
  return (uint32_t{b[0] & 0x7Fu} << 21) | (uint32_t{b[1] & 0x7Fu} << 14) | (uint32_t{b[2] & 0x7Fu} << 7) |
         (b[3] & 0x7Fu);
}

uint32_t BigEndian(const uint8_t* b, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | b[i];
  return value;
}

// Frame header: id[3] size[3] (version 2) or id[4] size[4] flags[2] (version 3 and later).
struct FrameLayout {
  size_t idBytes;
  size_t sizeBytes;
  size_t headerBytes;
};

FrameLayout FrameLayoutFor(uint8_t major) {
  if (major == 2) return {3, 3, 6};
  return {4, 4, 10};
}

// True where the frames end: padding, an "MP3e"/"MP3" marker, or a version 4 footer ("3DI" and the
// tag's version byte). `avail` bytes of the frame header are in `h`.
bool IsEndOfFrames(const uint8_t* h, size_t avail, size_t idBytes, uint8_t versionByte) {
  if (avail == 0 || h[0] == 0) return true;
  const std::string_view raw(reinterpret_cast<const char*>(h), std::min(avail, idBytes));
  const std::string_view id = raw.substr(0, raw.find('\0'));
  if (id == "MP3e" || id == "MP3") return true;
  return avail >= 4 && std::memcmp(h, "3DI", 3) == 0 && h[3] == versionByte;
}

uint32_t FrameSize(const uint8_t* sizeField, uint8_t major) {
  if (major == 2) return BigEndian(sizeField, 3);
  if (major == 3) return BigEndian(sizeField, 4);
  return Synchsafe(sizeField);
}

// Chapters and tables of contents have no row of their own; their lines tell the element IDs and
// times. Of a long frame (one with pictures, say) the first bytes hold what the line needs.
constexpr size_t kChapterReadLimit = 4096;

bool IsChapterFrame(std::string_view id, uint8_t major) { return major >= 3 && (id == "CHAP" || id == "CTOC"); }

// The content of a chapter frame from its body as read: what its format flags put in front taken
// off (2.3: %ijk00000, 2.4: %0h00kmnp) and its unsynchronisation undone. False for a compressed or
// encrypted frame.
bool ChapterContent(std::vector<uint8_t>& body, uint8_t major, uint8_t formatFlags, bool tagUnsynchronised) {
  size_t prefix = 0;
  bool unsynchronised = tagUnsynchronised;
  if (major == 3) {
    if (formatFlags & 0xC0) return false;
    prefix = (formatFlags & 0x20) ? 1 : 0;
  } else {
    if (formatFlags & 0x0C) return false;
    prefix = ((formatFlags & 0x40) ? 1 : 0) + ((formatFlags & 0x01) ? 4 : 0);
    unsynchronised = unsynchronised || (formatFlags & 0x02);
  }
  if (prefix > body.size()) return false;
  body.erase(body.begin(), body.begin() + static_cast<ptrdiff_t>(prefix));
  if (unsynchronised) body.resize(RemoveUnsynchronisation(body));
  return true;
}

// A chapter frame's line, read into `body` from `pos`: nullopt where the body cannot be read (the
// frame error), an empty line for a frame that is passed over (compressed, encrypted, too short).
std::optional<std::string> ReadChapterFrameLine(const ByteSource& source, int64_t pos, int64_t frameEnd, int64_t tagEnd,
                                                std::vector<uint8_t>& body, std::string_view id, uint8_t major,
                                                uint8_t formatFlags, bool tagUnsynchronised) {
  if (frameEnd > tagEnd) return std::nullopt;
  body.resize(static_cast<size_t>(std::min<int64_t>(frameEnd - pos, kChapterReadLimit)));
  if (!source.ReadAt(pos, body).Ok()) return std::nullopt;
  if (!ChapterContent(body, major, formatFlags, tagUnsynchronised)) return std::string();
  const std::optional<std::string> line = id == "CHAP" ? ChapterLine(body, major) : TableOfContentsLine(body, major);
  return line.value_or(std::string());
}

// A text frame's line: its name, a colon and its value; the length in milliseconds gets its
// seconds beside it.
std::string TextFrameLine(const tagelement& row, std::string_view id, std::span<const uint8_t> value,
                          uint8_t encoding) {
  std::string line(row.description);
  line += ':';
  const bool length = id == "TLEN" || id == "TLE";
  line += length ? LengthValueText(DecodeFrameValue(value, encoding)) : DecodeFrameValue(value, encoding);
  return line;
}

// Appends `line` (nothing for an empty one) while the text stays within its limit, counting the
// line break in front of it; otherwise closes the text with the note and returns false. The break
// is kept in front of the note only while it fits.
bool AppendLine(std::string& text, size_t& textUnits, const std::string& line) {
  if (line.empty()) return true;
  const size_t breakUnits = text.empty() ? 0 : 2;
  const size_t lineUnits = Utf16Length(line);
  if (textUnits + breakUnits + lineUnits > kTextLimit) {
    if (breakUnits != 0 && textUnits + breakUnits <= kTextLimit) text += "\r\n";
    text += "\n- tag too long to display -";
    return false;
  }
  if (breakUnits != 0) text += "\r\n";
  text += line;
  textUnits += breakUnits + lineUnits;
  return true;
}

// The note on the binary and mixed frames passed over.
void CloseWithMixedNote(std::string& text) {
  if (text.empty()) {
    text = "All mixed/binary fields.";
  } else {
    text += "\r\n\n- more mixed/binary field exist -";
  }
}

// Whether a text frame of `size` bytes is large enough for the prefixes its row announces.
bool FitsPrefixes(uint32_t size, uint8_t sub) {
  uint32_t remaining = size;
  if (sub & FramePrefix::EncodingByte) {
    if (remaining < 2) return false;
    remaining -= 1;
  }
  return !(sub & FramePrefix::Language) || remaining >= 4;
}

}  // namespace

ViewerOutcome Id3v2TagView(const ByteSource& source, int64_t tagOffset) {
  const int64_t fileSize = source.Size();
  std::array<uint8_t, 10> header{};
  if (!source.ReadAt(tagOffset, std::span(header).first(4)).Ok() || std::memcmp(header.data(), "ID3", 3) != 0) {
    return ViewerOutcome::ReadError();
  }
  const uint8_t versionByte = header[3];
  const bool headerRead = source.ReadAt(tagOffset + 4, std::span(header).subspan(4)).Ok();
  if (versionByte < 2) return ViewerOutcome::Warning(kId3v2VersionUnknown);
  if (!headerRead) return ViewerOutcome::ReadError();
  const uint8_t major = std::min<uint8_t>(versionByte, 5);
  const bool unsynchronised = (header[5] & 0x80) != 0;
  const int64_t tagEnd = std::min<int64_t>(tagOffset + 10 + Synchsafe(&header[6]), fileSize);

  const FrameLayout frame = FrameLayoutFor(major);
  const size_t column = FrameIdColumn(major);
  std::string text;
  size_t textUnits = 0;
  bool passedOverMixed = false;
  std::vector<uint8_t> body;
  body.reserve(kBodyReadLimit);

  for (int64_t pos = tagOffset + 10; pos < tagEnd;) {
    std::array<uint8_t, 10> fh{};
    const size_t avail = static_cast<size_t>(std::min<int64_t>(frame.headerBytes, tagEnd - pos));
    if (!source.ReadAt(pos, std::span(fh).first(avail)).Ok()) return ViewerOutcome::Warning(kId3v2FrameError);
    if (IsEndOfFrames(fh.data(), avail, frame.idBytes, versionByte)) break;
    if (avail < frame.headerBytes) return ViewerOutcome::Warning(kId3v2FrameError);

    const std::string_view id(reinterpret_cast<const char*>(fh.data()), frame.idBytes);
    const uint32_t size = FrameSize(&fh[frame.idBytes], major);
    pos += static_cast<int64_t>(frame.headerBytes);
    const int64_t frameEnd = pos + size;
    const tagelement* row = FindFrameRow(id, column);

    if (IsChapterFrame(id, major)) {
      const auto line = ReadChapterFrameLine(source, pos, frameEnd, tagEnd, body, id, major, fh[9], unsynchronised);
      if (!line) return ViewerOutcome::Warning(kId3v2FrameError);
      pos = frameEnd;
      if (!AppendLine(text, textUnits, *line)) break;
      continue;
    }

    if (!row || row->tip != FrameContent::Text) {
      if (row) passedOverMixed = true;
      if (frameEnd > tagEnd) return ViewerOutcome::Warning(kId3v2FrameError);
      pos = frameEnd;
      continue;
    }

    if (!FitsPrefixes(size, row->sub)) return ViewerOutcome::Warning(kId3v2InvalidFormat);
    if (frameEnd > tagEnd) return ViewerOutcome::Warning(kId3v2FrameError);

    uint8_t encoding = TextEncoding::Latin1;
    if (row->sub & FramePrefix::EncodingByte) {
      if (!source.ReadAt(pos, std::span(&encoding, 1)).Ok()) return ViewerOutcome::Warning(kId3v2FrameError);
      ++pos;
    }
    if (row->sub & FramePrefix::Language) pos += 3;  // the language code is not shown
    if (encoding > TextEncoding::Utf8) encoding = TextEncoding::Latin1;

    body.resize(static_cast<size_t>(std::min<int64_t>(frameEnd - pos, kBodyReadLimit)));
    if (!source.ReadAt(pos, body).Ok()) return ViewerOutcome::Warning(kId3v2FrameError);
    pos = frameEnd;
    if (unsynchronised) body.resize(RemoveUnsynchronisation(body));

    std::span<const uint8_t> value(body);
    if (row->sub & FramePrefix::Descriptor) value = value.subspan(ValueStartAfterDescriptor(value, encoding));

    if (!AppendLine(text, textUnits, TextFrameLine(*row, id, value, encoding))) break;
  }

  if (passedOverMixed) CloseWithMixedNote(text);
  return ViewerOutcome::Box(std::move(text), MessageStyle::Information, kId3v2Caption);
}

ViewerOutcome ViewId3v2Tag(const ByteSource& source, const SourceLayout& layout) {
  if (!source.Unchanged()) return ViewerOutcome::ReadError();
  const BlockPlace& tag = layout.Blocks[SourceBlock::Id3v2];
  return Id3v2TagView(source, tag.found ? tag.offset : 0);
}

}  // namespace tarnwick
