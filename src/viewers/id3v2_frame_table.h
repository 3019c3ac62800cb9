// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2 frames the tag viewer knows: identifiers per tag version, the name shown to the user
// and what kind of content the frame holds.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnwick {

// Kind of content (`tip`).
namespace FrameContent {
inline constexpr uint8_t Binary = 0;
inline constexpr uint8_t Text = 1;
inline constexpr uint8_t Mixed = 2;
inline constexpr uint8_t Picture = 3;
}  // namespace FrameContent

// What precedes the value (`sub`); the viewer reads only these three bits.
namespace FramePrefix {
inline constexpr uint8_t EncodingByte = 1;
inline constexpr uint8_t Language = 2;
inline constexpr uint8_t Descriptor = 4;
}  // namespace FramePrefix

struct tagelement {
  // Identifier in ID3v2.2 (3 letters), ID3v2.3, ID3v2.4 and any later major version; empty where
  // that version has no such frame.
  std::array<std::string_view, 4> kod;
  std::string_view description;
  uint8_t tip;
  uint8_t sub;
  uint8_t max;  // fixed body size where the format fixes it, else 0
  bool ald;     // may occur more than once in a tag
};

inline constexpr size_t kFrameTableRows = 91;

const std::array<tagelement, kFrameTableRows>& FrameTable();

// Column of `kod` for a tag's major version: 2 -> 0, 3 -> 1, 4 -> 2, 5 and above -> 3.
size_t FrameIdColumn(uint8_t majorVersion);

// The row whose identifier in `column` is `id` (exact, case-sensitive), or nullptr.
const tagelement* FindFrameRow(std::string_view id, size_t column);

}  // namespace tarnwick
