// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_bytes.h"

#include <algorithm>
#include <array>

namespace tarnwick {
namespace {

// A 0xFF followed by this byte would read as a frame sync (or, followed by 0x00, could be undone
// wrongly), so unsynchronisation puts a 0x00 between them.
bool NeedsSeparator(uint8_t next) { return next == 0x00 || next >= 0xE0; }

// The reflected CRC-32 table of the polynomial 0x04C11DB7.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u);

}  // namespace

uint32_t ReadBigEndian(std::span<const uint8_t> bytes) {
  uint32_t value = 0;
  for (const uint8_t b : bytes.first(std::min<size_t>(bytes.size(), 4))) value = (value << 8) | b;
  return value;
}

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, size_t count) {
  for (size_t i = count; i-- > 0;) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool IsSynchsafe(std::span<const uint8_t> bytes) {
  for (const uint8_t b : bytes) {
    if (b & 0x80) return false;
  }
  return true;
}

uint32_t ReadSynchsafe(std::span<const uint8_t> bytes) {
  uint32_t value = 0;
  for (const uint8_t b : bytes.first(std::min<size_t>(bytes.size(), 4))) value = (value << 7) | (b & 0x7Fu);
  return value;
}

void AppendSynchsafe(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>((value >> shift) & 0x7F));
}

Resynchronised Resynchronise(std::span<const uint8_t> stored) {
  Resynchronised out;
  out.bytes.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == 0x00 && i > 0 && stored[i - 1] == 0xFF) {
      out.dropsBefore.push_back(out.bytes.size());
      continue;
    }
    out.bytes.push_back(stored[i]);
  }
  return out;
}

size_t Resynchronised::StoredOffset(size_t decoded) const {
  const auto drops = std::upper_bound(dropsBefore.begin(), dropsBefore.end(), decoded) - dropsBefore.begin();
  return decoded + static_cast<size_t>(drops);
}

std::vector<uint8_t> ResynchronisedBytes(std::span<const uint8_t> stored) {
  std::vector<uint8_t> out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    if (!(stored[i] == 0x00 && i > 0 && stored[i - 1] == 0xFF)) out.push_back(stored[i]);
  }
  return out;
}

void AppendUnsynchronised(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  for (const uint8_t b : bytes) {
    if (!out.empty() && out.back() == 0xFF && NeedsSeparator(b)) out.push_back(0x00);
    out.push_back(b);
  }
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace tarnwick
