// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/leave_method_box.h"

#include <QRadioButton>

#include "ui/main_form_layout.h"
#include "ui/named_controls.h"

namespace tarnwick::ui {

// Places the box at a fixed spot in the window and stacks three radio buttons in it; clicking one
// emits methodClicked with that button's index, 0, 1 or 2, in the order of the captions.
LeaveMethodBox::LeaveMethodBox(QWidget* parent) : QGroupBox(QStringLiteral("  Leave silence method  "), parent) {
  setObjectName(QStringLiteral("BoxSilence"));
  setGeometry(layout::kBoxMargin, layout::kSilenceBoxTop, layout::kWideBoxWidth, layout::kSilenceBoxHeight);
  setAutoFillBackground(true);
  const std::array<const char*, 3> names = {"Rsm1", "Rsm2", "Rsm3"};
  const std::array<const char*, 3> captions = {
      "&Just leave the silence which is detected", "&Add artificial silence to fill the specified number of frames",
      "&Delete all detected silence, then add artificial silence as specified"};
  for (size_t i = 0; i < radios_.size(); ++i) {
    radios_[i] = Named(new QRadioButton(QString::fromLatin1(captions[i]), this), names[i]);
    // Each button sits 10 px in from both sides and one kMethodPitch below the last; button 2's
    // top is kFirstRow + 2 * kMethodPitch.
    radios_[i]->setGeometry(10, layout::kFirstRow + static_cast<int>(i) * layout::kMethodPitch,
                            layout::kWideBoxWidth - 20, layout::kRowHeight);
    // Captured by value, so each button's lambda keeps reporting its own index after the loop
    // moves on.
    const auto method = static_cast<uint8_t>(i);
    connect(radios_[i], &QRadioButton::clicked, this, [this, method] { emit methodClicked(method); });
  }
}

void LeaveMethodBox::ShowMethod(std::optional<uint8_t> method) {
  for (size_t i = 0; i < radios_.size(); ++i) {
    // An exclusive radio button cannot be unchecked on its own.
    radios_[i]->setAutoExclusive(false);
    // An empty optional equals no index, so all three end unchecked; a value above 2 does the
    // same.
    radios_[i]->setChecked(method == i);
    radios_[i]->setAutoExclusive(true);
  }
}

}  // namespace tarnwick::ui
