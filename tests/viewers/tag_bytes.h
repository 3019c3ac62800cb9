// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders of tag bytes for the viewer tests: ID3v2 tags and frames with exact sizes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Synchsafe(uint32_t v) {
  return {uint8_t((v >> 21) & 0x7F), uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F), uint8_t(v & 0x7F)};
}

inline Bytes BigEndian(uint32_t v, int count) {
  Bytes out;
  for (int i = count - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

// A frame with the size field as the tag version writes it (24-bit, 32-bit or synchsafe).
inline Bytes Frame(uint8_t major, std::string_view id, const Bytes& body) {
  const auto size = static_cast<uint32_t>(body.size());
  if (major == 2) return Cat({B(id), BigEndian(size, 3), body});
  const Bytes sizeField = major == 3 ? BigEndian(size, 4) : Synchsafe(size);
  return Cat({B(id), sizeField, Bytes{0, 0}, body});
}

// A frame with a size field given byte for byte.
inline Bytes RawFrame(uint8_t major, std::string_view id, const Bytes& sizeField, const Bytes& body) {
  return Cat({B(id), sizeField, major == 2 ? Bytes{} : Bytes{0, 0}, body});
}

// Header "ID3" + version + revision 0 + flags + synchsafe size of `body`, then the body.
inline Bytes Tag(uint8_t major, const Bytes& body, uint8_t flags = 0) {
  return Cat({B("ID3"), Bytes{major, 0, flags}, Synchsafe(uint32_t(body.size())), body});
}

// A text frame body in ISO-8859-1: encoding byte 0 and the text.
inline Bytes Latin1Body(std::string_view text) { return Cat({Bytes{0}, B(text)}); }

}  // namespace tarnwick::testing
