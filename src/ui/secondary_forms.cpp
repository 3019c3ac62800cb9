// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/secondary_forms.h"

#include <QGuiApplication>
#include <QScreen>

#include "common/place_form.h"

namespace tarnwick::ui {
namespace {

// Moves the window to its remembered place, inside the screen, and remembers the corrected place.
void PlaceFromSettings(QWidget& window, int32_t& left, int32_t& top) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenSize = screen != nullptr ? screen->size() : QSize();
  const WindowPlace place =
      PlaceForm(window.width(), window.height(), {left, top}, screenSize.width(), screenSize.height());
  left = place.left;
  top = place.top;
  window.move(left, top);
}

}  // namespace

TMerrorForm::TMerrorForm(AppOptions& options, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MerrorForm"));
  setWindowTitle(QStringLiteral(" Error Information"));
  resize(353, 258);
  PlaceFromSettings(*this, options.ErrorLeft, options.ErrorTop);
}

TMultiSaveForm::TMultiSaveForm(AppOptions& options, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MultiSaveForm"));
  setWindowTitle(QStringLiteral(" Batch processing \"save as\" prompt"));
  resize(317, 179);
  PlaceFromSettings(*this, options.MultiSaveLeft, options.MultiSaveTop);
}

TReadmeF::TReadmeF(AppOptions& options, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReadmeF"));
  setWindowTitle(QStringLiteral("about"));
  resize(447, 453);
  PlaceFromSettings(*this, options.AboutLeft, options.AboutTop);
}

}  // namespace tarnwick::ui
