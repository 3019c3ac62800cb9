// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_fit.h"

#include <QWidget>
#include <algorithm>

#include "common/place_form.h"

namespace tarnwick::ui {

// Works with outer sizes, frame included, only to place the window; the geometry, minimum and
// maximum it returns are all the window's own area, and QWIDGETSIZE_MAX leaves that side free to
// grow.
WindowFit FitWindow(const WindowFitRequest& r) {
  WindowFit fit;
  const int frameWidth = r.frame.left() + r.frame.right();
  const int frameHeight = r.frame.top() + r.frame.bottom();
  // At least 1, so a frame taller than the area still leaves a positive room.
  const int roomHeight = std::max(1, r.available.height() - frameHeight);
  // Example: controls 400 high, picture least 100 and chrome 40 give 540, which scrolls in a room
  // of 500.
  const int least = r.controls.height() + (r.picture ? r.pictureLeast : 0) + r.chromeHeight;
  fit.scrolls = least > roomHeight;

  const int width = r.controls.width() + (fit.scrolls ? r.scrollBarWidth : 0);
  int height = 0;
  if (fit.scrolls) {
    // The whole height of the area; the contents scroll inside it.
    height = roomHeight;
    fit.minimum = {width, roomHeight};
    fit.maximum = r.picture ? QSize(QWIDGETSIZE_MAX, roomHeight) : QSize(width, roomHeight);
  } else if (r.picture) {
    // Sized afresh, the picture gets its wanted height: least 540 with pictureWanted 250 and
    // pictureLeast 100 gives 690, which is then clamped to a room of 600.
    const int wanted = r.fresh || r.current.isEmpty() ? least + r.pictureWanted - r.pictureLeast : r.current.height();
    height = std::clamp(wanted, least, roomHeight);
    fit.minimum = {width, least};
    fit.maximum = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  } else {
    height = least;
    fit.minimum = fit.maximum = {width, least};
  }
  // A kept window with a picture keeps its current width when that is wider.
  const int shownWidth = r.picture && !r.fresh && !r.current.isEmpty() ? std::max(width, r.current.width()) : width;

  // The frame's corner goes where it was, pulled into the area.
  const ScreenArea area{r.available.left(), r.available.top(), r.available.width(), r.available.height()};
  const WindowPlace place = PlaceForm(shownWidth + frameWidth, height + frameHeight,
                                      {r.current.left() - r.frame.left(), r.current.top() - r.frame.top()}, area);
  fit.geometry = QRect(place.left + r.frame.left(), place.top + r.frame.top(), shownWidth, height);
  return fit;
}

}  // namespace tarnwick::ui
