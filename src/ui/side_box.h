// SPDX-License-Identifier: GPL-3.0-or-later
// One side's group box, "  Beginning  " (BoxLeft) or "  End  " (BoxRight): the trim box, the step
// buttons, the method radio buttons with their Auto-use boxes and "?" buttons, the leave-silence
// spin edit and the labels under it. It shows what it is given and reports what the user does;
// the trim itself belongs to the session, the leave-silence frames to the options.
// Keyboard: Tab runs through the trim box, the step buttons from left to right (Space steps), the
// method rows and the spin edit. The four method radio buttons are one stop, as radio groups are:
// the arrow keys move between them and choose the method they reach.
#pragma once

#include <QGroupBox>
#include <QString>
#include <array>
#include <optional>

#include "engine/side_and_method.h"
#include "format/layer3_format.h"
#include "ui/step_repeat.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tarnwick::ui {

class SideBox : public QGroupBox {
  Q_OBJECT

 public:
  SideBox(Side side, QWidget* parent);

  Side BoxSide() const { return side_; }

  // What the box shows; none of these reports back as a change by the user.
  // The trim box is rewritten only when its text differs, so that typing keeps the caret.
  void ShowTrimText(const QString& text);
  // The trim box in milliseconds (a trim to the sample, with exact output) or in seconds: its
  // label, hint and length follow.
  void ShowTrimUnit(bool milliseconds);
  void ShowMethod(std::optional<Method> method);   // that radio button checked, or none
  void ShowAutoUse(std::optional<Method> method);  // that Auto-use box checked, or none
  // The leave-silence spin edit and "frames = 0.261 s" beside it: the label is always worked out
  // from the value the spin edit holds (a value out of its range is clamped), at the frame length
  // of the sample-rate index given last.
  void ShowLeaveFrames(int frames);
  void ShowLeaveTiming(FrameTiming timing);
  int LeaveFrames() const;
  // The net trim below the rest, centred together with the sum sign.
  void ShowTotal(const QString& text);
  void ShowTotal(const QString& text, bool enabled);
  void CentreTotal();
  void ShowBusyCursor(bool busy);
  // While a step refreshes the window, what is typed in the trim box is not reported.
  void HoldTyping(bool held) { typingHeld_ = held; }
  // Enter in the other side's box: the trim box takes the focus when it can.
  void FocusTrimBox();

 signals:
  void trimTyped(const QString& text);
  void trimEntered();
  void trimLeft();  // the trim box lost the focus
  void stepClicked(tarnwick::ui::StepKind kind);
  void stepPressed(tarnwick::ui::StepKind kind);
  void stepReleased();
  void methodClicked(tarnwick::Method method);
  void autoUseClicked(tarnwick::Method method, bool checked);
  void helpClicked(tarnwick::Method method);
  void leaveChanged(int frames);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTrimRows();
  void BuildMethodRows();
  void BuildLeaveRows();
  void Connect();
  void ShowLeaveSeconds();

  Side side_;
  FrameTiming leaveTiming_;
  bool typingHeld_ = false;
  QLineEdit* trimBox_ = nullptr;
  QLabel* lengthLabel_ = nullptr;
  bool milliseconds_ = false;
  std::array<QPushButton*, 4> stepButton_{};  // in StepKind order
  std::array<QRadioButton*, kMethodCount> methodRadio_{};
  std::array<QCheckBox*, kMethodCount> autoUse_{};
  std::array<QPushButton*, kMethodCount> helpButton_{};
  QSpinBox* spin_ = nullptr;
  QLabel* labFrames_ = nullptr;
  QLabel* labSum_ = nullptr;
  QLabel* labTotal_ = nullptr;
};

}  // namespace tarnwick::ui
