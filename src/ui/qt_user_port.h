// SPDX-License-Identifier: GPL-3.0-or-later
// The window's user port: message boxes with QMessageBox, pending events through the Qt event loop,
// and the run flags of the main window.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "common/user_port.h"

class QWidget;

namespace tarnwick::ui {

// What a message-box style asks for, in Qt's terms; kept apart from the box so it can be tested.
struct MessageBoxLayout {
  int buttons = 0;        // QMessageBox::StandardButtons
  int defaultButton = 0;  // QMessageBox::StandardButton
  int icon = 0;           // QMessageBox::Icon
};
MessageBoxLayout LayoutForStyle(uint16_t style);

// "\r\n" and a lone "\n" or "\r" each become one line break.
QString MessageBoxText(const std::string& text);

class QtUserPort : public UserPort {
 public:
  QtUserPort(RunFlags& flags, QWidget* parent) : flags_(flags), parent_(parent) {}

  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override;
  void ProcessEvents() override;
  RunFlags& Flags() override { return flags_; }

 private:
  RunFlags& flags_;
  QWidget* parent_;
};

}  // namespace tarnwick::ui
