// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's size and place on a screen, worked out from the screen's available area alone,
// so that a test can try any screen. The controls have a fixed size; the gain picture below them
// takes what room there is, down to its least height; when even that does not fit, the window
// takes the area's height and its contents scroll.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace tarnwick::ui {

struct WindowFitRequest {
  QRect available;       // the screen's available geometry (without panels and docks)
  QMargins frame;        // the window manager's frame around the window's own area
  QSize controls;        // the client without the picture
  int chromeHeight = 0;  // the menu bar and the status line
  int scrollBarWidth = 0;
  bool picture = false;
  int pictureLeast = 0;   // the picture's least height
  int pictureWanted = 0;  // its height when the window is sized afresh
  QRect current;          // the window's own area now (frame excluded)
  bool fresh = false;     // sized afresh (first shown, picture shown again) rather than kept
};

struct WindowFit {
  QRect geometry;  // the window's own area, frame excluded, its frame inside the available area
  QSize minimum;
  QSize maximum;
  bool scrolls = false;  // the area is too low for the controls and the least picture
};

WindowFit FitWindow(const WindowFitRequest& request);

}  // namespace tarnwick::ui
