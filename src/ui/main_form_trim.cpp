// SPDX-License-Identifier: GPL-3.0-or-later
// The side boxes over the trim session: what the user does in a box goes to the session's rules,
// and the box then shows what the session holds. The leave-silence frames and method are options
// of the window; the labels under the boxes and the picture follow them.
#include <QGroupBox>
#include <QPalette>
#include <algorithm>

#include "output/trim_plan.h"
#include "ui/leave_method_box.h"
#include "ui/main_form.h"
#include "ui/removal_box.h"
#include "ui/side_box.h"

namespace tarnwick::ui {
namespace {

QString SecondsOf(int32_t frames, uint8_t frequencyIndex) {
  return QString::fromStdString(FramesToSecondsText(frames, frequencyIndex));
}

}  // namespace

void Tmainform::TrimTyped(Side side, const QString& text) {
  if (updatingControls_) return;
  session_.TypeTrim(side, text.toStdString(), SystemDecimalPoint());
  ShowTrim(side);
  RefreshTrimLabels();
}

// A step puts the side on Manual. While the labels refresh and pending events run, what is typed
// in the side's box is not taken.
void Tmainform::Step(Side side, StepKind kind) {
  switch (kind) {
    case StepKind::FrameUp: session_.StepFrame(side, true); break;
    case StepKind::FrameDown: session_.StepFrame(side, false); break;
    case StepKind::SecondUp: session_.StepSecond(side, true, SystemDecimalPoint()); break;
    case StepKind::SecondDown: session_.StepSecond(side, false, SystemDecimalPoint()); break;
  }
  ShowTrim(side);
  Box(side).HoldTyping(true);
  RefreshTrimLabels();
  ProcessPendingEvents();
  Box(side).HoldTyping(false);
}

void Tmainform::MethodClicked(Side side, Method method) {
  if (updatingControls_) return;
  updatingControls_ = true;
  session_.UseMethod(side, method);
  if (session_.BatchMode() && method != Method::Manual) {
    ShowTrim(side);  // "n/a": each file of the batch finds its own frames
  } else {
    ShowTrimValue(side);
  }
  RefreshTrimLabels();
  ProcessPendingEvents();
  updatingControls_ = false;
}

void Tmainform::AutoUseClicked(Side side, Method method, bool checked) {
  if (updatingControls_) return;
  session_.ClickAutoUse(side, method, checked);
  options_.AutoUse = session_.AutoUse();
  if (checked) Box(side).ShowAutoUse(session_.AutoUsed(side));
}

void Tmainform::LeaveFramesChanged(Side side, int frames) {
  if (updatingControls_) return;
  options_.LeaveFrames[Index(side)] = frames;
  RefreshTrimLabels();
}

void Tmainform::LeaveMethodClicked(uint8_t method) {
  options_.LeaveMethod = static_cast<uint8_t>((options_.LeaveMethod & ~0x03) | method);
  RefreshPicture();
}

// The side's trim box shows the session's text; its method is checked.
void Tmainform::ShowTrim(Side side) {
  Box(side).ShowTrimText(QString::fromStdString(session_.TrimText(side)));
  Box(side).ShowMethod(session_.Trim().SelectedMethod[Index(side)]);
}

// The side's trim box shows its frames as seconds; pending events run.
void Tmainform::ShowTrimValue(Side side) {
  const bool wasUpdating = updatingControls_;
  updatingControls_ = true;
  Box(side).ShowTrimText(QString::fromStdString(session_.TrimText(side)));
  ProcessPendingEvents();
  updatingControls_ = wasUpdating;
}

// The Auto-use boxes of both sides, once the nibbles this program does not know are cleared.
void Tmainform::ShowAutoUseBoxes() {
  session_.CleanAutoUse();
  options_.AutoUse = session_.AutoUse();
  for (const Side side : kSides) Box(side).ShowAutoUse(session_.AutoUsed(side));
}

void Tmainform::ShowLeaveFrames() {
  for (const Side side : kSides) Box(side).ShowLeaveFrames(options_.LeaveFrames[Index(side)]);
}

// A stored value 3 is cleared to "just leave".
void Tmainform::CheckLeaveMethodButton() {
  uint8_t method = options_.LeaveMethod & 0x03;
  if (method == 3) {
    method = LeaveMethod::JustLeave;
    options_.LeaveMethod = static_cast<uint8_t>(options_.LeaveMethod & ~0x03);
  }
  leaveBox_->ShowMethod(method);
}

// The leave-silence seconds beside the spin edits; outside batch mode the net trim of each side.
void Tmainform::RefreshTrimLabels() {
  const uint8_t frequency = session_.FrequencyIndex();
  for (const Side side : kSides) Box(side).ShowLeaveSeconds(SecondsOf(options_.LeaveFrames[Index(side)], frequency));
  if (files_.Multi) return;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    const int32_t net = std::max<int32_t>(0, session_.Trim().TrimFrames[s] - options_.LeaveFrames[s]);
    Box(side).ShowTotal(QStringLiteral("trim:") + SecondsOf(net, frequency) + QStringLiteral(" s"));
  }
  RefreshPicture();
}

// Disabled boxes are tinted halfway between the button face and the window colour.
void Tmainform::EnableTrimControls(bool enabled) {
  const QPalette base = palette();
  const QColor window = base.color(QPalette::Window);
  const QColor face = base.color(QPalette::Button);
  const QColor dimmed((face.red() + window.red()) / 2, (face.green() + window.green()) / 2,
                      (face.blue() + window.blue()) / 2);
  for (QGroupBox* box : std::initializer_list<QGroupBox*>{sideBox_[0], sideBox_[1], leaveBox_, removalBox_}) {
    box->setEnabled(enabled);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, enabled ? window : dimmed);
    box->setPalette(colours);
  }
  RefreshPicture();
}

}  // namespace tarnwick::ui
