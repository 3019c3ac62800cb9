// SPDX-License-Identifier: GPL-3.0-or-later
// Which handler serves which control. One handler serves a family of controls; the side and the
// method are bound here from the tables of controls.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "ui/click_label.h"
#include "ui/main_form.h"

namespace tarnwick::ui {

// One handler serves each family of controls. The lambdas capture the side, the method or the
// index by value, so a single slot can tell which control spoke.
void Tmainform::ConnectHandlers() {
  connect(openbut_, &QPushButton::clicked, this, &Tmainform::LoadmenuClick);
  connect(loadmenu_, &QAction::triggered, this, &Tmainform::LoadmenuClick);
  connect(reloadbut_, &QPushButton::clicked, this, &Tmainform::reloadbutClick);
  connect(reloadmenu_, &QAction::triggered, this, &Tmainform::reloadbutClick);
  connect(CloseMenu_, &QAction::triggered, this, &Tmainform::CloseMenuClick);
  // The recent entries' captions are rebuilt each time the File menu is about to open.
  connect(filemenu_, &QMenu::aboutToShow, this, [this] { RefreshRecentCaptions(true); });
  for (size_t k = 0; k < recentItem_.size(); ++k) {
    connect(recentItem_[k], &QAction::triggered, this, [this, k] { RecentClick(static_cast<int>(k)); });
  }
  connect(playsrcbut_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { Popm1_->popup(playsrcbut_->mapToGlobal(at)); });
  connect(playbut_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { Popm2_->popup(playbut_->mapToGlobal(at)); });

  connect(closetimer_, &QTimer::timeout, this, &Tmainform::closetimerTimer);
  connect(ButtonTimer_, &QTimer::timeout, this, &Tmainform::ButtonTimerTimer);

  for (const Side side : kSides) {
    // Any edit of a side's trim box reports that side, including edits made from code.
    connect(trimBox_[Index(side)], &QLineEdit::textChanged, this, [this, side] { TrimBoxChange(side); });
    for (int kind = 0; kind < 4; ++kind) {
      QPushButton* button = stepButton_[Index(side)][kind];
      // Each step button gets a code from 1 to 8 that holds both its side and its kind. Side index
      // 0 gives 1..4 and side index 1 gives 5..8; for example, side index 1 with kind 2 gives 1*4
      // + 2 + 1 = 7. Zero is never produced.
      const int code = static_cast<int>(Index(side)) * 4 + kind + 1;
      connect(button, &QPushButton::clicked, this, [this, code] { StepByCode(code); });
      connect(button, &QPushButton::pressed, this, [this, code] { StepButtonPressed(code); });
      // Release carries no code, so one slot serves all eight buttons.
      connect(button, &QPushButton::released, this, &Tmainform::StepButtonReleased);
    }
    for (const Method m : kMethods) {
      connect(methodRadio_[Index(side)][Index(m)], &QRadioButton::clicked, this, [this, side, m] { Ranyclick(side, m); });
      connect(autoUse_[Index(side)][Index(m)], &QCheckBox::clicked, this, [this, side, m] { Canyclick(side, m); });
      // The side is not captured, so the help buttons of the same method on both sides make the
      // same call.
      connect(helpButton_[Index(side)][Index(m)], &QPushButton::clicked, this, [this, m] { HelpClick(static_cast<int>(Index(m))); });
    }
    connect(spin_[Index(side)], &QSpinBox::valueChanged, this, [this, side] { SpinChange(side); });
  }
  // Enter in the beginning box moves on to the end box.
  connect(trimBox_[Index(Side::Begin)], &QLineEdit::returnPressed, this, [this] {
    // Focus moves on only while the end box is visible and enabled; otherwise Enter does nothing
    // more here.
    if (trimBox_[Index(Side::End)]->isVisible() && trimBox_[Index(Side::End)]->isEnabled()) trimBox_[Index(Side::End)]->setFocus();
  });
  for (int i = 0; i < 3; ++i) {
    // The three leave-method buttons pass their position, 0 to 2, as it is.
    connect(leaveMethod_[i], &QRadioButton::clicked, this, [this, i] { RsmClick(i); });
  }

  for (int i = 0; i < 3; ++i) {
    connect(errorItem_[i], &QAction::triggered, this, [this, i] { ErrorChoiceClick(i); });
    connect(rememberItem_[i], &QAction::triggered, this, [this, i] { RememberLeaveClick(i); });
  }
  for (int mode = 0; mode < 4; ++mode) {
    // All four save-name entries pass true along with their mode.
    connect(saveNameItem_[mode], &QAction::triggered, this, [this, mode] { SaveNameChosen(mode, true); });
  }
  // The same handler serves both entries; the flag tells the plain call from the M3U one.
  connect(MenuDefCall_, &QAction::triggered, this, [this] { MultiCallClick(false); });
  connect(MenuM3u_, &QAction::triggered, this, [this] { MultiCallClick(true); });
  // The flag is set on any click, whether the box ends up checked or not; the header box uses slot
  // 0 and the footer box uses slot 1.
  connect(UheadCheck_, &QCheckBox::clicked, this, [this] { unknownBoxChosen_[0] = true; });
  connect(UfootCheck_, &QCheckBox::clicked, this, [this] { unknownBoxChosen_[1] = true; });
  // Each entry passes its own action and its own bit mask to the shared toggle.
  connect(MenuAutoRem_, &QAction::triggered, this, [this] { ToggleOptionBit(MenuAutoRem_, 0x10); });
  connect(MenuAutoIncSub_, &QAction::triggered, this, [this] { ToggleOptionBit(MenuAutoIncSub_, 0x20); });
  connect(MenuExact_, &QAction::triggered, this, &Tmainform::ExactOutputClick);

  ConnectDesktopHandlers();  // before the Save command is connected: it clears the status line first
  ConnectOutputHandlers();
  connect(LabInfo_, &ClickLabel::doubleClicked, this, &Tmainform::LabInfoDoubleClick);
  connect(LabFilename_, &ClickLabel::doubleClicked, this, &Tmainform::LabFilenameDoubleClick);
}

}  // namespace tarnwick::ui
