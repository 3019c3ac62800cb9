// SPDX-License-Identifier: GPL-3.0-or-later
// The gain picture under the window's controls: its Options item, the room it takes, the picture
// it is given and the trim it asks for, which goes through the trim box like typed seconds.
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <algorithm>

#include "common/place_form.h"
#include "ui/gain_picture_widget.h"
#include "ui/main_form.h"

namespace tarnwick::ui {
namespace {

constexpr int kPictureLeastHeight = 110;
constexpr int kPictureStartHeight = 190;
constexpr int kTitleBarAllowance = 40;  // the window manager's frame above the client, roughly
constexpr int kPictureHintMs = 8000;

const char* const kPictureHint = "show where each method cuts; click or drag in it to set the trim";
const char* const kPictureHelp =
    "Gain picture:\n\n"
    "The gain of every frame at the beginning and at the end of the file, as the silence\n"
    "detection reads it. Grey frames are silent by their gain alone; a red tick marks\n"
    "frames whose gains are not equal (the methods stop there).\n\n"
    "M1, M2, M3 show where each method would cut; the blue handle is the trim. Drag it,\n"
    "or click, to set the trim in whole frames. Dimmed frames will be cut, green shading\n"
    "is silence left in place, and the green block the silent frames added.\n\n"
    "The mouse wheel zooms; pointing at a frame tells its number, time and gain.";

}  // namespace

void Tmainform::BuildPicture(QWidget* client) {
  picture_ = new GainPictureWidget([this] { return CurrentPicture(); }, client);
  picture_->setObjectName(QStringLiteral("GainPicture"));
  picture_->setWhatsThis(QString::fromLatin1(kPictureHelp));
  picture_->setToolTipDuration(kPictureHintMs);
  picture_->hide();
  connect(picture_, &GainPictureWidget::trimChosen, this, &Tmainform::PictureTrimChosen);

  MenuPicture_ = optmenu_->addAction(QStringLiteral(" Show gain &picture"));
  MenuPicture_->setObjectName(QStringLiteral("MenuPicture"));
  MenuPicture_->setCheckable(true);
  MenuPicture_->setToolTip(QString::fromLatin1(kPictureHint));
  MenuPicture_->setStatusTip(QString::fromLatin1(kPictureHint));
  MenuPicture_->setWhatsThis(QString::fromLatin1(kPictureHelp));
  optmenu_->setToolTipsVisible(true);  // only items with a hint of their own show one
  connect(MenuPicture_, &QAction::triggered, this, &Tmainform::PictureItemClick);
}

void Tmainform::PictureItemClick() {
  // The click has already reversed the check mark; bit 3 follows it, the other bits stay.
  const bool shown = MenuPicture_->isChecked();
  options_.LeaveMethod = static_cast<uint8_t>(shown ? options_.LeaveMethod | kLeaveMethodPictureBit
                                                    : options_.LeaveMethod & ~kLeaveMethodPictureBit);
  ShowPicture(shown);
}

void Tmainform::ShowPicture(bool shown) {
  MenuPicture_->setChecked(shown);
  if (!shown) pictureSized_ = false;
  FixClientSize();
}

bool Tmainform::FitPicture(int clientWidth, int fixedHeight, int chromeHeight) {
  if (picture_ == nullptr) return false;
  const bool shown = MenuPicture_->isChecked();
  picture_->setVisible(shown);
  if (!shown) return false;
  picture_->FollowParentBelow(fixedHeight);
  QWidget* client = centralWidget();
  client->setMinimumSize(clientWidth, fixedHeight + kPictureLeastHeight);
  client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setMinimumSize(clientWidth, fixedHeight + kPictureLeastHeight + chromeHeight);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (pictureSized_) return true;

  // First shown: room for the picture as far as the screen allows, and the window kept on it.
  pictureSized_ = true;
  const QScreen* screen = QGuiApplication::primaryScreen();
  int pictureHeight = kPictureStartHeight;
  if (screen != nullptr) {
    const int room = screen->availableGeometry().height() - fixedHeight - chromeHeight - kTitleBarAllowance;
    pictureHeight = std::clamp(room, kPictureLeastHeight, kPictureStartHeight);
  }
  resize(std::max(width(), clientWidth), fixedHeight + pictureHeight + chromeHeight);
  if (screen != nullptr) {
    const WindowPlace place =
        PlaceForm(width(), height(), {x(), y()}, screen->size().width(), screen->size().height());
    move(place.left, place.top);
  }
  return true;
}

PictureSubject Tmainform::CurrentPictureSubject() const {
  if (files_.Multi && !files_.Loaded.empty()) return PictureSubject::SeveralFiles;
  if (processing_) return PictureSubject::Analysing;
  // The trim controls are enabled exactly while a file (or a batch) is loaded.
  if (!sideBox_[Index(Side::Begin)]->isEnabled()) {
    return files_.Current.empty() || session_.Loaded() ? PictureSubject::NoFile : PictureSubject::FailedFile;
  }
  return PictureSubject::OneFile;
}

GainPicture Tmainform::CurrentPicture() const {
  TrimChoices choices;
  choices.leaveFrames = options_.LeaveFrames;
  choices.leaveMethod = LeaveMethodOf(options_.LeaveMethod);
  return BuildGainPicture(CurrentPictureSubject(), session_.Analysis(), session_.Silence(), session_.Trim(), choices,
                          session_.LoadNumber());
}

void Tmainform::RefreshPicture() {
  if (picture_ != nullptr) picture_->update();
}

// As typing the frames' seconds in the side's trim box: bounded by the limit, Manual checked, the
// Manual entry and the labels updated by the box's own handler.
void Tmainform::PictureTrimChosen(Side side, int frames) {
  if (IsBusy() || files_.Multi || !session_.Loaded() || !sideBox_[Index(side)]->isEnabled()) return;
  const QString text = FramesAsSeconds(std::clamp(frames, 0, std::max(TrimLimit(), 0)));
  if (trimBox_[Index(side)]->text() == text) {
    TrimBoxChange(side);
  } else {
    trimBox_[Index(side)]->setText(text);
  }
}

}  // namespace tarnwick::ui
