// SPDX-License-Identifier: GPL-3.0-or-later
// The Lyrics3 viewer: the lyrics field of a version 2 block, or the whole text of a version 1
// block, as Windows-1252 text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/byte_source.h"
#include "engine/source_layout.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick {

inline constexpr const char* kLyrics3UnknownError = "Unknown error";
inline constexpr const char* kLyrics3DiskError = "Disk error. Perhaps the file was moved or modified.";
inline constexpr int64_t kLyrics3ReadLimit = 8320;

// The view of the block's bytes from "LYRICSBEGIN" up to its end marker (at most
// kLyrics3ReadLimit of them); `version` is the layout's Lyrics3Version.
ViewerOutcome Lyrics3View(std::span<const uint8_t> block, uint8_t version);

// Reads the block between the Lyrics3 offset of `layout` and `layout.Lyrics3MarkerOffset`.
ViewerOutcome ViewLyrics3Tag(const ByteSource& source, const SourceLayout& layout);

}  // namespace tarnwick
