// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v1 tag viewer: the 128-byte tag behind the audio, one line per field that is not empty
// and always the genre line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/byte_source.h"
#include "engine/source_layout.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick {

inline constexpr const char* kId3v1Caption = "ID3v1 (footer) TAG CONTENT";
inline constexpr size_t kId3v1TagBytes = 128;

// The box text of a tag that starts with "TAG" (not checked here).
std::string Id3v1TagText(std::span<const uint8_t, kId3v1TagBytes> tag);

// Reads the tag at the ID3v1 offset of `layout`; a tag that cannot be read whole or no longer starts
// with "TAG" gives the read error.
ViewerOutcome ViewId3v1Tag(const ByteSource& source, const SourceLayout& layout);

}  // namespace tarnwick
