// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/secondary_forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/place_form.h"

namespace tarnwick::ui {

// The remembered place is checked against the screens there are now: the window goes into the
// available area of the screen it was on, or of the primary screen when that one is gone.
void PlaceFromSettings(QWidget& window, int32_t& left, int32_t& top) {
  const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top) + window.rect().center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  const WindowPlace place = PlaceForm(window.width(), window.height(), {left, top},
                                      ScreenArea{area.left(), area.top(), area.width(), area.height()});
  left = place.left;
  top = place.top;
  window.move(left, top);
}

}  // namespace tarnwick::ui
