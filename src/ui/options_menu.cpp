// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/options_menu.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "output/trim_plan.h"
#include "ui/file_dialogs.h"
#include "ui/gain_picture_widget.h"
#include "ui/named_controls.h"

namespace tarnwick::ui {
namespace {

// Tooltip of the sample-exact item; the longer help text follows.
const char* const kExactHint =
    "no click at the cut; the exact length in players that read the gapless tag (mpg123, FFmpeg-based players "
    "such as mpv); others play a few tens of ms more at each end";
// Shown by Shift+F1 on the item, as the "?" buttons show theirs.
const char* const kExactHelp =
    "Sample-exact output:\r\n\nA frame may borrow bytes from the frames before it, and\r\nits sound overlaps "
    "with the frame in front. Cutting whole\r\nframes takes both away: a click where the audio begins.\r\n\n"
    "With this option Tarnwick puts them back, hidden from the\r\nplayer, and writes a gapless info tag, so that "
    "players\r\nstart and stop exactly at the kept audio.\r\n\nThe save tells the play length in samples.";
// Used as tooltip, status-bar text and, together with kGainPictureHelp, as the help of the picture
// item.
const char* const kPictureHint = "show where each method cuts; click or drag in it to set the trim";

}  // namespace

// The window is the QObject parent, so this menu object is destroyed with the window.
OptionsMenu::OptionsMenu(QMenuBar* bar, QAction* saveItem, AppOptions& options, FileDialogs& dialogs, QWidget* window)
    : QObject(window), options_(options), dialogs_(dialogs), window_(window), saveItem_(saveItem) {
  menu_ = Named(bar->addMenu(QStringLiteral(" &Options ")), "optmenu");
  BuildItems();
  ConnectItems();
}

void OptionsMenu::BuildItems() {
  // Each item's index is the value kept in the OnErrorBits of OptFlags.
  QMenu* errorMenu = Named(menu_->addMenu(QStringLiteral(" &On processing &error...")), "MenuError");
  errorItem_[0] = NamedAction(errorMenu, "MenuFail", QStringLiteral(" &Fail"));
  errorItem_[1] = NamedAction(errorMenu, "MenuPrompt", QStringLiteral(" &Prompt"));
  errorItem_[2] = NamedAction(errorMenu, "MenuTry", QStringLiteral(" &Try to continue"));
  QMenu* saveMenu = Named(menu_->addMenu(QStringLiteral(" &Save as...")), "MenuSaveName");
  // Items are added in display order 0, 3, 1, 2 but stored at their mode index, so the folder
  // choice appears second while saveNameItem_[3] still means mode 3.
  saveNameItem_[0] =
      NamedAction(saveMenu, "SaveName1", QStringLiteral(" Prompt (choose path/filename using the dialog box)"));
  saveNameItem_[3] = NamedAction(saveMenu, "SaveName4",
                                 QStringLiteral(" Same filename, different folder (click here for the dialog box)"));
  saveNameItem_[1] =
      NamedAction(saveMenu, "SaveName2", QStringLiteral(" Append \" (1)\" to the original path/filename"));
  saveNameItem_[2] =
      NamedAction(saveMenu, "SaveName3", QStringLiteral(" Append \".trimmed\" to the original path/filename"));
  QMenu* multiMenu = Named(menu_->addMenu(QStringLiteral(" Play &multiple files using...")), "MenuMultiUsing");
  MenuDefCall_ =
      NamedAction(multiMenu, "MenuDefCall", QStringLiteral(" &Multiple parameters call of the registered player"));
  MenuM3u_ = NamedAction(multiMenu, "MenuM3u", QStringLiteral(" A &temporary m3u list"));
  QMenu* rememberMenu = Named(menu_->addMenu(QStringLiteral(" Remember &Leave silence parameters")), "MenuRemLeave");
  rememberItem_[0] = NamedAction(rememberMenu, "MenuRemNever", QStringLiteral(" Never (always reset to zero)"));
  rememberItem_[1] =
      NamedAction(rememberMenu, "MenuRemSession", QStringLiteral(" During a session (when loading new file[s])"));
  rememberItem_[2] =
      NamedAction(rememberMenu, "MenuRemAlways", QStringLiteral(" Always (when the application is restarted)"));
  // "&&" shows a literal ampersand rather than a mnemonic.
  MenuAutoRem_ = NamedAction(menu_, "MenuAutoRem", QStringLiteral(" Automatically check &Remove RIFF && unknown data"));
  MenuAutoIncSub_ =
      NamedAction(menu_, "MenuAutoIncSub", QStringLiteral(" &Include subfolders in folder drag && drop operations"));
  MenuExact_ = NamedAction(menu_, "MenuExact", QStringLiteral(" Sample-e&xact output (gapless)"));
  MenuExact_->setToolTip(HintText(kExactHint));
  MenuExact_->setWhatsThis(HintText(kExactHelp));
  MenuLevel_ = NamedAction(menu_, "MenuLevel", QStringLiteral(" &Level method threshold..."));
  MenuLevel_->setToolTip(QStringLiteral("the level in dBFS at which the level method hears sound (both sides)"));
  MenuPicture_ = NamedAction(menu_, "MenuPicture", QStringLiteral(" Show gain &picture"));
  MenuPicture_->setToolTip(QString::fromLatin1(kPictureHint));
  MenuPicture_->setStatusTip(QString::fromLatin1(kPictureHint));
  MenuPicture_->setWhatsThis(QString::fromLatin1(kGainPictureHelp));
  // Menus hide item tooltips by default; only the items given a hint above show one.
  menu_->setToolTipsVisible(true);  // only the items given a hint show one
  for (QAction* item : errorItem_) item->setCheckable(true);
  for (QAction* item : saveNameItem_) item->setCheckable(true);
  for (QAction* item : rememberItem_) item->setCheckable(true);
  // The level item is left uncheckable, because it opens a dialog instead of switching a setting.
  for (QAction* item : {MenuDefCall_, MenuM3u_, MenuAutoRem_, MenuAutoIncSub_, MenuExact_, MenuPicture_}) {
    item->setCheckable(true);
  }
}

void OptionsMenu::ConnectItems() {
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value, so each item reports its own choice.
    connect(errorItem_[i], &QAction::triggered, this, [this, i] { ErrorChoiceClick(i); });
    connect(rememberItem_[i], &QAction::triggered, this, [this, i] { RememberLeaveClick(i); });
  }
  for (int mode = 0; mode < 4; ++mode) {
    // A click may open the folder dialog; ShowOptions calls the same method with false, so no
    // dialog opens.
    connect(saveNameItem_[mode], &QAction::triggered, this, [this, mode] { SaveNameChosen(mode, true); });
  }
  connect(MenuDefCall_, &QAction::triggered, this, [this] { MultiCallClick(false); });
  connect(MenuM3u_, &QAction::triggered, this, [this] { MultiCallClick(true); });
  connect(MenuAutoRem_, &QAction::triggered, this, [this] { ToggleOptionBit(MenuAutoRem_, OptFlag::AutoRemoveBit); });
  connect(MenuAutoIncSub_, &QAction::triggered, this,
          [this] { ToggleOptionBit(MenuAutoIncSub_, OptFlag::SubfolderBit); });
  // The bit is updated before the signal, so receivers reading the options see the new value.
  connect(MenuExact_, &QAction::triggered, this, [this] {
    ToggleLeaveMethodBit(MenuExact_, LeaveMethod::ExactOutputBit);
    emit exactOutputToggled(MenuExact_->isChecked());
  });
  connect(MenuLevel_, &QAction::triggered, this, &OptionsMenu::ChooseLevelThreshold);
  connect(MenuPicture_, &QAction::triggered, this, [this] {
    ToggleLeaveMethodBit(MenuPicture_, kLeaveMethodPictureBit);
    emit pictureToggled(MenuPicture_->isChecked());
  });
}

void OptionsMenu::ShowOptions() {
  uint8_t error = options_.OptFlags & OptFlag::OnErrorBits;
  // Value 3 is not one of the three choices; it becomes 2, "Try to continue", and is written back.
  if (error == 3) {
    error = 2;
    options_.OptFlags = static_cast<uint8_t>((options_.OptFlags & ~OptFlag::OnErrorBits) | error);
  }
  for (size_t i = 0; i < errorItem_.size(); ++i) errorItem_[i]->setChecked(i == error);
  for (QAction* item : saveNameItem_) item->setChecked(false);
  // The save-as bits shifted down by two give the item index; askFolder false only restores the
  // check mark and the Save item's text.
  SaveNameChosen((options_.OptFlags & OptFlag::SaveAsBits) >> 2, false);
  MenuAutoRem_->setChecked((options_.OptFlags & OptFlag::AutoRemoveBit) != 0);
  MenuAutoIncSub_->setChecked((options_.OptFlags & OptFlag::SubfolderBit) != 0);
  // The two multiple-file items act as a pair, decided by the single M3u bit.
  MenuDefCall_->setChecked((options_.OptFlags & OptFlag::M3uBit) == 0);
  MenuM3u_->setChecked((options_.OptFlags & OptFlag::M3uBit) != 0);
  MenuExact_->setChecked((options_.LeaveMethod & LeaveMethod::ExactOutputBit) != 0);
  ShowLevelThreshold();
  // An unknown value wraps into 0..2, for example 4 becomes 1, and is stored back.
  options_.RememberLeave = static_cast<uint8_t>(options_.RememberLeave % 3);
  for (size_t i = 0; i < rememberItem_.size(); ++i) rememberItem_[i]->setChecked(i == options_.RememberLeave);
}

// Save-as choice `mode` (0 dialog, 1 " (1)", 2 ".trimmed", 3 same name in another folder). Chosen
// by a click, mode 3 first asks for the folder; cancelling it keeps the previous choice.
void OptionsMenu::SaveNameChosen(int mode, bool askFolder) {
  if (mode == 3 && askFolder) {
    const QString folder = dialogs_.ChooseFolder(window_, QStringLiteral("choose same-named-files save folder"),
                                                 QString::fromStdString(options_.SameNameDir));
    // Qt has already toggled the clicked item's mark, so every mark is rebuilt from the stored
    // bits to show the previous choice again.
    if (folder.isEmpty()) {
      for (size_t i = 0; i < saveNameItem_.size(); ++i) {
        saveNameItem_[i]->setChecked(i == static_cast<size_t>((options_.OptFlags & OptFlag::SaveAsBits) >> 2));
      }
      return;
    }
    options_.SameNameDir = folder.toStdString();
  }
  // Only the save-as bits are replaced; the other flags stay as read.
  options_.OptFlags = static_cast<uint8_t>((options_.OptFlags & ~OptFlag::SaveAsBits) | (mode << 2));
  for (size_t i = 0; i < saveNameItem_.size(); ++i) saveNameItem_[i]->setChecked(static_cast<int>(i) == mode);
  // Only mode 0 asks for a target, so only then does the File menu item say "Save as".
  saveItem_->setText(mode == 0 ? QStringLiteral("&Save as") : QStringLiteral("&Save"));
}

void OptionsMenu::ErrorChoiceClick(int choice) {
  // choice is 0..2, so it fits in OnErrorBits without shifting.
  options_.OptFlags = static_cast<uint8_t>((options_.OptFlags & ~OptFlag::OnErrorBits) | choice);
  for (size_t i = 0; i < errorItem_.size(); ++i) errorItem_[i]->setChecked(static_cast<int>(i) == choice);
}

void OptionsMenu::RememberLeaveClick(int value) {
  options_.RememberLeave = static_cast<uint8_t>(value);
  for (size_t i = 0; i < rememberItem_.size(); ++i) rememberItem_[i]->setChecked(static_cast<int>(i) == value);
}

// These items are not in an exclusive group, so clicking a checked one would clear its mark; both
// marks are therefore set explicitly below.
void OptionsMenu::MultiCallClick(bool useM3u) {
  if (useM3u) {
    options_.OptFlags |= OptFlag::M3uBit;
  } else {
    // Choosing the registered player also clears UnusedBit along with the M3u bit.
    options_.OptFlags = static_cast<uint8_t>(options_.OptFlags & ~(OptFlag::M3uBit | OptFlag::UnusedBit));
  }
  MenuDefCall_->setChecked(!useM3u);
  MenuM3u_->setChecked(useM3u);
}

// The click has already reversed the check mark; the bit follows it.
void OptionsMenu::ToggleOptionBit(QAction* item, uint8_t bit) {
  if (item->isChecked()) {
    options_.OptFlags |= bit;
  } else {
    options_.OptFlags = static_cast<uint8_t>(options_.OptFlags & ~bit);
  }
}

void OptionsMenu::ToggleLeaveMethodBit(QAction* item, uint8_t bit) {
  // Same rule as ToggleOptionBit, but for the LeaveMethod byte.
  if (item->isChecked()) {
    options_.LeaveMethod |= bit;
  } else {
    options_.LeaveMethod = static_cast<uint8_t>(options_.LeaveMethod & ~bit);
  }
}

void OptionsMenu::ShowLevelThreshold() {
  // A stored value outside the allowed range is clamped and written back before it is shown, for
  // example in the item's text.
  options_.LevelThresholdDb = std::clamp(options_.LevelThresholdDb, kLowestLevelSetting, kHighestLevelSetting);
  MenuLevel_->setText(QStringLiteral(" &Level method threshold (%1 dBFS)...").arg(options_.LevelThresholdDb));
}

void OptionsMenu::ChooseLevelThreshold() {
  bool ok = false;
  // The dialog uses the same bounds as the clamp, in steps of 1 dB.
  const int db = QInputDialog::getInt(window_, QStringLiteral("level method"),
                                      QStringLiteral("Sound starts where a sample reaches (dBFS):"),
                                      options_.LevelThresholdDb, kLowestLevelSetting, kHighestLevelSetting, 1, &ok);
  // Cancelling, or confirming the unchanged value, emits no signal.
  if (!ok || db == options_.LevelThresholdDb) return;
  options_.LevelThresholdDb = db;
  ShowLevelThreshold();
  emit levelThresholdChanged();
}

}  // namespace tarnwick::ui
