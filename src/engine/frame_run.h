// SPDX-License-Identifier: GPL-3.0-or-later
// The scan's inner loop over frames that follow each other without a gap: almost every frame of a
// real file. A header that passes all of the scan's checks is decoded and stored at once and the
// scan jumps to the next; anything else (junk, a rejected header, the first frames with their
// seek-header and first-frame work, a full table, a yield point) is left to the scan's general
// path. The records come out exactly as that path would make them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/frame_header.h"
#include "format/frame_record.h"
#include "format/header_decoder.h"

namespace tarnwick {

// True when the header at `p` passes every check of the scan: Layer III of the file's version
// `version` with a bitrate index other than 15 and a sample-rate index other than 3.
[[gnu::always_inline]] inline bool IsStorableHeader(const uint8_t* p, MpegVersion version) {
  const FrameHeader header = FrameHeader::Read(p);
  return header.IsLayer3Of(version) && header.HasValidIndexes();
}

// The record's bitrate, sample-rate and channel-mode indexes as one number below 256: the scan
// counts records by all three at once.
[[gnu::always_inline]] inline size_t TallyKey(const frametype& f) {
  return static_cast<size_t>((f.kbps & 0x0F) << 4 | (f.freqb & 3) << 2 | (f.stereo & 3));
}

// Decodes the frames from position `i` of `window` (whose byte 0 is at file offset `offset`) into
// out[0], out[1], ... while the header at `i` is storable (of `version`), `i` is below `end` and fewer than
// `limit` records are made; `i` ends behind the last frame stored. Every record's `framelen` is the
// distance to the next one, which here is its announced length; the last one's is left at 0 for
// its successor to set. Returns the number of records made.
[[gnu::always_inline]] inline size_t DecodeFrameRun(std::span<const uint8_t> window, int64_t offset, int64_t end,
                                                    int64_t& i, frametype* out, size_t limit,
                                                    std::array<int32_t, 256>& tally, MpegVersion version) {
  const uint8_t* bytes = window.data();
  int64_t unusedFirstFrameOffset = 0;  // only touched while the table is empty
  size_t n = 0;
  while (n < limit && i < end && IsStorableHeader(bytes + i, version)) {
    frametype& f = out[n++];
    DecodeFrameHeader(window, static_cast<size_t>(i), offset, false, unusedFirstFrameOffset, f);
    const int32_t length = f.estimatedlen;
    f.framelen = length;
    ++tally[TallyKey(f)];
    i += length;
  }
  if (n > 0) out[n - 1].framelen = 0;
  return n;
}

}  // namespace tarnwick
