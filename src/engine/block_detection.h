// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks around the audio: Lyrics3 and ID3v1 behind it, ID3v2 and RIFF in front of it, and
// the unknown data the scan leaves on either side.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/byte_source.h"
#include "common/outcome.h"
#include "engine/scan_buffer.h"
#include "engine/source_layout.h"
#include "format/frame_record.h"

namespace tarnwick {

inline constexpr const char* kImproperHeaderText = "Improper or unknown header format.";
inline constexpr const char* kRiffNotMp3Text = "RIFF header doesn't seem to be of an mp3 file.";

// Header blocks are looked for only within this many bytes from the start of the file.
inline constexpr int64_t kHeaderReadLimit = 16777220;
inline constexpr int64_t kId3v2SizeLimit = 67108864;
// How far behind "RIFF" the "data" chunk name may start (both ends included: 4..516).
inline constexpr int64_t kRiffDataSearchEnd = 516;

// A fresh layout for a file of `fileSize` bytes: nothing found, the "not found" offsets at -1.
SourceLayout EmptyLayout(int64_t fileSize);

// Fills the Lyrics3 and ID3v1 fields. Fails only when a read does.
Outcome DetectTrailingBlocks(const ByteSource& source, ScanBuffer& buffer, SourceLayout& layout);

// Asked when a RIFF header has no "data" chunk name in reach; true goes on behind it.
using ContinueQuestion = std::function<bool(const std::string& message)>;

// Fills the ID3v2 and RIFF fields and ScanStart, and drops a tag behind the audio that begins in
// front of ScanStart (after DetectTrailingBlocks). Fails when a read does, or with the RIFF error when
// `continueAfterBadRiff` declines.
Outcome DetectHeaderBlocks(const ByteSource& source, ScanBuffer& buffer, SourceLayout& layout,
                           const ContinueQuestion& continueAfterBadRiff);

// Where the audio ends: the start of the ID3v1 tag, or of the Lyrics3 tag when that comes first.
int64_t AudioEnd(const SourceLayout& layout);

// After the scan: FirstFrameOffset (the working offset, or record 0's position when still -1)
// and the unknown header data in front of it.
void CompleteLayout(const FrameTable& table, int64_t workingFirstFrameOffset, SourceLayout& layout);

// The last record's length up to the end of the audio, and the unknown footer data behind its
// announced length. The table must hold at least one record.
void DetectUnknownFooter(FrameTable& table, SourceLayout& layout);

}  // namespace tarnwick
