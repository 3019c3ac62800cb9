// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/place_form.h"

#include <algorithm>

namespace tarnwick {

WindowPlace PlaceForm(int32_t windowWidth, int32_t windowHeight, WindowPlace stored, ScreenArea area) {
  // 64-bit sums: a damaged settings file may hold positions near the 32-bit limits.
  const auto place = [](int64_t at, int64_t size, int64_t start, int64_t length) {
    if (at + size > start + length) at = start + length - size;
    return static_cast<int32_t>(std::max(at, start));
  };
  return {place(stored.left, windowWidth, area.left, area.width),
          place(stored.top, windowHeight, area.top, area.height)};
}

WindowPlace PlaceForm(int32_t windowWidth, int32_t windowHeight, WindowPlace stored, int32_t screenWidth,
                      int32_t screenHeight) {
  return PlaceForm(windowWidth, windowHeight, stored, ScreenArea{0, 0, screenWidth, screenHeight});
}

}  // namespace tarnwick
