// SPDX-License-Identifier: GPL-3.0-or-later
// The "  Leave silence method  " group box (BoxSilence): three radio buttons for what happens to
// the silence the leave-silence frames keep. The choice itself is an option of the window.
#pragma once

#include <QGroupBox>
#include <array>
#include <cstdint>
#include <optional>

class QRadioButton;

namespace tarnwick::ui {

class LeaveMethodBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit LeaveMethodBox(QWidget* parent);

  // That method's button checked (0 just leave, 1 fill, 2 replace), or none.
  void ShowMethod(std::optional<uint8_t> method);

 signals:
  void methodClicked(uint8_t method);

 private:
  std::array<QRadioButton*, 3> radios_{};  // Rsm1, Rsm2, Rsm3
};

}  // namespace tarnwick::ui
