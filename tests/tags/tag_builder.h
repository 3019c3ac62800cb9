// SPDX-License-Identifier: GPL-3.0-or-later
// Builders of exact ID3v2 bytes for the tag tests: frames with chosen flags and size coding,
// the timing frames' bodies, and whole tags with unsynchronisation, extended headers, padding
// and footers. Each builder follows the format's description, not the code under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes BigEndian(uint32_t v, int count) {
  Bytes out;
  for (int i = count - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

inline Bytes Synchsafe(uint32_t v) {
  return {uint8_t((v >> 21) & 0x7F), uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F), uint8_t(v & 0x7F)};
}

// 0x00 after every 0xFF followed by 0x00 or a byte >= 0xE0, and after a last 0xFF.
inline Bytes Unsynchronise(const Bytes& in) {
  Bytes out;
  for (size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    if (in[i] == 0xFF && (i + 1 == in.size() || in[i + 1] == 0 || in[i + 1] >= 0xE0)) out.push_back(0);
  }
  return out;
}

struct FrameOptions {
  uint8_t status = 0;
  uint8_t format = 0;
  bool plainSizeIn24 = false;  // a 2.4 frame with a 32-bit size, as some writers make them
  bool unsynchronise = false;  // 2.4: unsynchronised without the frame's flag (the tag's flag says so)
};

// 2.4 format flags.
inline constexpr uint8_t kGrouping24 = 0x40;
inline constexpr uint8_t kCompression24 = 0x08;
inline constexpr uint8_t kEncryption24 = 0x04;
inline constexpr uint8_t kUnsync24 = 0x02;
inline constexpr uint8_t kDataLength24 = 0x01;
// 2.3 format flags.
inline constexpr uint8_t kCompression23 = 0x80;
inline constexpr uint8_t kEncryption23 = 0x40;
inline constexpr uint8_t kGrouping23 = 0x20;

// A frame whose body is given as stored (flag bytes and unsynchronisation already applied).
inline Bytes RawFrame(uint8_t major, std::string_view id, const Bytes& stored, FrameOptions o = {}) {
  const auto size = static_cast<uint32_t>(stored.size());
  if (major == 2) return Cat({B(id), BigEndian(size, 3), stored});
  const Bytes sizeField = major == 3 || o.plainSizeIn24 ? BigEndian(size, 4) : Synchsafe(size);
  return Cat({B(id), sizeField, Bytes{o.status, o.format}, stored});
}

// A frame of `content`; in 2.4 the data length indicator and the frame's unsynchronisation are
// applied as its format flags say (the group byte, if any, is 0x07).
inline Bytes Frame(uint8_t major, std::string_view id, const Bytes& content, FrameOptions o = {}) {
  if (major != 4) return RawFrame(major, id, major == 3 && (o.format & kGrouping23) ? Cat({{7}, content}) : content, o);
  Bytes stored;
  if (o.format & kGrouping24) stored.push_back(7);
  if (o.format & kDataLength24) stored = Cat({stored, Synchsafe(uint32_t(content.size()))});
  stored = Cat({stored, (o.format & kUnsync24) || o.unsynchronise ? Unsynchronise(content) : content});
  return RawFrame(major, id, stored, o);
}

struct TagOptions {
  uint8_t flags = 0;  // as written to the header; unsynchronisation of 2.2/2.3 is applied here
  Bytes extended{};   // the extended header, as it is before unsynchronisation
  size_t padding = 0;
  bool footer = false;  // 2.4: sets flag 0x10 and writes the footer
};

inline Bytes Tag(uint8_t major, const Bytes& frames, TagOptions o = {}) {
  uint8_t flags = o.flags;
  if (!o.extended.empty()) flags |= 0x40;
  if (o.footer) flags |= 0x10;
  Bytes body = Cat({o.extended, frames, Bytes(o.padding, 0)});
  if (major <= 3 && (flags & 0x80)) body = Unsynchronise(body);
  const Bytes header = Cat({B("ID3"), Bytes{major, 0, flags}, Synchsafe(uint32_t(body.size()))});
  Bytes out = Cat({header, body});
  if (o.footer) out = Cat({out, B("3DI"), Bytes(header.begin() + 3, header.end())});
  return out;
}

// 2.3 extended header: size 6 or 10, flags (0x8000: CRC), padding size, CRC.
inline Bytes Extended23(uint32_t paddingBytes, bool withCrc, uint32_t crc = 0) {
  Bytes out = Cat({BigEndian(withCrc ? 10 : 6, 4), BigEndian(withCrc ? 0x8000 : 0, 2), BigEndian(paddingBytes, 4)});
  if (withCrc) out = Cat({out, BigEndian(crc, 4)});
  return out;
}

// 2.4 extended header with the CRC flag: size 12, one flag byte, then length 5 and the CRC.
inline Bytes Extended24WithCrc(uint32_t crc) {
  return Cat({Synchsafe(12), Bytes{1, 0x20, 5, uint8_t((crc >> 28) & 0x0F)}, Synchsafe(crc & 0x0FFFFFFF)});
}

inline Bytes Text(std::string_view text) { return Cat({Bytes{0}, B(text)}); }

inline Bytes Chap(std::string_view element, uint32_t startMs, uint32_t endMs, const Bytes& subframes = {},
                  uint32_t startOffset = 0xFFFFFFFF, uint32_t endOffset = 0xFFFFFFFF) {
  return Cat({B(element), Bytes{0}, BigEndian(startMs, 4), BigEndian(endMs, 4), BigEndian(startOffset, 4),
              BigEndian(endOffset, 4), subframes});
}

inline Bytes Ctoc(std::string_view element, uint8_t flags, const std::vector<std::string>& children,
                  const Bytes& subframes = {}) {
  Bytes out = Cat({B(element), Bytes{0, flags, uint8_t(children.size())}});
  for (const std::string& child : children) out = Cat({out, B(child), Bytes{0}});
  return Cat({out, subframes});
}

// SYLT in ISO-8859-1, language "eng", content type 1 (lyrics), descriptor "d".
inline Bytes Sylt(uint8_t format, const std::vector<std::pair<std::string, uint32_t>>& entries) {
  Bytes out = Cat({Bytes{0}, B("eng"), Bytes{format, 1}, B("d"), Bytes{0}});
  for (const auto& [text, stamp] : entries) out = Cat({out, B(text), Bytes{0}, BigEndian(stamp, 4)});
  return out;
}

// ETCO: format, then event type and stamp per event.
inline Bytes Etco(uint8_t format, const std::vector<std::pair<uint8_t, uint32_t>>& events) {
  Bytes out{format};
  for (const auto& [type, stamp] : events) out = Cat({out, Bytes{type}, BigEndian(stamp, 4)});
  return out;
}

// SYTC with one-byte tempo codes.
inline Bytes Sytc(uint8_t format, const std::vector<std::pair<uint8_t, uint32_t>>& tempi) {
  return Etco(format, tempi);
}

inline Bytes Poss(uint8_t format, uint32_t position) { return Cat({Bytes{format}, BigEndian(position, 4)}); }

inline Bytes Aenc(std::string_view owner, uint16_t previewStart, uint16_t previewLength) {
  return Cat({B(owner), Bytes{0}, BigEndian(previewStart, 2), BigEndian(previewLength, 2), B("key")});
}

}  // namespace tarnwick::testing
