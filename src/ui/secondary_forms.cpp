// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/secondary_forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/place_form.h"

namespace tarnwick::ui {

void PlaceFromSettings(QWidget& window, int32_t& left, int32_t& top) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen != nullptr ? screen->size() : QSize();
  const WindowPlace place =
      PlaceForm(window.width(), window.height(), {left, top}, screenSize.width(), screenSize.height());
  left = place.left;
  top = place.top;
  window.move(left, top);
}

}  // namespace tarnwick::ui
