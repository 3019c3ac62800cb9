// SPDX-License-Identifier: GPL-3.0-or-later
// The small encodings ID3v2 is made of: big-endian and synchsafe numbers, unsynchronisation (a
// 0x00 put behind every 0xFF that a decoder could take for the start of an MPEG frame) and the
// CRC-32 of the extended header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick {

// Up to 4 bytes, most significant first.
uint32_t ReadBigEndian(std::span<const uint8_t> bytes);
void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, size_t count);

// Four 7-bit groups, most significant first; false where a byte has its top bit set.
bool IsSynchsafe(std::span<const uint8_t> bytes);
uint32_t ReadSynchsafe(std::span<const uint8_t> bytes);
inline constexpr uint32_t kLargestSynchsafe = (uint32_t{1} << 28) - 1;
void AppendSynchsafe(std::vector<uint8_t>& out, uint32_t value);

// Bytes with their unsynchronisation undone (every 0x00 right behind a 0xFF dropped), and where
// the zeros were dropped: before decoded byte dropsBefore[k], in ascending order. Decoded byte i
// was stored at StoredOffset(i), and StoredOffset(size) is the stored size, so decoded range
// [a, b) was stored as [StoredOffset(a), StoredOffset(b)) (a zero dropped right before b with it).
// The drops are kept rather than an offset per byte: a tag of pictures may be hundreds of MB.
struct Resynchronised {
  std::vector<uint8_t> bytes;
  std::vector<size_t> dropsBefore;
  size_t StoredOffset(size_t decoded) const;
};
Resynchronised Resynchronise(std::span<const uint8_t> stored);

// The same without the map.
std::vector<uint8_t> ResynchronisedBytes(std::span<const uint8_t> stored);

// Appends `bytes` unsynchronised: a 0x00 goes behind each 0xFF (the last byte already in `out`
// included) that is followed by 0x00 or by a byte whose top three bits are set.
void AppendUnsynchronised(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);

// CRC-32 as zlib and ISO 3309 compute it.
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace tarnwick
