// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tarnwick {

struct WindowPlace {
  int32_t left = 0;
  int32_t top = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// A remembered window position moved so that the window lies on the primary screen: pulled back
// from the right and bottom edges first, then from the left and top. The caller stores the result
// back into its settings so the corrected place is remembered.
WindowPlace PlaceForm(int32_t windowWidth, int32_t windowHeight, WindowPlace stored, int32_t screenWidth,
                      int32_t screenHeight);

}  // namespace tarnwick
