// SPDX-License-Identifier: GPL-3.0-or-later
// Tags that other programs write where the block detection sees only unknown data: an APEv2 tag
// (what ReplayGain tools write) or an ID3v2 tag with a "3DI" footer behind the audio, and a second
// ID3v2 tag right behind the first one in front of it. Unknown data that is exactly such tags is
// the user's metadata, so it is named, shown and kept by default.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/byte_source.h"
#include "engine/scan_buffer.h"
#include "engine/source_layout.h"

namespace tarnwick {

// Bits of SourceLayout.UnknownHeaderTags and UnknownFooterTags.
namespace KnownTag {
inline constexpr uint8_t Id3v2 = 1;       // found from its "ID3" header (unknown header data)
inline constexpr uint8_t Id3v2AtEnd = 2;  // found from its "3DI" footer (unknown footer data)
inline constexpr uint8_t Apev2 = 4;       // found from its "APETAGEX" footer, with or without its header
}  // namespace KnownTag

// The tags that `block`, unknown data in front of the audio, consists of: one or more ID3v2 tags
// one behind the other. 0 when any byte of it belongs to none.
[[nodiscard]] uint8_t KnownTagsInHeaderData(std::span<const uint8_t> block);

// The same for unknown data behind the audio, taken apart from its end: APEv2 tags and ID3v2 tags
// with a footer.
[[nodiscard]] uint8_t KnownTagsInFooterData(std::span<const uint8_t> block);

// The tags' names for a viewer line ("APEv2 tag", "ID3v2 tag (at the end)", "ID3v2 tag"), joined
// by ", "; empty for 0.
std::string KnownTagNames(uint8_t tags);

// After the unknown header and footer data are known: reads each block that may be such tags and
// sets UnknownHeaderTags and UnknownFooterTags. A block whose ends cannot be tags costs one small
// read; one larger than the scan buffer is left unknown. False on a read error.
Outcome RecogniseKnownTags(const ByteSource& source, ScanBuffer& buffer, SourceLayout& layout);

}  // namespace tarnwick
