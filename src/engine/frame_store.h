// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/frame_record.h"

namespace tarnwick {

// The scan's growing record storage: blocks of 65536 records that are never moved, so growing
// costs no copy and never holds the table twice. At the end the records go into the table's
// array, each block freed as soon as it is copied.
class FrameStore {
 public:
  static constexpr int32_t kBlockRecords = 65536;

  // The record at `index`, adding a block when the index reaches the capacity.
  frametype& Slot(int32_t index) {
    const size_t block = static_cast<size_t>(index) / kBlockRecords;
    if (block == blocks_.size()) blocks_.push_back(std::make_unique<frametype[]>(kBlockRecords));
    return blocks_[block][static_cast<size_t>(index) % kBlockRecords];
  }
  const frametype& At(int32_t index) const {
    return blocks_[static_cast<size_t>(index) / kBlockRecords][static_cast<size_t>(index) % kBlockRecords];
  }

  // Replaces `out` with the first `count` records; the store is empty afterwards.
  void MoveInto(std::vector<frametype>& out, int32_t count) {
    out.clear();
    out.shrink_to_fit();
    out.reserve(static_cast<size_t>(count));
    for (size_t b = 0; b < blocks_.size() && static_cast<int32_t>(out.size()) < count; ++b) {
      const size_t take = std::min<size_t>(kBlockRecords, static_cast<size_t>(count) - out.size());
      out.insert(out.end(), blocks_[b].get(), blocks_[b].get() + take);
      blocks_[b].reset();
    }
    blocks_.clear();
  }

 private:
  std::vector<std::unique_ptr<frametype[]>> blocks_;
};

}  // namespace tarnwick
