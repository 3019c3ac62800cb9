// SPDX-License-Identifier: GPL-3.0-or-later
// One record per accepted Layer III frame, and the table of them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Kept packed: a long file has hundreds of thousands of these. `framepos` is 64-bit so that files
// of 2 GiB and more are addressed correctly; every other field keeps its format width.
#pragma pack(push, 1)
struct frametype {
  uint8_t freqb = 0;   // sample-rate index of the file's version (MPEG-1: 0 = 44100, 1 = 48000, 2 = 32000), 3 reserved
  uint8_t stereo = 0;  // channel mode: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  uint8_t kbps = 0;    // bitrate index: 0 free format, 1..14 = 32..320 kbps, 15 invalid
  uint8_t amplify0 = 0;               // integer mean of the frame's global gains
  uint8_t spec = 0;                   // bits 5-4: mode extension in place; bits 3-0: seek-header kind
  uint16_t main_data_end = 0;         // main_data_begin of the side information (bit-reservoir pointer)
  int64_t framepos = 0;               // file offset of the sync byte
  int32_t estimatedlen = 0;           // length announced by the header (a fixed step for free format)
  int32_t framelen = 0;               // real length in the file, set after the scan
  std::array<uint8_t, 4> amplify1{};  // the individual global gains (mono: g0, g1, 0, 0)
};
#pragma pack(pop)
static_assert(sizeof(frametype) == 27);

// Seek-header kinds in the low four bits of `spec`.
namespace SeekHeader {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t Xing = 1;
inline constexpr uint8_t Info = 2;
inline constexpr uint8_t Vbri = 3;
inline constexpr uint8_t Fbri = 4;
inline constexpr uint8_t KindMask = 0x0F;
inline constexpr uint8_t ModeExtensionMask = 0x30;
}  // namespace SeekHeader

struct FrameTable {
  std::vector<frametype> Frames;  // file order; only the scan appends
  int32_t Count = 0;              // valid records
};

}  // namespace tarnwick
