// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes of the tags that other programs put around the audio, written field by field after their
// public layouts: APEv2 tags with or without a header, and ID3v2 tags with or without a footer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

using TagItems = std::vector<std::pair<std::string, std::string>>;

inline void AppendLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// APEv2 header or footer: "APETAGEX" version size items flags reserved[8], numbers little-endian;
// size counts the items and the footer. Flags bit 31: the tag has a header; bit 29: this is it.
inline std::vector<uint8_t> ApeHeaderOrFooter(uint32_t size, uint32_t count, uint32_t flags, uint32_t version = 2000) {
  std::vector<uint8_t> out = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
  AppendLittleEndian32(out, version);
  AppendLittleEndian32(out, size);
  AppendLittleEndian32(out, count);
  AppendLittleEndian32(out, flags);
  out.resize(out.size() + 8, 0);
  return out;
}

// Each item: value size, item flags (0: UTF-8 text), the key, a zero byte, the value.
inline std::vector<uint8_t> ApeItems(const TagItems& items) {
  std::vector<uint8_t> out;
  for (const auto& [key, value] : items) {
    AppendLittleEndian32(out, static_cast<uint32_t>(value.size()));
    AppendLittleEndian32(out, 0);
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(0);
    out.insert(out.end(), value.begin(), value.end());
  }
  return out;
}

// An APEv2 tag around the item bytes given as they stand, announcing `count` items.
inline std::vector<uint8_t> ApeTagAround(const std::vector<uint8_t>& itemBytes, uint32_t count, bool withHeader) {
  const auto size = static_cast<uint32_t>(itemBytes.size() + 32);
  const uint32_t hasHeader = withHeader ? 1u << 31 : 0;
  std::vector<uint8_t> tag;
  if (withHeader) tag = ApeHeaderOrFooter(size, count, hasHeader | 1u << 29);
  tag.insert(tag.end(), itemBytes.begin(), itemBytes.end());
  const std::vector<uint8_t> footer = ApeHeaderOrFooter(size, count, hasHeader);
  tag.insert(tag.end(), footer.begin(), footer.end());
  return tag;
}

inline std::vector<uint8_t> ApeTag(const TagItems& items, bool withHeader) {
  return ApeTagAround(ApeItems(items), static_cast<uint32_t>(items.size()), withHeader);
}

inline const TagItems& ReplayGainItems() {
  static const TagItems items = {{"REPLAYGAIN_TRACK_GAIN", "-6.20 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.988"}};
  return items;
}

// "ID3"/"3DI" major revision flags size[4] (synchsafe): an ID3v2 header or footer.
inline std::vector<uint8_t> Id3v2HeaderBytes(const char* id, uint8_t major, uint8_t flags, uint32_t bodySize) {
  return {static_cast<uint8_t>(id[0]),
          static_cast<uint8_t>(id[1]),
          static_cast<uint8_t>(id[2]),
          major,
          0,
          flags,
          static_cast<uint8_t>((bodySize >> 21) & 0x7F),
          static_cast<uint8_t>((bodySize >> 14) & 0x7F),
          static_cast<uint8_t>((bodySize >> 7) & 0x7F),
          static_cast<uint8_t>(bodySize & 0x7F)};
}

// An ID3v2 tag whose body is one text frame (title) and zero padding up to `bodySize` bytes; with
// `footer` (version 4 only) the "3DI" footer follows, as for a tag behind the audio.
inline std::vector<uint8_t> Id3v2TagBytes(uint8_t major, uint32_t bodySize, bool footer = false) {
  const uint8_t flags = footer ? 0x10 : 0;
  std::vector<uint8_t> tag = Id3v2HeaderBytes("ID3", major, flags, bodySize);
  const std::vector<uint8_t> frame = {'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0, 'S', 'o', 'n', 'g'};
  tag.insert(tag.end(), frame.begin(), frame.end());
  tag.resize(10 + bodySize, 0);
  if (footer) {
    const std::vector<uint8_t> end = Id3v2HeaderBytes("3DI", major, flags, bodySize);
    tag.insert(tag.end(), end.begin(), end.end());
  }
  return tag;
}

}  // namespace tarnwick::testing
