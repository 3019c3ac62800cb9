// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/riff_sizes.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {
namespace {

void PutLittleEndian32(std::vector<uint8_t>& bytes, size_t at, int64_t value) {
  const auto v = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 0xFFFFFFFF));
  for (size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

uint32_t LittleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) | uint32_t{bytes[at + 3]} << 24;
}

bool NameAt(const std::vector<uint8_t>& bytes, size_t at, const char* name) {
  return at + 4 <= bytes.size() && std::memcmp(bytes.data() + at, name, 4) == 0;
}

}  // namespace

void PatchRiffSizes(std::vector<uint8_t>& header, int64_t audioEnd, int64_t samples) {
  const size_t size = header.size();
  // A "data" chunk name that starts inside the RIFF chunk's own size field is no chunk at all:
  // writing the size would overwrite it, and the header would no longer be found as it was kept.
  if (size < 16) return;
  const size_t dataAt = size - 8;
  PutLittleEndian32(header, 4, audioEnd - 8);
  if (size < 20 || !NameAt(header, dataAt, "data")) return;
  PutLittleEndian32(header, size - 4, audioEnd - static_cast<int64_t>(size));
  for (size_t at = 12; at + 8 <= dataAt;) {
    const uint32_t length = LittleEndian32(header, at + 4);
    if (NameAt(header, at, "fact") && length >= 4 && at + 12 <= dataAt) {
      PutLittleEndian32(header, at + 8, samples);
      return;
    }
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
}

}  // namespace tarnwick
