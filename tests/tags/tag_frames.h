// SPDX-License-Identifier: GPL-3.0-or-later
// The frames of a tag as the tests compare them: identifier, stored bytes and content.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tag_builder.h"
#include "tags/id3v2_frame_payload.h"
#include "tags/id3v2_tag_reader.h"
#include "tags/id3v2_timing.h"

namespace tarnwick::testing {

struct ReadFrame {
  std::string id;
  Bytes stored;   // as the tag holds it
  Bytes content;  // empty where the content cannot be read
  bool operator==(const ReadFrame&) const = default;
};

inline std::vector<ReadFrame> FramesOf(const Bytes& tag) {
  Id3v2Tag parsed;
  const Outcome read = ReadId3v2Tag(tag, parsed);
  EXPECT_TRUE(read.Ok()) << read.text;
  std::vector<ReadFrame> out;
  for (const Id3v2Frame& frame : parsed.frames) {
    const auto stored = StoredFrame(tag, frame);
    FramePayload payload;
    const bool readable = ReadFramePayload(parsed, frame, payload).Ok();
    out.push_back({frame.id, Bytes(stored.begin(), stored.end()), readable ? payload.content : Bytes{}});
  }
  return out;
}

// The frames the rewriter must copy: everything but the timing frames.
inline std::vector<ReadFrame> FramesWithoutTime(const Bytes& tag) {
  std::vector<ReadFrame> out;
  for (ReadFrame& frame : FramesOf(tag)) {
    if (!IsTimingFrameId(frame.id)) out.push_back(std::move(frame));
  }
  return out;
}

// (id, content) of the timing frames.
inline std::vector<std::pair<std::string, Bytes>> TimingContents(const Bytes& tag) {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const ReadFrame& frame : FramesOf(tag)) {
    if (IsTimingFrameId(frame.id)) out.emplace_back(frame.id, frame.content);
  }
  return out;
}

}  // namespace tarnwick::testing
