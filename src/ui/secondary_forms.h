// SPDX-License-Identifier: GPL-3.0-or-later
// The three secondary windows: the batch error list, the batch "save as" prompt and the about
// window. They are created at start, placed from the settings, and shown later.
#pragma once

#include <QDialog>

#include "app/app_options.h"

namespace tarnwick::ui {

class TMerrorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMerrorForm(AppOptions& options, QWidget* parent = nullptr);
};

class TMultiSaveForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMultiSaveForm(AppOptions& options, QWidget* parent = nullptr);
};

class TReadmeF : public QDialog {
  Q_OBJECT
 public:
  explicit TReadmeF(AppOptions& options, QWidget* parent = nullptr);
};

}  // namespace tarnwick::ui
