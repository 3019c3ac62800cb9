// SPDX-License-Identifier: GPL-3.0-or-later
// The gain picture under the window's controls: the room it takes, the picture it is given and the
// trim a click or a drag on it asks the session for.
#include <cmath>

#include <QAction>
#include <QKeySequence>

#include "ui/gain_picture_widget.h"
#include "ui/main_form.h"
#include "ui/main_form_layout.h"
#include "ui/options_menu.h"
#include "ui/side_box.h"
#include "ui/trim_controls.h"

namespace tarnwick::ui {
namespace {

constexpr int kPictureHintMs = 8000;

}  // namespace

void Tmainform::BuildPicture(QWidget* client) {
  picture_ = new GainPictureWidget([this] { return CurrentPicture(); }, client);
  picture_->setObjectName(QStringLiteral("GainPicture"));
  picture_->setWhatsThis(QString::fromLatin1(kGainPictureHelp));
  picture_->setToolTipDuration(kPictureHintMs);
  picture_->hide();
  connect(picture_, &GainPictureWidget::trimChosen, this, &Tmainform::PictureTrimChosen);
  connect(picture_, &GainPictureWidget::gestureStarted, trim_, &TrimControls::EndGesture);
  connect(picture_, &GainPictureWidget::stepRequested, this, &Tmainform::PictureStepAsked);
}

void Tmainform::ShowPicture(bool shown) {
  // The size the user gave the window with the picture comes back with the picture.
  if (!shown && pictureSized_ && picture_->isVisible()) pictureWindowSize_ = size();
  menus_->options->PictureItem()->setChecked(shown);
  if (!shown) pictureSized_ = false;
  FixClientSize();
}

bool Tmainform::FitPicture(int clientWidth, int fixedHeight) {
  const bool shown = picture_ != nullptr && menus_->options->PictureItem()->isChecked();
  if (picture_ != nullptr) picture_->setVisible(shown);
  if (!shown) {
    client_->setFixedSize(clientWidth, fixedHeight);
    return false;
  }
  picture_->FollowParentBelow(fixedHeight);
  client_->setMinimumSize(clientWidth, fixedHeight + layout::kPictureLeastHeight);
  client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return true;
}

PictureSubject Tmainform::CurrentPictureSubject() const {
  if (files_.Multi && !files_.Loaded.empty()) return PictureSubject::SeveralFiles;
  // The trim controls are enabled exactly while a file (or a batch) is loaded; a write of the
  // loaded file keeps showing it.
  if (!trim_->Box(Side::Begin).isEnabled()) {
    if (processing_) return PictureSubject::Analysing;
    return analysisFailed_ ? PictureSubject::FailedFile : PictureSubject::NoFile;
  }
  return PictureSubject::OneFile;
}

GainPicture Tmainform::CurrentPicture() const {
  TrimChoices choices;
  choices.leaveFrames = options_.LeaveFrames;
  choices.leaveMethod = LeaveMethodOf(options_.LeaveMethod);
  const PictureSubject subject = CurrentPictureSubject();
  GainPicture picture = BuildGainPicture(subject, session_, choices);
  if (subject == PictureSubject::NoFile) picture.message = NoFileHint().toStdString();
  return picture;
}

// The empty window says how to load: by a drop, or by the open command's key.
QString Tmainform::NoFileHint() const {
  return QStringLiteral("Drop MP3 files or folders here, or press ") +
         menus_->loadmenu->shortcut().toString(QKeySequence::NativeText);
}

void Tmainform::RefreshPicture() {
  if (picture_ != nullptr) picture_->update();
}

// The picture takes the trim only of one file loaded and not busy.
bool Tmainform::PictureTakesTrim(Side side) const {
  return !IsBusy() && !files_.Multi && session_.Loaded() && trim_->Box(side).isEnabled();
}

// Manual with the frames chosen (to the sample with exact output), bounded by the limit, as if
// they had been typed.
void Tmainform::PictureTrimChosen(Side side, double frames) {
  if (!PictureTakesTrim(side)) return;
  if (session_.Rules().TrimsToTheSample()) {
    trim_->ChooseSamples(side, std::llround(frames * session_.Rules().Timing().SamplesPerFrame()));
  } else {
    trim_->ChooseFrames(side, static_cast<int>(std::lround(frames)));
  }
}

// An arrow key on the picture: the step its step button makes.
void Tmainform::PictureStepAsked(Side side, StepKind kind) {
  if (PictureTakesTrim(side)) trim_->StepFromPicture(side, kind);
}

}  // namespace tarnwick::ui
