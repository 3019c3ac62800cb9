// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's lines for the frames that tell time: chapters (CHAP), tables of contents (CTOC)
// and the length (TLEN), which a reader would otherwise see as a bare number of milliseconds.
//
//   Chapter:ch1 (Middle), 0:00:02.000 - 0:00:05.000
//   Table of contents:toc (Contents), top level, ordered: ch0, ch1, ch2
//   Length:7000 (7.000 s)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view kChapterLabel = "Chapter:";
inline constexpr std::string_view kTableOfContentsLabel = "Table of contents:";

// The content of a CHAP or CTOC frame (its flags' data length indicator and unsynchronisation
// already undone) of a tag of `major` version 3 or later; nullopt when it cannot be read. The
// title comes from the first TIT2 sub-frame.
std::optional<std::string> ChapterLine(std::span<const uint8_t> content, uint8_t major);
std::optional<std::string> TableOfContentsLine(std::span<const uint8_t> content, uint8_t major);

// A time as h:mm:ss.mmm.
std::string ClockText(uint32_t ms);

// The length frame's value with its seconds beside it ("7000 (7.000 s)"); the value as it is when
// it is not a whole number of milliseconds.
std::string LengthValueText(const std::string& value);

}  // namespace tarnwick
