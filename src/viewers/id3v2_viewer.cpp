// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v2_viewer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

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

    std::string line(row->description);
    line += ':';
    line += DecodeFrameValue(value, encoding);
    // The line break in front of a line counts toward the limit too; it is kept in front of the
    // closing note only while it fits.
    const size_t breakUnits = text.empty() ? 0 : 2;
    const size_t lineUnits = Utf16Length(line);
    if (textUnits + breakUnits + lineUnits > kTextLimit) {
      if (breakUnits != 0 && textUnits + breakUnits <= kTextLimit) text += "\r\n";
      text += "\n- tag too long to display -";
      break;
    }
    if (breakUnits != 0) text += "\r\n";
    text += line;
    textUnits += breakUnits + lineUnits;
  }

  if (passedOverMixed) {
    if (text.empty()) {
      text = "All mixed/binary fields.";
    } else {
      text += "\r\n\n- more mixed/binary field exist -";
    }
  }
  return ViewerOutcome::Box(std::move(text), MessageStyle::Information, kId3v2Caption);
}

ViewerOutcome ViewId3v2Tag(const ByteSource& source, const SourceLayout& layout) {
  if (!source.Unchanged()) return ViewerOutcome::ReadError();
  const BlockPlace& tag = layout.Blocks[SourceBlock::Id3v2];
  return Id3v2TagView(source, tag.found ? tag.offset : 0);
}

}  // namespace tarnwick
