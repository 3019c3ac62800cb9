// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace tarnwick {

struct WindowPlace {
  int32_t left = 0;
  int32_t top = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The part of a screen windows may use (without panels and docks), in desktop coordinates.
struct ScreenArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A remembered window position moved so that the window lies in `area`: pulled back from the
// right and bottom edges first, then from the left and top, so a window larger than the area
// keeps its top-left corner (and its title bar) in it. The caller stores the result back into
// its settings so the corrected place is remembered.
WindowPlace PlaceForm(int32_t windowWidth, int32_t windowHeight, WindowPlace stored, ScreenArea area);
// The same on a screen of `screenWidth` by `screenHeight` at the desktop's origin.
WindowPlace PlaceForm(int32_t windowWidth, int32_t windowHeight, WindowPlace stored, int32_t screenWidth,
                      int32_t screenHeight);

}  // namespace tarnwick
