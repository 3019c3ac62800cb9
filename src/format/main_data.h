// SPDX-License-Identifier: GPL-3.0-or-later
// The bit reservoir of Layer III: each frame's main data (scale factors and Huffman data) may
// begin up to 511 bytes (MPEG-2 and 2.5: 255) before its header, inside the main-data areas of
// earlier frames. Only the bytes behind the header, the CRC and the side information count;
// headers never do.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "format/frame_header.h"

namespace tarnwick {

// One frame as the reservoir sees it: its back pointer and its main-data area.
struct MainDataFrame {
  uint16_t mainDataBegin = 0;
  std::span<const uint8_t> area;
};

// Reads `frame` (header first, as long as the header announces, or shorter when the source is):
// empty when the bytes do not even hold the header, CRC and side information. MPEG-2 and 2.5
// frames (one granule) have an 8-bit main_data_begin and 9 or 17 bytes of side information.
struct MainDataLayout {
  bool ok = false;
  uint16_t mainDataBegin = 0;
  size_t sideInformationOffset = 0;  // 4 header bytes, 2 CRC bytes when present
  size_t areaOffset = 0;             // behind the side information: 17 or 32 bytes (MPEG-1), 9 or 17
};
MainDataLayout ReadMainDataLayout(std::span<const uint8_t> frame);

// Makes `frame` decode to silence while it still passes the reservoir on: every granule empty (the
// side information behind main_data_begin zeroed), main_data_begin and the main-data area kept. A
// decoder copies main_data_begin bytes of the reservoir in front of each frame's area and the next
// frame borrows from there, so that field must stay. A CRC, when there is one, is left as it was:
// decoders do not check it. False, and nothing changed, when the layout cannot be read.
bool SilenceGranules(std::span<uint8_t> frame);

// True when no granule of `frame` holds spectral data (every part2_3_length and big_values zero):
// the frame decodes to zeros but for the overlap and filter history of the frames in front, which
// a decoder has spent one granule and its filter's 512 samples later. Encoders write digital
// silence so. False when the layout cannot be read.
bool GranulesEmpty(std::span<const uint8_t> frame);

// Bytes of the main-data area of a frame of `frameBytes` bytes with header `header`.
size_t MainDataCapacity(size_t frameBytes, FrameHeader header);

// Sets the 9-bit main_data_begin that opens the side information of `frame`, an MPEG-1 frame
// without CRC: how many bytes in front of the header its main data begins.
void SetMainDataBegin(std::span<uint8_t> frame, uint16_t bytes);

// The reservoir bytes that frames[first] and the frames after it reach back for in front of
// frames[first]: the tail of the main-data areas of frames[0..first). `missing` counts the bytes
// that reach further back than those frames go (a damaged or earlier cut source); they are given
// as zeros at the front, so every frame still finds as many bytes as it points back.
struct BorrowedBytes {
  std::vector<uint8_t> bytes;
  int32_t missing = 0;
};
BorrowedBytes BorrowedBefore(std::span<const MainDataFrame> frames, size_t first);

}  // namespace tarnwick
