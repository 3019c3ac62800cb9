// SPDX-License-Identifier: GPL-3.0-or-later
// The frames the writer makes itself: artificial silent frames and the "Xing" VBR header frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "format/frame_header.h"
#include "format/layer3_format.h"
#include "format/toc_frames.h"

namespace tarnwick {

// Bytes of a silent frame of bitrate index `bitrateIndex` in frames of `timing`: 417 at 44.1 kHz
// and 128 kbps, 104 at 32 kbps, 26 for MPEG-2 at 22.05 kHz and 8 kbps; never above 16384.
size_t SilentFrameLength(uint8_t bitrateIndex, FrameTiming timing);

// A frame with empty side information and no main data, so it decodes to digital silence. Its
// header is `header` without CRC, padding and private bits.
// `out` must hold SilentFrameLength() bytes.
void FillSilentFrame(std::span<uint8_t> out, FrameHeader header);

// The VBR header frame's bitrate index: 48 kbps for MPEG-1; for the lower rates the smallest
// bitrate whose frame has room for the table of contents.
uint8_t VbrHeaderBitrateIndex(FrameTiming timing);
// Bytes of the VBR header frame: at least 152 (room for the table of contents).
size_t VbrHeaderLength(FrameTiming timing);

// The VBR header frame with its frame count; byte count and table of contents stay zero until
// PatchVbrHeader. Its header takes the sample rate, channel mode, mode extension, copyright,
// original and emphasis bits of `audio`.
void FillVbrHeaderFrame(std::span<uint8_t> out, FrameHeader audio, uint32_t frameCount);

// The "Xing" tag stands right behind the side information, where decoders look for it: 32 bytes
// of it in stereo modes, 17 in mono for MPEG-1, 17 and 9 for the lower rates (never counting a
// CRC). The byte count follows 12 bytes later,
// then the table of contents; those 104 bytes are patched once the output is complete.
size_t VbrTagOffset(FrameHeader header);
inline size_t VbrPatchOffset(FrameHeader header) { return VbrTagOffset(header) + 12; }
inline constexpr size_t kVbrPatchSize = 104;

// The 104 bytes written at VbrPatchOffset once the output is complete: the byte count from the
// header frame to the end of the file, then 100 table entries from the output offsets of the
// frames `toc` recorded behind the header frame.
std::array<uint8_t, kVbrPatchSize> VbrHeaderPatch(int64_t headerOffset, int64_t outputSize, const TocFrames& toc);

}  // namespace tarnwick
