// SPDX-License-Identifier: GPL-3.0-or-later
// The Options menu over AppOptions, the information line and its double click, the full-name
// pages of the file-name label, and the "?" help texts.
#include <QAction>
#include <QMenu>

#include "common/message_box.h"
#include "common/number_text.h"
#include "engine/info_text.h"
#include "ui/click_label.h"
#include "ui/main_form.h"

namespace tarnwick::ui {
namespace {

constexpr uint8_t kErrorBits = 0x03;
constexpr uint8_t kSaveNameBits = 0x0C;
constexpr uint8_t kAutoRemoveBit = 0x10;
constexpr uint8_t kSubfolderBit = 0x20;
constexpr uint8_t kM3uBit = 0x40;
constexpr uint8_t kUnusedBit = 0x80;

constexpr std::array<const char*, 4> kHelpTexts = {
    "Method 0 (manual):\r\n\nType the silence length into the above textbox.\r\n\nCheck the auto-use checkbox to "
    "prevent Tarnwick\r\nfrom resetting the value when you load a new file.",
    "Method 1:\r\n\n>99% safe silence detection. Detects frames with\r\neither too low, or too high amplification "
    "flag (too\r\nhigh amplification is also almost sure sign of silence),\r\nor frames containing large series of "
    "identical bytes.\r\n\nCheck the auto-use checkbox to apply this method\r\nautomatically when you load a new "
    "file.",
    "Method 2:\r\n\nModerately safe silence detection. Detects the\r\nfirst point where amplification "
    "oscillation\r\n(difference between neighboring frames) is >1.\r\nSearch starts at the end of the interval "
    "determined\r\nby method 1.\r\n\nCheck the auto-use checkbox to apply this method\r\nautomatically when you load "
    "a new file.",
    "Method 3:\r\n\nAggressive silence detection. Highly unsafe. Use when\r\nyou don't get results with previous "
    "methods. Looks for\r\na point (starting from the end of the interval determined\r\nby method 2) where one of the "
    "following conditions is met:\r\n\n- amplification of 4 subsequent frames is > average\r\n- 4 subsequent "
    "amplification increases >1\r\n- single amplification increase is > twice average\r\n- 4 subsequent "
    "amplification oscillations above average\r\n\nCheck auto-use checkbox to apply this method\r\nautomatically "
    "next time you load a file."};

}  // namespace

void Tmainform::SetOptControls() {
  updatingControls_ = true;
  uint8_t error = options_.OptFlags & kErrorBits;
  if (error == 3) {
    error = 2;
    options_.OptFlags = static_cast<uint8_t>((options_.OptFlags & ~kErrorBits) | error);
  }
  for (size_t i = 0; i < errorItem_.size(); ++i) errorItem_[i]->setChecked(i == error);
  for (QAction* item : saveNameItem_) item->setChecked(false);
  SaveNameChosen((options_.OptFlags & kSaveNameBits) >> 2, false);
  MenuAutoRem_->setChecked((options_.OptFlags & kAutoRemoveBit) != 0);
  MenuAutoIncSub_->setChecked((options_.OptFlags & kSubfolderBit) != 0);
  MenuDefCall_->setChecked((options_.OptFlags & kM3uBit) == 0);
  MenuM3u_->setChecked((options_.OptFlags & kM3uBit) != 0);
  MenuExact_->setChecked((options_.LeaveMethod & LeaveMethod::ExactOutputBit) != 0);
  options_.RememberLeave = static_cast<uint8_t>(options_.RememberLeave % 3);
  for (size_t i = 0; i < rememberItem_.size(); ++i) rememberItem_[i]->setChecked(i == options_.RememberLeave);
  ShowPicture((options_.LeaveMethod & kLeaveMethodPictureBit) != 0);
  ProcessPendingEvents();
  updatingControls_ = false;
}

// Save-as choice `mode` (0 dialog, 1 " (1)", 2 ".trimmed", 3 same name in another folder). Chosen
// by a click, mode 3 first asks for the folder; cancelling it keeps the previous choice.
void Tmainform::SaveNameChosen(int mode, bool askFolder) {
  if (mode == 3 && askFolder) {
    const QString folder = dialogs_->ChooseFolder(this, QStringLiteral("choose same-named-files save folder"),
                                                  QString::fromStdString(options_.SameNameDir));
    if (folder.isEmpty()) {
      for (size_t i = 0; i < saveNameItem_.size(); ++i) {
        saveNameItem_[i]->setChecked(i == static_cast<size_t>((options_.OptFlags & kSaveNameBits) >> 2));
      }
      return;
    }
    options_.SameNameDir = folder.toStdString();
  }
  options_.OptFlags = static_cast<uint8_t>((options_.OptFlags & ~kSaveNameBits) | (mode << 2));
  for (size_t i = 0; i < saveNameItem_.size(); ++i) saveNameItem_[i]->setChecked(static_cast<int>(i) == mode);
  savemenu_->setText(mode == 0 ? QStringLiteral("&Save as") : QStringLiteral("&Save"));
}

void Tmainform::ErrorChoiceClick(int choice) {
  if (updatingControls_) return;
  options_.OptFlags = static_cast<uint8_t>((options_.OptFlags & ~kErrorBits) | choice);
  for (size_t i = 0; i < errorItem_.size(); ++i) errorItem_[i]->setChecked(static_cast<int>(i) == choice);
}

void Tmainform::RememberLeaveClick(int value) {
  options_.RememberLeave = static_cast<uint8_t>(value);
  for (size_t i = 0; i < rememberItem_.size(); ++i) rememberItem_[i]->setChecked(static_cast<int>(i) == value);
}

void Tmainform::MultiCallClick(bool useM3u) {
  if (useM3u) {
    options_.OptFlags |= kM3uBit;
  } else {
    options_.OptFlags = static_cast<uint8_t>(options_.OptFlags & ~(kM3uBit | kUnusedBit));
  }
  MenuDefCall_->setChecked(!useM3u);
  MenuM3u_->setChecked(useM3u);
}

void Tmainform::ToggleOptionBit(QAction* item, uint8_t bit) {
  // The click has already reversed the check mark; the bit follows it.
  if (item->isChecked()) {
    options_.OptFlags |= bit;
  } else {
    options_.OptFlags = static_cast<uint8_t>(options_.OptFlags & ~bit);
  }
}

// The item keeps its own bit of the leave-method byte; the other bits stay as they are.
void Tmainform::ExactOutputClick() {
  if (MenuExact_->isChecked()) {
    options_.LeaveMethod |= LeaveMethod::ExactOutputBit;
  } else {
    options_.LeaveMethod = static_cast<uint8_t>(options_.LeaveMethod & ~LeaveMethod::ExactOutputBit);
  }
}

QString Tmainform::InfoLineText() const {
  return QString::fromStdString(InfoLine(session_.Analysis().Summary));
}

void Tmainform::LabInfoDoubleClick() {
  if (files_.Multi || IsBusy()) return;
  const QString text = LabInfo_->text();
  if (text.isEmpty() || text == QStringLiteral("no file loaded")) return;
  ShowMessageBox(*port_, text.toStdString(), MessageStyle::Information, "source file information:");
}

void Tmainform::LabFilenameDoubleClick() {
  if (IsBusy()) return;
  if (!files_.Multi) {
    if (LabFilename_->text().isEmpty() || files_.Current.empty()) return;
    ShowMessageBox(*port_, files_.Current, MessageStyle::Information, "full filename:");
    return;
  }
  const int32_t count = static_cast<int32_t>(files_.Loaded.size());
  if (count < 2) return;
  for (int32_t page = 1; page <= (count - 1) / 10 + 1; ++page) {
    const int32_t first = (page - 1) * 10 + 1;
    const int32_t last = std::min(page * 10, count);
    std::string text = "DISPLAYING FULL FILENAMES " + std::to_string(first) + "-" + std::to_string(last) + " (of " +
                       std::to_string(count) + "):\r\n";
    for (int32_t i = first; i <= last; ++i) text += "\r\n" + files_.Loaded[static_cast<size_t>(i - 1)];
    const bool more = count > page * 10;
    if (more) text += "\r\n\nPRESS OK TO CONTINUE.";
    const int answer = ShowMessageBox(*port_, text, more ? MessageStyle::InformationPaged : MessageStyle::Information,
                                      "batch processing");
    if (answer != MessageAnswer::Ok) return;
  }
}

void Tmainform::HelpClick(int row) {
  ShowMessageBox(*port_, kHelpTexts[static_cast<size_t>(row)], MessageStyle::Information, "help");
}

}  // namespace tarnwick::ui
