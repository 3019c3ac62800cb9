// SPDX-License-Identifier: GPL-3.0-or-later
// The CRC-16 of the info tag: polynomial 0x8005, bits taken least significant first, start value
// 0 and no final XOR. Both the tag's own check value and the music check value use it.
#pragma once

#include <cstdint>
#include <span>

namespace tarnwick {

// Continues `crc` over `bytes`: Crc16(a + b) == Crc16(b, Crc16(a)).
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

// The same, one byte at a time: the reference the fast path is checked against.
uint16_t Crc16Bytewise(std::span<const uint8_t> bytes, uint16_t crc = 0);

// `crc` continued over `zeroBytes` zero bytes, in a few steps whatever their number. As the
// sum is linear, the CRC of b alone follows from those of a and a + b:
// Crc16(b) == Crc16(a + b) ^ Crc16Shift(Crc16(a), b.size()).
uint16_t Crc16Shift(uint16_t crc, uint64_t zeroBytes);

// The CRC-16 of an MPEG audio frame with protection: polynomial 0x8005, bits taken most
// significant first, start value 0xFFFF, over the header's last two bytes and the side
// information (the two CRC bytes between them left out). `frame` opens with the header.
uint16_t FrameCrc16(std::span<const uint8_t> frame, size_t sideInformationBytes);

}  // namespace tarnwick
