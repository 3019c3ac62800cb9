// SPDX-License-Identifier: GPL-3.0-or-later
// The trim controls: a side box for each end and the leave-silence method box, over the trim
// session and the options. What the user does in a box goes to the session's rules (the trim) or
// to the options (the leave-silence frames and method); the boxes then show what those hold. The
// window tells the controls when a file or a batch was loaded or closed.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>

#include "app/app_options.h"
#include "common/user_port.h"
#include "engine/side_and_method.h"
#include "session/trim_session.h"
#include "ui/file_list.h"
#include "ui/step_repeat.h"

class QGroupBox;
class QString;
class QWidget;

namespace tarnwick::ui {

class LeaveMethodBox;
class SideBox;

class TrimControls : public QObject {
  Q_OBJECT

 public:
  // The boxes go onto `client`: the beginning, the end, then the leave-silence method.
  TrimControls(QWidget* client, TrimSession& session, AppOptions& options, const FileList& files, UserPort& port);

  SideBox& Box(Side side) const { return *sideBox_[Index(side)]; }
  LeaveMethodBox& LeaveBox() const { return *leaveBox_; }
  // The beginning's box, the end's, the leave-silence method's.
  std::array<QGroupBox*, 3> Boxes() const;
  // True while the program itself sets the controls: what the user does meanwhile is not taken.
  bool Updating() const { return updating_; }

  // Before a file is analysed, and after it failed: no method checked, the leave-silence spin
  // edits at 0, each side's trim as the session's reset left it.
  void ShowNoFile();
  // One file analysed: the leave-silence frames (reset unless remembered), each side's auto-use.
  void ShowAnalysedFile();
  // Several files loaded: batch mode, each side on its auto-use method.
  void ShowBatch();
  // Close: nothing checked, every value 0 and every trim box empty.
  void ShowClosed();
  // The Auto-use boxes, once the nibbles this program does not know are cleared.
  void ShowAutoUse();
  // The net trim labels, as one file or a batch has them.
  void ShowTotals(const QString& text, bool enabled);
  void CentreTotals();
  // The leave-silence seconds beside the spin edits; outside batch mode each side's net trim.
  void RefreshLabels();
  void ShowBusyCursor(bool busy);
  // A click or a drag on the gain picture: Manual with these frames, or with exact output these
  // samples from the side's end.
  void ChooseFrames(Side side, int frames);
  void ChooseSamples(Side side, int64_t samples);
  // Exact output was turned on or off: one file's trim boxes change between milliseconds and
  // seconds, and the picture's handles between samples and frames.
  void UseExactOutput(bool exact);
  // A step asked for by a key on the gain picture, as the step button does it.
  void StepFromPicture(Side side, StepKind kind) { Step(side, kind, TrimGesture::Picture); }

  // The level method's threshold (AppOptions.LevelThresholdDb) for both sides: a loaded file's
  // ends are decoded again and a side on the level method shows its new trim.
  void UseLevelThreshold();

  // Undo and redo of the user's trim changes (trim_history.h). Loading, a batch and Close clear
  // both lists. Undo and Redo put the session back exactly and show it.
  bool CanUndo() const { return session_.Rules().CanUndo(); }
  bool CanRedo() const { return session_.Rules().CanRedo(); }
  void Undo();
  void Redo();
  // The gesture under way is over (the trim box was left, a new press on the picture began).
  void EndGesture();
  // The trim boxes and methods show the rules' trim.
  void ShowCurrentTrim();
  TrimRules& Rules() { return session_.Rules(); }
  const TrimRules& Rules() const { return session_.Rules(); }
  // While a batch runs it has read every setting here: the boxes are disabled and take nothing.
  // Unlocked, they show again what the batch used.
  void Lock(bool locked);

 signals:
  // The trim or the leave-silence choice changed: the picture follows.
  void changed();
  void helpAsked(tarnwick::Method method);
  // What can be undone or redone changed.
  void historyChanged();

 private:
  void Connect(SideBox* box);
  void TrimTyped(Side side, const QString& text);
  void Step(Side side, StepKind kind, TrimGesture gesture);
  // Runs `change` (a rule of the session) and keeps the state before it for undo.
  template <typename Change>
  void Record(TrimGesture gesture, Change change);
  void ClearHistory();
  void MethodClicked(Side side, Method method);
  void AutoUseClicked(Side side, Method method, bool checked);
  void LeaveFramesChanged(Side side, int frames);
  void LeaveMethodClicked(uint8_t method);
  void ShowTrim(Side side);
  // The trim box's text and unit (milliseconds with trims to the sample).
  void ShowTrimBox(Side side);
  void ShowTrimValue(Side side);
  void ShowLeaveFrames();
  void ShowLeaveMethod(uint8_t inPlaceOfThree);
  void ProcessPendingEvents() { port_.ProcessEvents(); }

  TrimSession& session_;
  AppOptions& options_;
  const FileList& files_;
  UserPort& port_;
  std::array<SideBox*, 2> sideBox_{};
  LeaveMethodBox* leaveBox_;
  StepRepeat* stepRepeat_;
  bool updating_ = false;
  bool locked_ = false;
};

}  // namespace tarnwick::ui
