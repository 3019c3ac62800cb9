// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trim_controls.h"

#include <QGroupBox>
#include <QString>
#include <algorithm>
#include <optional>

#include "common/message_box.h"
#include "output/trim_plan.h"
#include "ui/leave_method_box.h"
#include "ui/side_box.h"

namespace tarnwick::ui {
namespace {

QString SecondsOf(int32_t frames, FrameTiming timing) {
  return QString::fromStdString(FramesToSecondsText(frames, timing));
}

}  // namespace

// The side boxes are built Begin then End, the order Box(side) reads them back in through
// Index(side).
TrimControls::TrimControls(QWidget* client, TrimSession& session, AppOptions& options, const FileList& files,
                           UserPort& port)
    : QObject(client),
      session_(session),
      options_(options),
      files_(files),
      port_(port),
      sideBox_{new SideBox(Side::Begin, client), new SideBox(Side::End, client)},
      leaveBox_(new LeaveMethodBox(client)),
      stepRepeat_(new StepRepeat(this)) {
  for (SideBox* box : sideBox_) Connect(box);
  // Enter in the beginning box moves on to the end box.
  connect(&Box(Side::Begin), &SideBox::trimEntered, &Box(Side::End), &SideBox::FocusTrimBox);
  // Repeated steps go through Step with the same gesture as a click.
  connect(stepRepeat_, &StepRepeat::repeated, this,
          [this](Side side, StepKind kind) { Step(side, kind, TrimGesture::Step); });
  connect(leaveBox_, &LeaveMethodBox::methodClicked, this, &TrimControls::LeaveMethodClicked);
}

void TrimControls::Connect(SideBox* box) {
  const Side side = box->BoxSide();
  connect(box, &SideBox::trimTyped, this, [this, side](const QString& text) { TrimTyped(side, text); });
  // Typing is one undo step until the box is left; a press of a step button, with its repeats
  // and its click, is one.
  connect(box, &SideBox::trimEntered, this, &TrimControls::EndGesture);
  connect(box, &SideBox::trimLeft, this, &TrimControls::EndGesture);
  connect(box, &SideBox::stepClicked, this, [this, side](StepKind kind) { Step(side, kind, TrimGesture::Step); });
  // The gesture under way ends before the repeat is armed, so a new press never joins earlier
  // typing or an earlier press.
  connect(box, &SideBox::stepPressed, stepRepeat_, [this, side](StepKind kind) {
    EndGesture();
    stepRepeat_->Press(side, kind);
  });
  connect(box, &SideBox::stepReleased, stepRepeat_, &StepRepeat::Release);
  connect(box, &SideBox::methodClicked, this, [this, side](Method method) { MethodClicked(side, method); });
  connect(box, &SideBox::autoUseClicked, this,
          [this, side](Method method, bool checked) { AutoUseClicked(side, method, checked); });
  connect(box, &SideBox::leaveChanged, this, [this, side](int frames) { LeaveFramesChanged(side, frames); });
}

std::array<QGroupBox*, 3> TrimControls::Boxes() const { return {sideBox_[0], sideBox_[1], leaveBox_}; }

template <typename Change>
void TrimControls::Record(TrimGesture gesture, Change change) {
  // The state is taken before `change` runs, because that is what an undo puts back;
  // historyChanged follows each record.
  const TrimState before = Rules().State();
  change();
  Rules().Record(before, gesture);
  emit historyChanged();
}

void TrimControls::EndGesture() {
  Rules().EndGesture();
  emit historyChanged();
}

void TrimControls::ClearHistory() {
  Rules().ClearHistory();
  emit historyChanged();
}

void TrimControls::Undo() {
  // While locked, nothing is undone and no signal goes out; otherwise historyChanged is sent even
  // when there was nothing to undo.
  if (locked_) return;
  if (Rules().Undo()) ShowCurrentTrim();
  emit historyChanged();
}

void TrimControls::Redo() {
  if (locked_) return;
  if (Rules().Redo()) ShowCurrentTrim();
  emit historyChanged();
}

void TrimControls::ShowCurrentTrim() {
  // updating_ makes the text written into the trim boxes come back as typing that TrimTyped
  // ignores; the labels refresh after it drops.
  updating_ = true;
  for (const Side side : kSides) ShowTrim(side);
  updating_ = false;
  RefreshLabels();
}

void TrimControls::Lock(bool locked) {
  locked_ = locked;
  for (QGroupBox* box : Boxes()) box->setEnabled(!locked);
  if (locked) return;
  ShowCurrentTrim();
  updating_ = true;
  ShowLeaveFrames();
  // Only the low two bits of LeaveMethod hold the method.
  leaveBox_->ShowMethod(static_cast<uint8_t>(options_.LeaveMethod & 0x03));
  for (const Side side : kSides) Box(side).ShowAutoUse(Rules().AutoUsed(side));
  updating_ = false;
}

void TrimControls::TrimTyped(Side side, const QString& text) {
  // The text is parsed with the system decimal point, then the box is rewritten from the rules;
  // SideBox rewrites only differing text, so the caret stays.
  if (updating_ || locked_) return;
  Record(side == Side::Begin ? TrimGesture::TypingBegin : TrimGesture::TypingEnd,
         [&] { Rules().TypeTrim(side, text.toStdString(), SystemDecimalPoint()); });
  ShowTrim(side);
  RefreshLabels();
}

// A step puts the side on Manual. While the labels refresh and pending events run, what is typed
// in the side's box is not taken.
void TrimControls::Step(Side side, StepKind kind, TrimGesture gesture) {
  // Only locked_ stops a step, so a repeat or a picture key still steps while updating_ is set.
  if (locked_) return;
  Record(gesture, [&] {
    switch (kind) {
      case StepKind::FrameUp: Rules().StepFrame(side, true); break;
      case StepKind::FrameDown: Rules().StepFrame(side, false); break;
      case StepKind::SecondUp: Rules().StepSecond(side, true, SystemDecimalPoint()); break;
      case StepKind::SecondDown: Rules().StepSecond(side, false, SystemDecimalPoint()); break;
    }
  });
  ShowTrim(side);
  // Text changes raised by the refresh or by pending events are not taken as typing in this box
  // until those events have run.
  Box(side).HoldTyping(true);
  RefreshLabels();
  ProcessPendingEvents();
  Box(side).HoldTyping(false);
}

void TrimControls::MethodClicked(Side side, Method method) {
  if (updating_ || locked_) return;
  // updating_ stays set through the pending events below, so nothing the boxes report meanwhile is
  // taken.
  updating_ = true;
  Outcome detected = Outcome::Success();
  Record(TrimGesture::None, [&] {
    // The level method decodes the ends of a loaded file the first time it is chosen.
    if (method == Method::Level && !Rules().BatchMode()) {
      detected = session_.UseLevel(side, session_.LevelThresholdDb(side));
    } else {
      Rules().UseMethod(side, method);
    }
  });
  // The undo record is made whether detection failed or not; the warning only follows it.
  if (!detected.Ok()) {
    ShowMessageBox(port_, "Error processing file:\r\n " + detected.TextWithReason(), MessageStyle::Warning, "Warning!");
  }
  // In batch mode a side on any method but Manual shows the rules' text; otherwise the box shows
  // the frames as seconds.
  if (Rules().BatchMode() && method != Method::Manual) {
    ShowTrim(side);  // "n/a": each file of the batch finds its own frames
  } else {
    ShowTrimValue(side);
  }
  RefreshLabels();
  ProcessPendingEvents();
  updating_ = false;
}

void TrimControls::AutoUseClicked(Side side, Method method, bool checked) {
  if (updating_ || locked_) return;
  // The options copy the rules' auto-use after every click; only a check re-shows the side, since
  // a side shows one Auto-use box or none.
  Rules().ClickAutoUse(side, method, checked);
  options_.AutoUse = Rules().AutoUse();
  if (checked) Box(side).ShowAutoUse(Rules().AutoUsed(side));
}

void TrimControls::LeaveFramesChanged(Side side, int frames) {
  if (updating_ || locked_) return;
  // Leave frames go straight to the options and are not recorded for undo.
  options_.LeaveFrames[Index(side)] = frames;
  RefreshLabels();
}

void TrimControls::LeaveMethodClicked(uint8_t method) {
  if (locked_) return;
  // Bits above the low two are kept; only locked_ blocks this, not updating_.
  options_.LeaveMethod = static_cast<uint8_t>((options_.LeaveMethod & ~0x03) | method);
  emit changed();
}

void TrimControls::ChooseFrames(Side side, int frames) {
  if (updating_ || locked_) return;
  Record(TrimGesture::Picture, [&] { Rules().SetManualFrames(side, frames); });
  ShowTrim(side);
  RefreshLabels();
}

void TrimControls::ChooseSamples(Side side, int64_t samples) {
  if (updating_ || locked_) return;
  Record(TrimGesture::Picture, [&] { Rules().SetManualSamples(side, samples); });
  ShowTrim(side);
  RefreshLabels();
}

void TrimControls::UseExactOutput(bool exact) {
  // The rules change even with no file or in a batch; only a loaded single file has its boxes and
  // labels redrawn.
  Rules().UseExactOutput(exact);
  if (!session_.Loaded() || Rules().BatchMode()) return;
  updating_ = true;
  for (const Side side : kSides) ShowTrim(side);
  RefreshLabels();
  updating_ = false;
  emit changed();
}

void TrimControls::ShowTrimBox(Side side) {
  Box(side).ShowTrimUnit(Rules().TrimsToTheSample());
  Box(side).ShowTrimText(QString::fromStdString(Rules().TrimText(side)));
}

void TrimControls::ShowNoFile() {
  // History is cleared before the reset, so undo cannot reach a previous file's trim.
  ClearHistory();
  Rules().ResetForNewFile();
  for (const Side side : kSides) {
    // updating_ is held through each side's pending events, so the spin edit's drop to 0 is not
    // written into the options.
    updating_ = true;
    ShowTrimBox(side);
    Box(side).ShowMethod(std::nullopt);
    Box(side).ShowLeaveFrames(0);
    ProcessPendingEvents();
    updating_ = false;
  }
  // Lock(false) is what enables the three boxes again.
  leaveBox_->setEnabled(false);
  leaveBox_->ShowMethod(std::nullopt);
}

void TrimControls::UseLevelThreshold() {
  const Outcome detected = session_.SetLevelThreshold(options_.LevelThresholdDb);
  // The warning comes before the checks below, so it shows even with no file loaded or in a batch.
  if (!detected.Ok()) {
    ShowMessageBox(port_, "Error processing file:\r\n " + detected.TextWithReason(), MessageStyle::Warning, "Warning!");
  }
  if (!session_.Loaded() || Rules().BatchMode()) return;
  updating_ = true;
  for (const Side side : kSides) {
    // Only a side on Level has a trim that depends on the threshold.
    if (Rules().Trim().SelectedMethod[Index(side)] == Method::Level) ShowTrimValue(side);
  }
  RefreshLabels();
  updating_ = false;
  emit changed();
}

void TrimControls::ShowAnalysedFile() {
  ClearHistory();
  updating_ = true;
  // Unless RememberLeave is set, both sides start with no leave silence; the spin edits' values
  // are then written back.
  if (options_.RememberLeave == 0) options_.LeaveFrames = {0, 0};
  ShowLeaveFrames();
  // Auto-use runs after the leave frames are settled and its methods are shown after it; a failure
  // is only reported.
  if (const Outcome applied = session_.ApplyAutoUse(); !applied.Ok()) {
    ShowMessageBox(port_, "Error processing file:\r\n " + applied.TextWithReason(), MessageStyle::Warning, "Warning!");
  }
  for (const Side side : kSides) Box(side).ShowMethod(Rules().Trim().SelectedMethod[Index(side)]);
  ShowAutoUse();
  ShowLeaveMethod(LeaveMethod::JustLeave);
  RefreshLabels();
  ShowTrimValue(Side::Begin);
  ShowTrimValue(Side::End);
  ProcessPendingEvents();
  updating_ = false;
}

void TrimControls::ShowBatch() {
  ClearHistory();
  // Batch mode goes on before the auto-use boxes are shown.
  Rules().EnterBatchMode();
  ShowAutoUse();
  updating_ = true;
  // A stored 3 becomes Replace for a batch, where one file gets JustLeave.
  ShowLeaveMethod(LeaveMethod::Replace);
  if (options_.RememberLeave == 0) options_.LeaveFrames = {0, 0};
  ShowLeaveFrames();
  for (const Side side : kSides) {
    Box(side).ShowMethod(Rules().Trim().SelectedMethod[Index(side)]);
    // Manual frames hold for every file, so they are shown as seconds; any other method shows the
    // rules' text.
    if (Rules().Trim().SelectedMethod[Index(side)] == Method::Manual) {
      ShowTrimValue(side);
    } else {
      ShowTrim(side);
    }
  }
  ProcessPendingEvents();
  updating_ = false;
  RefreshLabels();
}

void TrimControls::ShowClosed() {
  ClearHistory();
  updating_ = true;
  Rules().ClearTrim();
  leaveBox_->ShowMethod(std::nullopt);
  for (const Side side : kSides) {
    Box(side).ShowMethod(std::nullopt);
    Box(side).ShowLeaveFrames(0);
    ShowTrimBox(side);
    // This placeholder total stays until RefreshLabels writes a number.
    Box(side).ShowTotal(QStringLiteral("trim:- s"));
  }
  updating_ = false;
}

// The side's trim box shows the session's text; its method is checked.
void TrimControls::ShowTrim(Side side) {
  ShowTrimBox(side);
  Box(side).ShowMethod(Rules().Trim().SelectedMethod[Index(side)]);
}

// The side's trim box shows its frames as seconds; pending events run.
void TrimControls::ShowTrimValue(Side side) {
  // The earlier value is put back, so this works inside callers that already set updating_, such
  // as MethodClicked.
  const bool wasUpdating = updating_;
  updating_ = true;
  ShowTrimBox(side);
  ProcessPendingEvents();
  updating_ = wasUpdating;
}

void TrimControls::ShowAutoUse() {
  Rules().CleanAutoUse();
  options_.AutoUse = Rules().AutoUse();
  for (const Side side : kSides) Box(side).ShowAutoUse(Rules().AutoUsed(side));
}

// The spin edits take the remembered frames; a value they cannot hold (from a damaged settings
// file) is kept as they clamp it, so the trim uses what they show.
void TrimControls::ShowLeaveFrames() {
  for (const Side side : kSides) {
    // A stored value beyond the spin edit's range is clamped there, and that clamped value is what
    // the options keep.
    Box(side).ShowLeaveFrames(options_.LeaveFrames[Index(side)]);
    options_.LeaveFrames[Index(side)] = Box(side).LeaveFrames();
  }
}

// A stored value 3 is no method: it is cleared to `inPlaceOfThree` (one file and a batch differ).
void TrimControls::ShowLeaveMethod(uint8_t inPlaceOfThree) {
  uint8_t method = options_.LeaveMethod & 0x03;
  // For example, LeaveMethod 0x07 has low bits 3: they become inPlaceOfThree and the 0x04 bit
  // stays.
  if (method == 3) {
    method = inPlaceOfThree;
    options_.LeaveMethod = static_cast<uint8_t>((options_.LeaveMethod & ~0x03) | method);
  }
  leaveBox_->ShowMethod(method);
}

void TrimControls::ShowTotals(const QString& text, bool enabled) {
  for (SideBox* box : sideBox_) box->ShowTotal(text, enabled);
}

void TrimControls::CentreTotals() {
  for (SideBox* box : sideBox_) box->CentreTotal();
}

void TrimControls::RefreshLabels() {
  const FrameTiming timing = Rules().Timing();
  for (const Side side : kSides) Box(side).ShowLeaveTiming(timing);
  // With several files the totals come only from ShowTotals, and no changed signal goes out.
  if (files_.Multi) return;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    // The net trim never goes below 0: a 40-frame trim leaving 10 gives 30, and leaving 50 gives
    // 0.
    const int32_t net = std::max<int32_t>(0, Rules().Trim().TrimFrames[s] - options_.LeaveFrames[s]);
    Box(side).ShowTotal(QStringLiteral("trim:") + SecondsOf(net, timing) + QStringLiteral(" s"));
  }
  emit changed();
}

void TrimControls::ShowBusyCursor(bool busy) {
  for (SideBox* box : sideBox_) box->ShowBusyCursor(busy);
  // Both side boxes and the leave box take the wait cursor; unsetCursor lets each box inherit its
  // parent's cursor again.
  if (busy) {
    leaveBox_->setCursor(Qt::WaitCursor);
  } else {
    leaveBox_->unsetCursor();
  }
}

}  // namespace tarnwick::ui
