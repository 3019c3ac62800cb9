// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/place_form.h"

namespace tarnwick {

WindowPlace PlaceForm(int32_t windowWidth, int32_t windowHeight, WindowPlace stored, int32_t screenWidth,
                      int32_t screenHeight) {
  WindowPlace place = stored;
  // 64-bit sums: a damaged settings file may hold positions near the 32-bit limits.
  if (int64_t{place.left} + windowWidth > screenWidth) place.left = screenWidth - windowWidth;
  if (int64_t{place.top} + windowHeight > screenHeight) place.top = screenHeight - windowHeight;
  if (place.left < 0) place.left = 0;
  if (place.top < 0) place.top = 0;
  return place;
}

}  // namespace tarnwick
