// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of an ID3v2 text frame body: unsynchronisation, the content descriptor in front of
// the value, and the value in one of the four text encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick {

// Text encoding byte of a frame; values above 3 are read as ISO-8859-1.
namespace TextEncoding {
inline constexpr uint8_t Latin1 = 0;
inline constexpr uint8_t Utf16WithBom = 1;
inline constexpr uint8_t Utf16BigEndian = 2;
inline constexpr uint8_t Utf8 = 3;
}  // namespace TextEncoding

// Drops, in place, every byte 0 that directly follows a byte 255 in the original bytes; returns
// the byte count that remains.
size_t RemoveUnsynchronisation(std::span<uint8_t> bytes);

// Where the value starts behind a content descriptor: right after its terminator (two zero bytes
// at an even offset for the UTF-16 encodings, one zero byte otherwise); bytes.size() when there is
// no terminator.
size_t ValueStartAfterDescriptor(std::span<const uint8_t> bytes, uint8_t encoding);

// The first value of a frame as UTF-8. ISO-8859-1 turns byte 10 into "\r\n" and drops the other
// bytes below 32; the UTF-16 and UTF-8 forms pass control characters through.
std::string DecodeFrameValue(std::span<const uint8_t> bytes, uint8_t encoding);

// Length of a UTF-8 text in UTF-16 units, the unit in which the box's limits are counted.
size_t Utf16Length(std::string_view utf8);

}  // namespace tarnwick
