// SPDX-License-Identifier: GPL-3.0-or-later
// The frames the "Xing" table of contents points at. Of the W frames written behind the header
// frame, entry i (1 to 99) uses frame j = Round(i × 0.01 × (W − 1)), counted from 0; entry 0 is
// always 0. Only the output offsets of those frames are kept, not one per frame, so a long file
// costs no memory here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarnwick {

class TocFrames {
 public:
  static constexpr int kEntries = 100;

  // No table: no frame is wanted.
  TocFrames() = default;
  explicit TocFrames(int64_t framesAfterHeader);

  // The frame, counted from 0 behind the header frame, whose output offset is wanted next; larger
  // than any frame once every entry has its offset. Writers compare each frame's count with it.
  int64_t NextWanted() const { return nextWanted_; }
  // Gives frame NextWanted() its output offset (and so every entry that uses that frame).
  void Record(int64_t outputOffset);

  // The output offset of entry `entry`'s frame; 0 while it is not recorded.
  int64_t OffsetFor(int entry) const { return offsets_[static_cast<size_t>(entry)]; }

  // Round(i × 0.01 × (W − 1)), rounded half to even as the current rounding mode does.
  static int64_t FrameFor(int entry, int64_t framesAfterHeader);

 private:
  std::array<int64_t, kEntries> frames_{};
  std::array<int64_t, kEntries> offsets_{};
  int nextEntry_ = kEntries;  // the first entry without its offset
  int64_t nextWanted_ = std::numeric_limits<int64_t>::max();
};

}  // namespace tarnwick
