// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2 tag viewer: one line per text frame ("Title:Song"), binary and mixed frames counted
// but not shown. Tags of versions 2.2, 2.3, 2.4 and later are read.
#pragma once

#include <cstdint>
#include <string>

#include "common/byte_source.h"
#include "engine/source_layout.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick {

inline constexpr const char* kId3v2Caption = "ID3v2 (header) TAG CONTENT";
inline constexpr const char* kId3v2VersionUnknown = "- id3v2 version unknown -";
inline constexpr const char* kId3v2InvalidFormat = "Invalid tag format.";
inline constexpr const char* kId3v2FrameError =
    "Error. Either file has been altered,\r\nor id3v2 tag format is invalid.";

// Walks the tag whose "ID3" stands at `tagOffset` in `source`. Frames are read only inside the
// tag: a frame that runs past the tag's end (or the file's) gives the frame error.
ViewerOutcome Id3v2TagView(const ByteSource& source, int64_t tagOffset);

// Views the tag where the analysis of `source` found it (offset 0 when it found none, so that a
// file without a tag gives the read error); a source changed since gives the read error too.
ViewerOutcome ViewId3v2Tag(const ByteSource& source, const SourceLayout& layout);

}  // namespace tarnwick
