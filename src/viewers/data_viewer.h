// SPDX-License-Identifier: GPL-3.0-or-later
// The unknown data viewer: the first kilobyte of the bytes in front of the first frame or behind
// the last one, as UTF-16 text when they look like it and as 8-bit text otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/byte_source.h"
#include "engine/source_layout.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick {

inline constexpr const char* kUnknownHeaderCaption = "Behind-header data:";
inline constexpr const char* kUnknownFooterCaption = "Unknown footer data:";
inline constexpr size_t kDataBlockShownBytes = 1024;

// The bytes as text. One byte is its Windows-1252 character; more bytes are UTF-16 (by a
// byte-order mark, or by zero bytes in every other place of the first six) or 8-bit text.
std::string DataToText(std::span<const uint8_t> bytes);

// Reads at most kDataBlockShownBytes at `offset` of the file and views them under `caption`;
// a block of no bytes gives Nothing().
ViewerOutcome ShowDataBlock(const ByteSource& source, int64_t offset, int64_t size, const std::string& caption);

// The unknown data as ShowDataBlock shows it; when the analysis found it to be exactly known tags,
// the text starts with a line naming them ("APEv2 tag").
ViewerOutcome ViewUnknownHeader(const ByteSource& source, const SourceLayout& layout);
ViewerOutcome ViewUnknownFooter(const ByteSource& source, const SourceLayout& layout);

}  // namespace tarnwick
