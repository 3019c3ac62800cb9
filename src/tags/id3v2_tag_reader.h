// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the structure of an ID3v2 tag (versions 2.2, 2.3 and 2.4): header, extended header,
// frames, padding and footer, with the tag's own unsynchronisation undone, and where each frame
// lies in the stored bytes so that a frame nobody changes can be written back byte for byte.
// A tag whose structure does not add up is refused with the reason, never guessed at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "tags/id3v2_bytes.h"

namespace tarnwick {

// How the tag writes its frame sizes: 24-bit (2.2), 32-bit (2.3, and 2.4 tags that ignore the
// synchsafe rule) or synchsafe (2.4).
enum class FrameSizeCoding : uint8_t { Plain24, Plain32, Synchsafe };

struct Id3v2Frame {
  std::string id;
  uint8_t statusFlags = 0;  // 2.3 and 2.4 only
  uint8_t formatFlags = 0;
  size_t at = 0;  // frame header's offset in Id3v2Tag::stream
  size_t headerBytes = 0;
  size_t bodyBytes = 0;
  size_t storedAt = 0;  // offset of the same bytes in the tag's body as stored
  size_t storedBytes = 0;
};

struct Id3v2Tag {
  std::array<uint8_t, 10> header{};
  uint8_t major = 0;
  uint8_t flags = 0;
  bool tagUnsynchronised = false;     // 2.2 and 2.3: the whole body
  bool framesUnsynchronised = false;  // 2.4: every frame, whatever its own flag says
  bool hasFooter = false;
  FrameSizeCoding sizeCoding = FrameSizeCoding::Synchsafe;
  // The body between header and footer with the tag's unsynchronisation undone, and where its
  // zeros were dropped (none when the tag is not unsynchronised: the same offsets).
  std::vector<uint8_t> stream;
  Resynchronised unsynchronisation;
  size_t storedBodyBytes = 0;
  size_t extendedHeaderBytes = 0;  // at the start of `stream`
  std::vector<Id3v2Frame> frames;
  size_t framesEnd = 0;  // where the padding starts in `stream`

  size_t StoredOffset(size_t streamOffset) const { return unsynchronisation.StoredOffset(streamOffset); }
  std::span<const uint8_t> FrameBytes(const Id3v2Frame& frame) const {
    return std::span(stream).subspan(frame.at, frame.headerBytes + frame.bodyBytes);
  }
  std::span<const uint8_t> Body(const Id3v2Frame& frame) const {
    return std::span(stream).subspan(frame.at + frame.headerBytes, frame.bodyBytes);
  }
  std::span<const uint8_t> ExtendedHeader() const { return std::span(stream).first(extendedHeaderBytes); }
  size_t StoredPaddingBytes() const { return storedBodyBytes - StoredOffset(framesEnd); }
};

inline constexpr size_t kId3v2HeaderBytes = 10;

// Reads `tag`, which must be exactly one tag: header, body and (2.4) footer. Fails with the
// reason in words ("version 2.5 is not known") where the tag cannot be read safely.
Outcome ReadId3v2Tag(std::span<const uint8_t> tag, Id3v2Tag& out);

// The frame as stored in `tag` (the bytes ReadId3v2Tag read it from): header and body.
inline std::span<const uint8_t> StoredFrame(std::span<const uint8_t> tag, const Id3v2Frame& frame) {
  return tag.subspan(kId3v2HeaderBytes + frame.storedAt, frame.storedBytes);
}

}  // namespace tarnwick
