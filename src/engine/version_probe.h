// SPDX-License-Identifier: GPL-3.0-or-later
// Which MPEG version a file's Layer III frames are. A file is one version: the scan keeps the
// frames of that version and treats a header of another one as it treats any header that does
// not belong (a stray sync in the audio, junk in front of it).
#pragma once

#include <cstdint>
#include <span>

#include "common/byte_source.h"
#include "format/frame_header.h"

namespace tarnwick {

// Bytes from the scan start in which the probe looks for the first frames.
inline constexpr size_t kVersionProbeBytes = 64 * 1024;

// The version of the first run of three Layer III frames in `bytes` that follow each other
// without a gap and share version and sample rate: one header alone may be junk that happens to
// hold a sync. When `bytes` end where the audio ends, frames that fill them to the end are a run
// too, however few (a file trimmed to one or two frames). MPEG-1 when there is no such run (not
// an MP3, or junk longer than the probe), so that such files are judged as they always were.
MpegVersion ProbeLayer3Version(std::span<const uint8_t> bytes, bool endTheAudio = false);

// The same for the bytes of `file` from `start` to `audioEnd` (where the tags behind the audio
// begin), read into `scratch` (the scan's buffer, free before the scan begins; as much of
// kVersionProbeBytes as it holds); MPEG-1 when they cannot be read.
MpegVersion ProbeLayer3Version(const ByteSource& source, int64_t start, int64_t audioEnd, std::span<uint8_t> scratch);

}  // namespace tarnwick
