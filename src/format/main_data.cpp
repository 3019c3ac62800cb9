// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/main_data.h"

#include <algorithm>

namespace tarnwick {
namespace {

constexpr int64_t kMostBorrowed = 511;  // main_data_begin is a 9-bit field

size_t SideInformationBytes(uint8_t channelMode) { return channelMode == 3 ? 17 : 32; }
size_t LowSampleRateSideInformationBytes(uint8_t channelMode) { return channelMode == 3 ? 9 : 17; }

}  // namespace

// 11111111 111BBCCD EEEEFFGH IIJJKLMM   sync, version (BB), layer, no-CRC bit, ..., channel mode (II)
// The side information opens with main_data_begin: 9 bits in MPEG-1 (BB = 3), 8 bits in MPEG-2
// (BB = 2) and MPEG-2.5 (BB = 0).
MainDataLayout ReadMainDataLayout(std::span<const uint8_t> frame) {
  MainDataLayout layout;
  if (frame.size() < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return layout;
  const auto version = static_cast<uint8_t>((frame[1] >> 3) & 3);
  if (version == 1) return layout;  // reserved
  const bool crc = (frame[1] & 1) == 0;
  const auto channelMode = static_cast<uint8_t>(frame[3] >> 6);
  const bool mpeg1 = version == 3;
  layout.sideInformationOffset = 4 + (crc ? 2u : 0u);
  layout.areaOffset = layout.sideInformationOffset +
                      (mpeg1 ? SideInformationBytes(channelMode) : LowSampleRateSideInformationBytes(channelMode));
  if (frame.size() < layout.areaOffset) return layout;
  const size_t side = layout.sideInformationOffset;
  layout.mainDataBegin = mpeg1 ? static_cast<uint16_t>(frame[side] << 1 | frame[side + 1] >> 7) : frame[side];
  layout.ok = true;
  return layout;
}

bool SilenceGranules(std::span<uint8_t> frame) {
  const MainDataLayout layout = ReadMainDataLayout(frame);
  if (!layout.ok) return false;
  // main_data_begin ends with bit 0 of byte 1 (MPEG-1: 9 bits) or fills byte 0 (8 bits).
  const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
  const size_t side = layout.sideInformationOffset;
  if (mpeg1) frame[side + 1] &= 0x80;
  std::fill(frame.begin() + static_cast<long>(side + (mpeg1 ? 2 : 1)), frame.begin() + static_cast<long>(layout.areaOffset),
            uint8_t{0});
  return true;
}

size_t MainDataCapacity(size_t frameBytes, uint8_t channelMode) {
  const size_t overhead = 4 + SideInformationBytes(channelMode);
  return frameBytes > overhead ? frameBytes - overhead : 0;
}

BorrowedBytes BorrowedBefore(std::span<const MainDataFrame> frames, size_t first) {
  BorrowedBytes borrowed;
  if (first >= frames.size()) return borrowed;
  // How far in front of frames[first]'s area the earliest main data begins. A frame whose area
  // starts 511 bytes or more after it cannot reach back past it.
  int64_t reach = 0;
  int64_t distance = 0;
  for (size_t k = first; k < frames.size() && distance < kMostBorrowed; ++k) {
    reach = std::max<int64_t>(reach, int64_t{frames[k].mainDataBegin} - distance);
    distance += static_cast<int64_t>(frames[k].area.size());
  }
  borrowed.bytes.assign(static_cast<size_t>(reach), 0);
  // Fill from the back with the areas of the frames in front, the nearest first.
  auto to = borrowed.bytes.rbegin();
  for (size_t k = first; k > 0 && to != borrowed.bytes.rend(); --k) {
    const std::span<const uint8_t> area = frames[k - 1].area;
    const size_t take = std::min<size_t>(area.size(), static_cast<size_t>(borrowed.bytes.rend() - to));
    to = std::copy(area.rbegin(), area.rbegin() + static_cast<long>(take), to);
  }
  borrowed.missing = static_cast<int32_t>(borrowed.bytes.rend() - to);
  return borrowed;
}

}  // namespace tarnwick
