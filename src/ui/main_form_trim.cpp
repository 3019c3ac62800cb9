// SPDX-License-Identifier: GPL-3.0-or-later
// The trim controls of both sides: trim boxes, step buttons with their auto-repeat, method radio
// buttons, Auto-use boxes, leave-silence frames and method, and the labels under them. One handler
// serves both sides; the side and method come from the tables of controls.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>

#include "format/frame_duration.h"
#include "ui/main_form.h"
#include "ui/main_form_layout.h"

namespace tarnwick::ui {
namespace {

// The step buttons of a side in code order: frame up, frame down, second up, second down.
enum StepKind { FrameUp = 0, FrameDown = 1, SecondUp = 2, SecondDown = 3 };

void CheckOnly(const std::array<QRadioButton*, 4>& radios, Method method) {
  for (const Method m : kMethods) {
    radios[Index(m)]->setAutoExclusive(false);
    radios[Index(m)]->setChecked(m == method);
    radios[Index(m)]->setAutoExclusive(true);
  }
}

}  // namespace

QString Tmainform::FramesAsSeconds(int32_t frames) const {
  return QString::fromStdString(FramesToSecondsText(frames, session_.Analysis().Summary.MainFrequencyIndex));
}

void Tmainform::TrimBoxChange(Side side) {
  if (updatingControls_ || sideUpdating_[Index(side)]) return;
  const TrimBoxResult result = TrimFromText(trimBox_[Index(side)]->text().toStdString(), session_.Analysis().Summary.MainFrequencyIndex,
                                            TrimLimit(), SystemDecimalPoint());
  if (result.boxText) {
    const bool wasUpdating = updatingControls_;
    updatingControls_ = true;
    trimBox_[Index(side)]->setText(QString::fromStdString(*result.boxText));
    updatingControls_ = wasUpdating;
  }
  session_.Trim().TrimFrames[Index(side)] = result.frames;
  session_.Silence().At(Method::Manual, side) = result.frames;
  CheckOnly(methodRadio_[Index(side)], Method::Manual);
  session_.Trim().SelectedMethod[Index(side)] = Method::Manual;
  RefreshTrimLabels();
}

void Tmainform::StepFrame(Side side, int direction) {
  session_.Trim().TrimFrames[Index(side)] =
      StepOneFrame(session_.Trim().TrimFrames[Index(side)], direction > 0, TrimLimit(), session_.Analysis().Summary.MainFrequencyIndex);
  // Setting the text runs the change handler, which puts the side on Manual.
  trimBox_[Index(side)]->setText(FramesAsSeconds(session_.Trim().TrimFrames[Index(side)]));
  session_.Silence().At(Method::Manual, side) = session_.Trim().TrimFrames[Index(side)];
  sideUpdating_[Index(side)] = true;
  RefreshTrimLabels();
  ProcessPendingEvents();
  sideUpdating_[Index(side)] = false;
}

void Tmainform::StepSecond(Side side, int direction) {
  const TrimBoxResult result = StepOneSecond(trimBox_[Index(side)]->text().toStdString(), direction > 0, TrimLimit(),
                                             session_.Analysis().Summary.MainFrequencyIndex, SystemDecimalPoint());
  session_.Trim().TrimFrames[Index(side)] = result.frames;
  trimBox_[Index(side)]->setText(result.boxText ? QString::fromStdString(*result.boxText) : FramesAsSeconds(result.frames));
  session_.Silence().At(Method::Manual, side) = result.frames;
  sideUpdating_[Index(side)] = true;
  RefreshTrimLabels();
  ProcessPendingEvents();
  sideUpdating_[Index(side)] = false;
}

// Codes 1..8: cmfrup0, cmfrdn0, cmsecup0, cmsecdn0, then the same four of the end.
void Tmainform::StepByCode(int code) {
  if (code < 1 || code > 8) return;
  const Side side = code <= 4 ? Side::Begin : Side::End;
  switch ((code - 1) % 4) {
    case FrameUp: StepFrame(side, +1); break;
    case FrameDown: StepFrame(side, -1); break;
    case SecondUp: StepSecond(side, +1); break;
    default: StepSecond(side, -1); break;
  }
}

void Tmainform::StepButtonPressed(int code) {
  if (repeatCode_ != 0) return;
  repeatCode_ = code;
  ButtonTimer_->start();
}

void Tmainform::StepButtonReleased() {
  repeatCode_ = 0;
  ButtonTimer_->stop();
  ButtonTimer_->setInterval(220);
}

// The first tick only arms the repeat; later ticks step and shorten the interval down to 8 ms.
void Tmainform::ButtonTimerTimer() {
  if (repeatCode_ >= 1 && repeatCode_ <= 10) {
    repeatCode_ *= 20;
    return;
  }
  if (repeatCode_ < 20 || repeatCode_ > 160 || repeatCode_ % 20 != 0) return;
  StepByCode(repeatCode_ / 20);
  int interval = ButtonTimer_->interval();
  if (interval > 100) {
    interval -= 40;
  } else if (interval > 20) {
    interval -= 20;
  } else if (interval > 8) {
    interval -= 2;
  }
  ButtonTimer_->setInterval(interval);
}

void Tmainform::Ranyclick(Side side, Method method) {
  if (updatingControls_) return;
  updatingControls_ = true;
  session_.Trim().TrimFrames[Index(side)] = session_.Silence().At(method, side);
  session_.Trim().SelectedMethod[Index(side)] = method;
  if (files_.Multi && method != Method::Manual) {
    trimBox_[Index(side)]->setText(QStringLiteral("n/a"));
  } else {
    ShowTrimValue(side);
  }
  RefreshTrimLabels();
  ProcessPendingEvents();
  updatingControls_ = false;
}

void Tmainform::Canyclick(Side side, Method method) {
  if (updatingControls_) return;
  const bool checked = autoUse_[Index(side)][Index(method)]->isChecked();
  options_.AutoUse = ClickAutoUse(options_.AutoUse, side, method, checked);
  if (!checked) return;
  for (const Method m : kMethods) {
    if (m != method) autoUse_[Index(side)][Index(m)]->setChecked(false);
  }
}

void Tmainform::SpinChange(Side side) {
  if (updatingControls_) return;
  options_.LeaveFrames[Index(side)] = spin_[Index(side)]->value();
  RefreshTrimLabels();
}

void Tmainform::RsmClick(int method) {
  options_.LeaveMethod = static_cast<uint8_t>((options_.LeaveMethod & ~0x03) | method);
  RefreshPicture();
}

void Tmainform::CheckLeaveMethodButton() {
  uint8_t method = options_.LeaveMethod & 0x03;
  if (method == 3) {
    method = LeaveMethod::JustLeave;
    options_.LeaveMethod = static_cast<uint8_t>(options_.LeaveMethod & ~0x03);
  }
  for (size_t i = 0; i < leaveMethod_.size(); ++i) {
    leaveMethod_[i]->setAutoExclusive(false);
    leaveMethod_[i]->setChecked(i == method);
    leaveMethod_[i]->setAutoExclusive(true);
  }
}

void Tmainform::ShowAutoUse(bool setText) {
  const bool wasUpdating = updatingControls_;
  updatingControls_ = true;
  const AutoUseView view = tarnwick::ShowAutoUse(options_.AutoUse);
  options_.AutoUse = view.autoUse;
  for (const Side side : kSides) {
    for (const Method m : kMethods) autoUse_[Index(side)][Index(m)]->setChecked(view.checkedBox[Index(side)] == m);
    if (setText) trimBox_[Index(side)]->setText(QString::fromStdString(view.trimBoxText[Index(side)]));
  }
  updatingControls_ = wasUpdating;
}

void Tmainform::ApplyAutoUse(bool setBoxes, bool setLeaveMethod) {
  const AppliedAutoUse applied = tarnwick::ApplyAutoUse(options_.AutoUse, session_.Silence());
  options_.AutoUse = applied.autoUse;
  for (const Side side : kSides) {
    CheckOnly(methodRadio_[Index(side)], applied.method[Index(side)]);
    session_.Trim().SelectedMethod[Index(side)] = applied.method[Index(side)];
    session_.Trim().TrimFrames[Index(side)] = applied.trimFrames[Index(side)];
  }
  if (setBoxes) ShowAutoUse(false);
  if (setLeaveMethod) CheckLeaveMethodButton();
}

void Tmainform::RefreshTrimLabels() {
  for (const Side side : kSides) {
    labFrames_[Index(side)]->setText(QStringLiteral("frames = ") + FramesAsSeconds(options_.LeaveFrames[Index(side)]) +
                              QStringLiteral(" s"));
  }
  if (files_.Multi) return;
  for (const Side side : kSides) {
    const int32_t net = std::max<int32_t>(0, session_.Trim().TrimFrames[Index(side)] - options_.LeaveFrames[Index(side)]);
    labTotal_[Index(side)]->setText(QStringLiteral("trim:") + FramesAsSeconds(net) + QStringLiteral(" s"));
    CentreTotalLabel(side);
  }
  RefreshPicture();
}

void Tmainform::ShowTrimValue(Side side) {
  const bool wasUpdating = updatingControls_;
  updatingControls_ = true;
  trimBox_[Index(side)]->setText(FramesAsSeconds(session_.Trim().TrimFrames[Index(side)]));
  ProcessPendingEvents();
  updatingControls_ = wasUpdating;
}

// Disabled boxes are tinted halfway between the button face and the window colour.
void Tmainform::EnableTrimControls(bool enabled) {
  const QPalette base = palette();
  const QColor window = base.color(QPalette::Window);
  const QColor face = base.color(QPalette::Button);
  const QColor dimmed((face.red() + window.red()) / 2, (face.green() + window.green()) / 2,
                      (face.blue() + window.blue()) / 2);
  for (QGroupBox* box : {sideBox_[Index(Side::Begin)], sideBox_[Index(Side::End)], BoxSilence_, BoxRemove_}) {
    box->setEnabled(enabled);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, enabled ? window : dimmed);
    box->setPalette(colours);
  }
  RefreshPicture();
}

void Tmainform::CentreTotalLabel(Side side) {
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(labTotal_[Index(side)]->text());
  const int free = sideBox_[Index(side)]->width() - (textWidth + layout::kSumWidth);
  const int left = free / 2;
  labSum_[Index(side)]->move(left, labSum_[Index(side)]->y());
  labTotal_[Index(side)]->setGeometry(left + layout::kSumWidth, labTotal_[Index(side)]->y(), textWidth + 4,
                               labTotal_[Index(side)]->height());
}

void Tmainform::SetTotalLabel(Side side, const QString& text, bool enabled) {
  labTotal_[Index(side)]->setText(text);
  labTotal_[Index(side)]->setEnabled(enabled);
  CentreTotalLabel(side);
  labSum_[Index(side)]->setEnabled(enabled);
}

}  // namespace tarnwick::ui
