// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_tag_reader.h"

#include <algorithm>
#include <cstring>

#include "tags/id3v2_bytes.h"

namespace tarnwick {
namespace {

// Tag header and footer: "ID3" (footer "3DI") major revision flags size[4]
//   flags: 2.2 %ab000000 unsynchronisation, compression; 2.3 %abc00000 unsynchronisation,
//   extended header, experimental; 2.4 %abcd0000 the same and a footer. Size: synchsafe, the
//   bytes between header and footer.
constexpr uint8_t kUnsynchronisation = 0x80;
constexpr uint8_t kExtendedHeader = 0x40;
constexpr uint8_t kFooter = 0x10;

uint8_t KnownTagFlags(uint8_t major) {
  if (major == 2) return 0x80;  // 0x40 would be the compression no one ever defined
  if (major == 3) return 0xE0;
  return 0xF0;
}

Outcome Refuse(std::string why) { return Outcome::Failure(std::move(why)); }

Outcome ReadHeader(std::span<const uint8_t> tag, Id3v2Tag& out) {
  if (tag.size() < kId3v2HeaderBytes || std::memcmp(tag.data(), "ID3", 3) != 0) return Refuse("it is not an ID3v2 tag");
  std::copy_n(tag.begin(), kId3v2HeaderBytes, out.header.begin());
  out.major = tag[3];
  out.flags = tag[5];
  if (out.major < 2 || out.major > 4) return Refuse("version 2." + std::to_string(out.major) + " is not known");
  if (tag[4] == 0xFF) return Refuse("its revision byte is 255");
  if (out.flags & ~KnownTagFlags(out.major)) return Refuse("it has header flags this program does not know");
  if (!IsSynchsafe(tag.subspan(6, 4))) return Refuse("its size is not a synchsafe number");
  out.storedBodyBytes = ReadSynchsafe(tag.subspan(6, 4));
  out.hasFooter = out.major == 4 && (out.flags & kFooter);
  const size_t whole = kId3v2HeaderBytes + out.storedBodyBytes + (out.hasFooter ? kId3v2HeaderBytes : 0);
  if (whole != tag.size()) {
    return Refuse("its header gives " + std::to_string(whole) + " bytes, the block holds " +
                  std::to_string(tag.size()));
  }
  if (out.hasFooter) {
    const auto footer = tag.last(kId3v2HeaderBytes);
    if (std::memcmp(footer.data(), "3DI", 3) != 0 || !std::equal(footer.begin() + 3, footer.end(), tag.begin() + 3)) {
      return Refuse("its footer does not repeat its header");
    }
  }
  out.tagUnsynchronised = out.major <= 3 && (out.flags & kUnsynchronisation);
  out.framesUnsynchronised = out.major == 4 && (out.flags & kUnsynchronisation);
  return Outcome::Success();
}

// 2.3: size[4] (6 or 10, not counting itself) flags[2] padding[4] and, with flag 0x8000, crc[4].
Outcome ReadExtendedHeader23(Id3v2Tag& tag) {
  const std::span<const uint8_t> s(tag.stream);
  if (s.size() < 4) return Refuse("its extended header runs past the tag");
  const uint32_t size = ReadBigEndian(s.first(4));
  if (size != 6 && size != 10) return Refuse("its extended header has a size of neither 6 nor 10 bytes");
  if (s.size() < 4 + size) return Refuse("its extended header runs past the tag");
  const uint32_t flags = ReadBigEndian(s.subspan(4, 2));
  if ((flags & 0x7FFF) != 0 || ((flags & 0x8000) != 0) != (size == 10)) {
    return Refuse("its extended header's flags do not match its size");
  }
  tag.extendedHeaderBytes = 4 + size;
  return Outcome::Success();
}

// 2.4: size[4] (synchsafe, counting itself) 0x01 flags, then per flag set, in this order, a
// length byte and data: 0x40 update (0), 0x20 CRC (5, synchsafe), 0x10 restrictions (1).
Outcome ReadExtendedHeader24(Id3v2Tag& tag) {
  const std::span<const uint8_t> s(tag.stream);
  if (s.size() < 6 || !IsSynchsafe(s.first(4))) return Refuse("its extended header cannot be read");
  const uint32_t size = ReadSynchsafe(s.first(4));
  const uint8_t flags = s[5];
  if (size < 6 || size > s.size() || s[4] != 1 || (flags & 0x8F) != 0) {
    return Refuse("its extended header cannot be read");
  }
  struct FlagData {
    uint8_t bit;
    uint8_t length;
  };
  constexpr FlagData kFlagData[] = {{0x40, 0}, {0x20, 5}, {0x10, 1}};
  size_t pos = 6;
  for (const FlagData& f : kFlagData) {
    if (!(flags & f.bit)) continue;
    if (pos >= size || s[pos] != f.length) return Refuse("its extended header cannot be read");
    pos += 1 + f.length;
  }
  if (pos != size) return Refuse("its extended header's flags do not match its size");
  tag.extendedHeaderBytes = size;
  return Outcome::Success();
}

bool IsFrameIdCharacter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Frame header: id[3] size[3] (2.2) or id[4] size[4] status-flags format-flags.
Outcome WalkFrames(Id3v2Tag& tag, FrameSizeCoding coding) {
  const size_t idBytes = tag.major == 2 ? 3 : 4;
  const size_t headerBytes = tag.major == 2 ? 6 : 10;
  const std::span<const uint8_t> s(tag.stream);
  tag.frames.clear();
  size_t pos = tag.extendedHeaderBytes;
  while (pos < s.size() && s[pos] != 0) {
    if (s.size() - pos < headerBytes) return Refuse("a frame header runs past the end of the tag");
    const auto h = s.subspan(pos, headerBytes);
    if (!std::all_of(h.begin(), h.begin() + static_cast<ptrdiff_t>(idBytes), IsFrameIdCharacter)) {
      return Refuse("a frame has an identifier that is not one");
    }
    const auto sizeField = h.subspan(idBytes, idBytes);
    if (coding == FrameSizeCoding::Synchsafe && !IsSynchsafe(sizeField)) {
      return Refuse("a frame's size is not a synchsafe number");
    }
    Id3v2Frame frame;
    frame.id.assign(h.begin(), h.begin() + static_cast<ptrdiff_t>(idBytes));
    frame.at = pos;
    frame.headerBytes = headerBytes;
    frame.bodyBytes = coding == FrameSizeCoding::Synchsafe ? ReadSynchsafe(sizeField) : ReadBigEndian(sizeField);
    if (headerBytes == 10) {
      frame.statusFlags = h[8];
      frame.formatFlags = h[9];
    }
    if (frame.bodyBytes > s.size() - pos - headerBytes)
      return Refuse("frame " + frame.id + " runs past the end of the tag");
    pos += headerBytes + frame.bodyBytes;
    tag.frames.push_back(std::move(frame));
  }
  tag.framesEnd = pos;
  if (!std::all_of(s.begin() + static_cast<ptrdiff_t>(pos), s.end(), [](uint8_t b) { return b == 0; })) {
    return Refuse("its padding holds bytes other than zero");
  }
  return Outcome::Success();
}

void MapStoredOffsets(Id3v2Tag& tag) {
  for (Id3v2Frame& frame : tag.frames) {
    frame.storedAt = tag.StoredOffset(frame.at);
    frame.storedBytes = tag.StoredOffset(frame.at + frame.headerBytes + frame.bodyBytes) - frame.storedAt;
  }
}

}  // namespace

Outcome ReadId3v2Tag(std::span<const uint8_t> tag, Id3v2Tag& out) {
  out = Id3v2Tag{};
  if (Outcome header = ReadHeader(tag, out); !header.Ok()) return header;
  const auto body = tag.subspan(kId3v2HeaderBytes, out.storedBodyBytes);
  if (out.tagUnsynchronised) {
    out.unsynchronisation = Resynchronise(body);
    out.stream = std::move(out.unsynchronisation.bytes);
    out.unsynchronisation.bytes.clear();
  } else {
    out.stream.assign(body.begin(), body.end());
  }
  if (out.flags & kExtendedHeader) {
    Outcome extended = out.major == 3 ? ReadExtendedHeader23(out) : ReadExtendedHeader24(out);
    if (!extended.Ok()) return extended;
  }
  out.sizeCoding = out.major == 2   ? FrameSizeCoding::Plain24
                   : out.major == 3 ? FrameSizeCoding::Plain32
                                    : FrameSizeCoding::Synchsafe;
  Outcome walk = WalkFrames(out, out.sizeCoding);
  // Some 2.4 writers put plain 32-bit sizes on the frames; such a tag is read that way only when
  // it walks cleanly so and not as the format says.
  if (!walk.Ok() && out.major == 4 && WalkFrames(out, FrameSizeCoding::Plain32).Ok()) {
    out.sizeCoding = FrameSizeCoding::Plain32;
    walk = Outcome::Success();
  }
  if (!walk.Ok()) return walk;
  MapStoredOffsets(out);
  return Outcome::Success();
}

}  // namespace tarnwick
