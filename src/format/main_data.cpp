// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/main_data.h"

#include <algorithm>

#include "format/layer3_format.h"

namespace tarnwick {
namespace {

constexpr int64_t kMostBorrowed = 511;  // main_data_begin is a 9-bit field
constexpr size_t kHeaderBytes = 4;
constexpr size_t kCrcBytes = 2;

// `count` bits (at most 32) from bit `at` of `bytes`, most significant first.
uint32_t BitsAt(std::span<const uint8_t> bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int k = 0; k < count; ++k, ++at) value = value << 1 | ((bytes[at / 8] >> (7 - at % 8)) & 1U);
  return value;
}

}  // namespace

// The side information opens with main_data_begin: 9 bits in MPEG-1, 8 bits in MPEG-2 and 2.5.
MainDataLayout ReadMainDataLayout(std::span<const uint8_t> frame) {
  MainDataLayout layout;
  if (frame.size() < kHeaderBytes || !FrameHeader::SyncAt(frame.data())) return layout;
  const FrameHeader header = FrameHeader::Read(frame.data());
  if (header.Version() == MpegVersion::Reserved) return layout;
  layout.sideInformationOffset = kHeaderBytes + (header.HasCrc() ? kCrcBytes : 0);
  layout.areaOffset = layout.sideInformationOffset + SideInformationBytes(header);
  if (frame.size() < layout.areaOffset) return layout;
  const size_t side = layout.sideInformationOffset;
  const bool nineBits = Layer3FormatOf(header.Version()).mainDataBeginBits == 9;
  layout.mainDataBegin = nineBits ? static_cast<uint16_t>(frame[side] << 1 | frame[side + 1] >> 7) : frame[side];
  layout.ok = true;
  return layout;
}

bool SilenceGranules(std::span<uint8_t> frame) {
  const MainDataLayout layout = ReadMainDataLayout(frame);
  if (!layout.ok) return false;
  // main_data_begin ends with bit 0 of byte 1 (MPEG-1: 9 bits) or fills byte 0 (8 bits).
  const bool nineBits = Layer3FormatOf(FrameHeader::Read(frame.data()).Version()).mainDataBeginBits == 9;
  const size_t side = layout.sideInformationOffset;
  if (nineBits) frame[side + 1] &= 0x80;
  std::fill(frame.begin() + static_cast<long>(side + (nineBits ? 2 : 1)),
            frame.begin() + static_cast<long>(layout.areaOffset), uint8_t{0});
  return true;
}

// Behind main_data_begin and the private bits (and in MPEG-1 the scfsi bits), one block per
// granule and channel opens with part2_3_length (12 bits) and big_values (9): MPEG-1 blocks of 59
// bits from bit 20 (two channels) or 18 (mono), MPEG-2 and 2.5 blocks of 63 bits from bit 10 or 9.
bool GranulesEmpty(std::span<const uint8_t> frame) {
  const MainDataLayout layout = ReadMainDataLayout(frame);
  if (!layout.ok) return false;
  const FrameHeader header = FrameHeader::Read(frame.data());
  const bool mpeg1 = Layer3FormatOf(header.Version()).mainDataBeginBits == 9;
  const bool mono = header.IsMono();
  const int blocks = (mono ? 1 : 2) * (mpeg1 ? 2 : 1);
  const size_t blockBits = mpeg1 ? 59 : 63;
  size_t bit = mpeg1 ? (mono ? 18 : 20) : (mono ? 9 : 10);
  const std::span<const uint8_t> side = frame.subspan(layout.sideInformationOffset);
  for (int k = 0; k < blocks; ++k, bit += blockBits) {
    if (BitsAt(side, bit, 21) != 0) return false;
  }
  return true;
}

size_t MainDataCapacity(size_t frameBytes, FrameHeader header) {
  const size_t overhead = kHeaderBytes + (header.HasCrc() ? kCrcBytes : 0) + SideInformationBytes(header);
  return frameBytes > overhead ? frameBytes - overhead : 0;
}

void SetMainDataBegin(std::span<uint8_t> frame, uint16_t bytes) {
  if (Layer3FormatOf(FrameHeader::Read(frame.data()).Version()).mainDataBeginBits == 8) {
    frame[kHeaderBytes] = static_cast<uint8_t>(bytes);
    return;
  }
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
