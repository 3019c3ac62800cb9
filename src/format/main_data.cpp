// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/main_data.h"

#include <algorithm>

#include "format/layer3_format.h"

namespace tarnwick {
namespace {

constexpr int64_t kMostBorrowed = 511;  // main_data_begin is a 9-bit field
constexpr size_t kHeaderBytes = 4;
constexpr size_t kCrcBytes = 2;

}  // namespace

// The side information opens with the 9-bit main_data_begin.
MainDataLayout ReadMainDataLayout(std::span<const uint8_t> frame) {
  MainDataLayout layout;
  if (frame.size() < kHeaderBytes || !FrameHeader::SyncAt(frame.data())) return layout;
  const FrameHeader header = FrameHeader::Read(frame.data());
  const size_t sideInformation = kHeaderBytes + (header.HasCrc() ? kCrcBytes : 0);
  layout.areaOffset = sideInformation + SideInformationBytes(header);
  if (frame.size() < layout.areaOffset) return layout;
  layout.mainDataBegin = static_cast<uint16_t>(frame[sideInformation] << 1 | frame[sideInformation + 1] >> 7);
  layout.ok = true;
  return layout;
}

size_t MainDataCapacity(size_t frameBytes, FrameHeader header) {
  const size_t overhead = kHeaderBytes + (header.HasCrc() ? kCrcBytes : 0) + SideInformationBytes(header);
  return frameBytes > overhead ? frameBytes - overhead : 0;
}

void SetMainDataBegin(std::span<uint8_t> frame, uint16_t bytes) {
  frame[kHeaderBytes] = static_cast<uint8_t>(bytes >> 1);
  frame[kHeaderBytes + 1] = static_cast<uint8_t>((frame[kHeaderBytes + 1] & 0x7F) | (bytes & 1) << 7);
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
