// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/known_tags.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarnwick {
namespace {

constexpr size_t kId3v2HeaderBytes = 10;  // a "3DI" footer has the same size
constexpr size_t kApeFooterBytes = 32;    // an APEv2 header has the same size
constexpr uint32_t kApeVersion2 = 2000;
constexpr uint32_t kApeHasHeader = 1u << 31;
constexpr uint32_t kApeHasNoFooter = 1u << 30;
constexpr uint32_t kApeIsHeader = 1u << 29;
constexpr size_t kApeItemHeadBytes = 8;  // value size, item flags
constexpr size_t kApeLongestKey = 255;

bool Starts(std::span<const uint8_t> bytes, const char* text, size_t count) {
  return bytes.size() >= count && std::memcmp(bytes.data(), text, count) == 0;
}

uint32_t LittleEndian32(const uint8_t* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Four 7-bit groups, most significant first; a byte with its top bit set is not a size.
bool Synchsafe(const uint8_t* b, size_t& value) {
  if ((b[0] | b[1] | b[2] | b[3]) & 0x80) return false;
  value = size_t{b[0]} << 21 | size_t{b[1]} << 14 | size_t{b[2]} << 7 | b[3];
  return true;
}

// ID3v2 header or footer: "ID3"/"3DI" major revision flags size[4]
//   size = the bytes behind the header, without a footer; flags bit 4 = a footer follows.
// The size of the ID3v2 tag whose header starts `bytes`; 0 when there is none or it does not fit.
size_t Id3v2TagAtStart(std::span<const uint8_t> bytes) {
  if (!Starts(bytes, "ID3", 3) || bytes.size() < kId3v2HeaderBytes) return 0;
  const uint8_t major = bytes[3];
  size_t body = 0;
  if (major < 2 || major > 4 || bytes[4] == 0xFF || !Synchsafe(&bytes[6], body)) return 0;
  const bool footer = major == 4 && (bytes[5] & 0x10) != 0;
  const size_t total = kId3v2HeaderBytes + body + (footer ? kId3v2HeaderBytes : 0);
  if (total > bytes.size()) return 0;
  if (footer && !Starts(bytes.subspan(total - kId3v2HeaderBytes), "3DI", 3)) return 0;
  return total;
}

// The size of the ID3v2 tag whose "3DI" footer ends `bytes` (its header must match the footer);
// 0 when there is none.
size_t Id3v2TagAtEnd(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 * kId3v2HeaderBytes) return 0;
  const std::span<const uint8_t> footer = bytes.last(kId3v2HeaderBytes);
  size_t body = 0;
  if (!Starts(footer, "3DI", 3) || footer[3] != 4 || footer[4] == 0xFF || !(footer[5] & 0x10) ||
      !Synchsafe(&footer[6], body) || body > bytes.size() - 2 * kId3v2HeaderBytes) {
    return 0;
  }
  const size_t total = body + 2 * kId3v2HeaderBytes;
  const std::span<const uint8_t> header = bytes.subspan(bytes.size() - total, kId3v2HeaderBytes);
  if (!Starts(header, "ID3", 3) || !std::equal(header.begin() + 3, header.end(), footer.begin() + 3)) return 0;
  return total;
}

// APEv2 header or footer, all numbers little-endian:
//   "APETAGEX" version[4] size[4] items[4] flags[4] reserved[8]
//   size = the items and the footer, without a header; flags bit 31 = a header comes first,
//   bit 30 = no footer, bit 29 = this is the header.
// Each item: value size[4] flags[4] key (printable ASCII) 0 value.
bool ApeItemsFill(std::span<const uint8_t> items, uint32_t count) {
  size_t pos = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (items.size() - pos < kApeItemHeadBytes) return false;
    const uint32_t valueBytes = LittleEndian32(&items[pos]);
    pos += kApeItemHeadBytes;
    const size_t keyStart = pos;
    while (pos < items.size() && items[pos] >= 0x20 && items[pos] <= 0x7E) ++pos;
    const size_t keyBytes = pos - keyStart;
    if (keyBytes == 0 || keyBytes > kApeLongestKey || pos == items.size() || items[pos] != 0) return false;
    ++pos;
    if (valueBytes > items.size() - pos) return false;
    pos += valueBytes;
  }
  return pos == items.size();
}

// The size of the APEv2 tag whose footer ends `bytes`, its header included when it has one; 0
// when there is none.
size_t ApeTagAtEnd(std::span<const uint8_t> bytes) {
  if (bytes.size() < kApeFooterBytes) return 0;
  const uint8_t* footer = bytes.last(kApeFooterBytes).data();
  const uint32_t size = LittleEndian32(footer + 12);
  const uint32_t count = LittleEndian32(footer + 16);
  const uint32_t flags = LittleEndian32(footer + 20);
  if (std::memcmp(footer, "APETAGEX", 8) != 0 || LittleEndian32(footer + 8) != kApeVersion2 ||
      (flags & (kApeIsHeader | kApeHasNoFooter)) != 0 || size < kApeFooterBytes || size > bytes.size()) {
    return 0;
  }
  size_t total = size;
  if (flags & kApeHasHeader) {
    if (bytes.size() - size < kApeFooterBytes) return 0;
    total += kApeFooterBytes;
    const uint8_t* header = bytes.data() + (bytes.size() - total);
    if (std::memcmp(header, "APETAGEX", 8) != 0 || LittleEndian32(header + 8) != kApeVersion2 ||
        LittleEndian32(header + 12) != size || LittleEndian32(header + 16) != count ||
        !(LittleEndian32(header + 20) & kApeIsHeader)) {
      return 0;
    }
  }
  const std::span<const uint8_t> items = bytes.subspan(bytes.size() - size, size - kApeFooterBytes);
  return ApeItemsFill(items, count) ? total : 0;
}

// Reads `count` bytes at `offset` into the buffer.
Outcome ReadInto(const ByteSource& source, ScanBuffer& buffer, int64_t offset, int64_t count,
                 std::span<const uint8_t>& bytes) {
  bytes = {buffer.data(), static_cast<size_t>(count)};
  return source.ReadAt(offset, {buffer.data(), static_cast<size_t>(count)});
}

}  // namespace

uint8_t KnownTagsInHeaderData(std::span<const uint8_t> block) {
  if (block.empty()) return 0;
  while (!block.empty()) {
    const size_t tag = Id3v2TagAtStart(block);
    if (tag == 0) return 0;
    block = block.subspan(tag);
  }
  return KnownTag::Id3v2;
}

uint8_t KnownTagsInFooterData(std::span<const uint8_t> block) {
  uint8_t tags = 0;
  while (!block.empty()) {
    size_t tag = ApeTagAtEnd(block);
    uint8_t kind = KnownTag::Apev2;
    if (tag == 0) {
      tag = Id3v2TagAtEnd(block);
      kind = KnownTag::Id3v2AtEnd;
    }
    if (tag == 0) return 0;
    tags |= kind;
    block = block.first(block.size() - tag);
  }
  return tags;
}

std::string KnownTagNames(uint8_t tags) {
  constexpr std::array<std::pair<uint8_t, const char*>, 3> kNames = {
      {{KnownTag::Id3v2, "ID3v2 tag"},
       {KnownTag::Apev2, "APEv2 tag"},
       {KnownTag::Id3v2AtEnd, "ID3v2 tag (at the end)"}}};
  std::string names;
  for (const auto& [bit, name] : kNames) {
    if (!(tags & bit)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

Outcome RecogniseKnownTags(const ByteSource& source, ScanBuffer& buffer, SourceLayout& layout) {
  layout.UnknownHeaderTags = 0;
  layout.UnknownFooterTags = 0;
  const auto fits = [](int64_t size) { return size > 0 && size <= static_cast<int64_t>(ScanBuffer::size()); };
  std::span<const uint8_t> bytes;

  // Header data can only be tags when it starts with "ID3".
  const BlockPlace& header = layout.Blocks[SourceBlock::UnknownHeader];
  if (header.found && fits(header.size) && header.size >= static_cast<int64_t>(kId3v2HeaderBytes)) {
    if (Outcome read = ReadInto(source, buffer, header.offset, 3, bytes); !read.Ok()) return read;
    if (Starts(bytes, "ID3", 3)) {
      if (Outcome read = ReadInto(source, buffer, header.offset, header.size, bytes); !read.Ok()) return read;
      layout.UnknownHeaderTags = KnownTagsInHeaderData(bytes);
    }
  }

  // Footer data can only be tags when it ends in an APEv2 footer or a "3DI" footer.
  const BlockPlace& footer = layout.Blocks[SourceBlock::UnknownFooter];
  if (footer.found && fits(footer.size) && footer.size >= static_cast<int64_t>(2 * kId3v2HeaderBytes)) {
    const int64_t tail = std::min<int64_t>(footer.size, kApeFooterBytes);
    const int64_t footerEnd = footer.offset + footer.size;
    if (Outcome read = ReadInto(source, buffer, footerEnd - tail, tail, bytes); !read.Ok()) return read;
    const bool apeFooter = bytes.size() == kApeFooterBytes && Starts(bytes, "APETAGEX", 8);
    if (apeFooter || Starts(bytes.last(kId3v2HeaderBytes), "3DI", 3)) {
      if (Outcome read = ReadInto(source, buffer, footer.offset, footer.size, bytes); !read.Ok()) return read;
      layout.UnknownFooterTags = KnownTagsInFooterData(bytes);
    }
  }
  return Outcome::Success();
}

}  // namespace tarnwick
