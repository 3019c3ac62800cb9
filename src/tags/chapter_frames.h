// SPDX-License-Identifier: GPL-3.0-or-later
// Chapters (CHAP) and tables of contents (CTOC), the ID3v2 chapter frames of versions 2.3 and 2.4.
//
//   CHAP: element ID, 0x00, start time[4] end time[4] (ms), start offset[4] end offset[4]
//         (bytes; 0xFFFFFFFF: not used), sub-frames
//   CTOC: element ID, 0x00, flags[1] (0x02 top level, 0x01 ordered), entry count[1], the
//         children's element IDs each ended by 0x00, sub-frames
//
// The sub-frames (titles, pictures) are kept byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tags/timing_frame_kind.h"
#include "tags/timing_shift.h"

namespace tarnwick {

inline constexpr uint32_t kOffsetNotUsed = 0xFFFFFFFF;

struct ChapterHead {
  std::string element;
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  uint32_t startOffset = 0;
  uint32_t endOffset = 0;
  size_t headBytes = 0;  // where the sub-frames start
};
std::optional<ChapterHead> ReadChapterHead(std::span<const uint8_t> content);

// Moves the chapter by the trim: its times move and are clamped to the new length, its byte
// offsets become "not used" when the audio changed, and a chapter wholly cut away is Removed.
// Nothing changes while the audio does not.
ShiftedContent ShiftChapter(std::span<const uint8_t> content, const TimelineShift& timeline);

struct TocHead {
  std::string element;
  uint8_t flags = 0;
  std::vector<std::string> children;
  size_t headBytes = 0;  // where the sub-frames start
  bool TopLevel() const { return (flags & 0x02) != 0; }
};
std::optional<TocHead> ReadTocHead(std::span<const uint8_t> content);

// The table's content with `children` in place of its own list.
std::vector<uint8_t> WriteToc(std::span<const uint8_t> content, const TocHead& head,
                              const std::vector<std::string>& children);

}  // namespace tarnwick
