// SPDX-License-Identifier: GPL-3.0-or-later
// A frame's content apart from what its flags put around it (2.3: a group byte; 2.4: a group
// byte, a data length indicator and the frame's own unsynchronisation), and the way back. A
// compressed or encrypted frame has no content this program can read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "tags/id3v2_tag_reader.h"

namespace tarnwick {

struct FramePayload {
  std::vector<uint8_t> groupPrefix;  // the group identity byte, kept as it was
  std::vector<uint8_t> content;      // what the frame's own format describes
};

// Fails with the reason ("it is compressed") where the frame's content cannot be read.
Outcome ReadFramePayload(const Id3v2Tag& tag, const Id3v2Frame& frame, FramePayload& out);

// The frame with `content` in place of its own: the same identifier and flags, the group byte,
// a new data length indicator and unsynchronisation where the frame had them. The bytes are as
// they go into the tag's stream (before the whole tag's unsynchronisation, if any). Empty when
// the content is too large for the tag's size fields.
std::vector<uint8_t> WriteFrame(const Id3v2Tag& tag, const Id3v2Frame& frame, const FramePayload& payload,
                                std::span<const uint8_t> content);

}  // namespace tarnwick
