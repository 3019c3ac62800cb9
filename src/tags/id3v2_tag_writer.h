// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a read ID3v2 tag anew with some frames replaced or dropped. Frames kept are copied as
// they were stored; the tag keeps its version, flags, extended header (with a new padding size
// and CRC where it has them) and footer, and its total size while the new frames fit into it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tags/id3v2_tag_reader.h"

namespace tarnwick {

struct FrameEdit {
  enum class Kind : uint8_t { Keep, Replace, Drop };
  Kind kind = Kind::Keep;
  std::vector<uint8_t> frame;  // Replace: the whole frame as WriteFrame made it
};

// `edits` holds one edit per frame of `tag`, which was read from `original`. Empty when the
// result would not fit the format's size fields.
std::vector<uint8_t> WriteId3v2Tag(std::span<const uint8_t> original, const Id3v2Tag& tag,
                                   const std::vector<FrameEdit>& edits);

}  // namespace tarnwick
