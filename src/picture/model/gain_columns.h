// SPDX-License-Identifier: GPL-3.0-or-later
// The gains of a strip folded into one column per pixel, worked out once per view and width, so
// that painting (and dragging the handle, which repaints) never walks the frames again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/model/gain_picture.h"
#include "picture/model/picture_geometry.h"

namespace tarnwick {

struct GainColumn {
  bool hasFrames = false;
  // The smallest and largest mean gain of the sounding frames under the pixel (of all of them when
  // every one is silent by its gain): a silent frame's high gain says nothing about loudness.
  uint8_t low = 0;
  uint8_t high = 0;
  bool silent = false;   // every frame here is silent by its gain alone (3 or less, 208 or more)
  bool unequal = false;  // a frame the methods walked has gains 5 or more apart here: they stop at it
};

// One column per pixel of the plot, left to right.
std::vector<GainColumn> ComputeGainColumns(const GainPicture& picture, Side side, const StripScale& scale);

// The columns of both strips, rebuilt only when the file, the view or the width changed.
class GainColumnCache {
 public:
  const std::vector<GainColumn>& Columns(const GainPicture& picture, Side side, const StripScale& scale);

 private:
  struct Key {
    const FrameTable* frames = nullptr;
    uint64_t loadNumber = 0;
    StripView view;
    int width = -1;
    friend bool operator==(const Key&, const Key&) = default;
  };
  std::array<Key, 2> keys_;
  std::array<std::vector<GainColumn>, 2> columns_;
};

}  // namespace tarnwick
