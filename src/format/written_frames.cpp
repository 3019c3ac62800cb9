// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/written_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "format/frame_record.h"

namespace tarnwick {
namespace {

constexpr size_t kMaxWrittenFrame = 16384;

void PutBigEndian32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

}  // namespace

size_t SilentFrameLength(uint8_t bitrateIndex, uint8_t frequencyIndex) {
  const double bytes = BitrateKbps[bitrateIndex & 15] * FrameBytesPerKbps[frequencyIndex & 3];
  return std::clamp(static_cast<size_t>(bytes), size_t{32}, kMaxWrittenFrame);
}

// 11111111 111BBCCD EEEEFFGH IIJJKLMM   sync, MPEG-1 (11), Layer III (01), no CRC (1),
//                                         bitrate, sample rate, padding, private, mode, mode ext, ...
void FillSilentFrame(std::span<uint8_t> out, uint8_t bitrateIndex, uint8_t frequencyIndex, uint8_t byte3) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  out[0] = 0xFF;
  out[1] = 0xFB;
  out[2] = static_cast<uint8_t>(((bitrateIndex & 15) << 4) | ((frequencyIndex & 3) << 2));
  out[3] = static_cast<uint8_t>(byte3 & 0xF0);
}

size_t VbrHeaderLength(uint8_t frequencyIndex) {
  const double bytes = 48 * FrameBytesPerKbps[frequencyIndex & 3];
  return std::clamp(static_cast<size_t>(bytes), size_t{152}, kMaxWrittenFrame);
}

void FillVbrHeaderFrame(std::span<uint8_t> out, uint8_t frequencyIndex, uint8_t byte3, uint32_t frameCount) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  out[0] = 0xFF;
  out[1] = 0xFB;
  out[2] = static_cast<uint8_t>(0x30 | ((frequencyIndex & 3) << 2));  // bitrate index 3: 48 kbps
  out[3] = static_cast<uint8_t>((byte3 & 0xF0) | 0x04);              // original-media bit
  const size_t tag = VbrTagOffset(byte3);
  std::memcpy(&out[tag], "Xing", 4);
  PutBigEndian32(&out[tag + 4], 7);  // frame count, byte count and table of contents present
  PutBigEndian32(&out[tag + 8], frameCount);
}

size_t VbrTagOffset(uint8_t byte3) { return (byte3 >> 6) == 3 ? 4 + 17 : 4 + 32; }

std::array<uint8_t, kVbrPatchSize> VbrHeaderPatch(int64_t headerOffset, int64_t outputSize, const TocFrames& toc) {
  std::array<uint8_t, kVbrPatchSize> patch{};
  const int64_t byteCount = outputSize - headerOffset;
  // The field is 32 bits wide; an output past 4 GiB keeps the largest count it can hold.
  PutBigEndian32(patch.data(), static_cast<uint32_t>(std::min<int64_t>(byteCount, 0xFFFFFFFF)));
  patch[4] = 0;
  for (int i = 1; i < TocFrames::kEntries; ++i) {
    const int64_t position = std::max<int64_t>(toc.OffsetFor(i) - headerOffset, 0);
    const double entry = static_cast<double>(position) / static_cast<double>(byteCount) * 256.0;
    patch[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(std::trunc(entry), 255.0));
  }
  return patch;
}

}  // namespace tarnwick
