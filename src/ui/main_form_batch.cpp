// SPDX-License-Identifier: GPL-3.0-or-later
// The batch run of the Save command: the "save as" prompt, the one-folder warning, every loaded
// file analysed and written with the shown settings, the closing counts and the error list.
#include <QAction>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

#include "ui/click_label.h"
#include "ui/error_list_form.h"
#include "ui/main_form.h"
#include "ui/multi_save_form.h"

namespace tarnwick::ui {

// The trim choices on screen, as every file of the batch gets them.
BatchSettings Tmainform::CurrentBatchSettings() {
  BatchSettings settings;
  settings.saveMode = options_.BatchSaveMode;
  settings.noChangeMode = options_.NoChangeMode;
  settings.folders = {options_.BatchSaveDir, options_.LastSaveDir, options_.SameNameDir};
  const char point = SystemDecimalPoint();
  for (const Side side : kSides) {
    settings.checkedMethod[Index(side)] = session_.Trim().SelectedMethod[Index(side)];
    if (session_.Trim().SelectedMethod[Index(side)] != Method::Manual) continue;
    // The box holds seconds: each file turns them into frames of its own duration.
    const ParsedSeconds parsed = ParseSeconds(trimBox_[Index(side)]->text().toStdString(), point);
    if (parsed.ok) settings.manualSeconds[Index(side)] = parsed.seconds;
  }
  settings.leaveFrames = options_.LeaveFrames;
  settings.leaveMethod = LeaveMethodOf(options_.LeaveMethod);
  settings.removal = CheckedRemoval();
  settings.removalByDefault = {!unknownBoxChosen_[0], !unknownBoxChosen_[1]};
  settings.exact = (options_.LeaveMethod & LeaveMethod::ExactOutputBit) != 0;
  settings.onErrorChoice = options_.OptFlags & 0x03;
  return settings;
}

void Tmainform::SetBatchRunState(bool running) {
  processing_ = running;
  ShowBusyCursor(running);
  if (running) {
    pbar_->setRange(0, static_cast<int>(files_.Loaded.size()));
    pbar_->setValue(0);
    ShowProgressBar();
  } else {
    HideProgressBar();
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{BoxRemove_, BoxSilence_, openbut_}) {
    widget->setEnabled(!running);
  }
  for (QMenu* menu : {filemenu_, optmenu_, menuplaytop_}) menu->setEnabled(!running);
  savebut_->setText(running ? QStringLiteral("&Stop") : QStringLiteral("&Save"));
  flags_.CancelRequested = false;
}

void Tmainform::multisaveproc() {
  if (multiSave_ == nullptr) return;
  // 1. The prompt; the window waits, disabled, until it closes.
  multiSave_->RequestSetup();
  setEnabled(false);
  ShowBusyCursor(true);
  QEventLoop waiting;
  const auto finished = connect(multiSave_, &QDialog::finished, &waiting, &QEventLoop::quit);
  multiSave_->OpenPrompt();
  if (multiSave_->PromptOpen()) waiting.exec();
  disconnect(finished);
  setEnabled(true);
  activateWindow();
  ShowBusyCursor(false);

  // 2, 3. A cancelled prompt, or a declined warning about one target folder, runs nothing.
  if (options_.BatchSaveMode < 1 || options_.BatchSaveMode > 6) {
    options_.BatchSaveMode = 0;
    return;
  }
  if (!ConfirmOneFolderTargets(*port_, options_.BatchSaveMode, files_.FolderCount, files_.SubfolderCount)) return;

  // 4, 5. The run, over copies of the trim state: each file rebuilds its own.
  const BatchSettings settings = CurrentBatchSettings();
  files_.Saved.clear();
  batch_ = BatchResult{};
  SetBatchRunState(true);
  LabInfo_->setText(QStringLiteral("batch processing"));
  TrimSession batch;
  batch.Trim() = session_.Trim();
  batch.Silence() = session_.Silence();
  batch_ = RunBatch(files_.Loaded, settings, batch, *port_, buffer_,
                    [this](size_t done, size_t) { pbar_->setValue(static_cast<int>(done)); });
  if (batch_.Closing) {
    processing_ = false;
    CloseAgainIfAsked(true);
    return;
  }

  // 6. The counts.
  SetBatchRunState(false);
  if (batch_.StoppedDuringAnalysis) LabInfo_->setText(QStringLiteral("batch processing (STOPPED)"));
  files_.Saved = batch_.Saved;
  LabFilename_->setText(QString::fromStdString(
      BatchClosingText(files_.Names.size(), batch_.ProcessedCount, batch_.SavedCount)));
  PlayMulSaveMenu_->setEnabled(batch_.SavedCount > 0);
  MenuQue2_->setEnabled(batch_.SavedCount > 0);

  // 7. The error list, when asked for.
  if (!AskShowBatchErrors(*port_, batch_) || errorForm_ == nullptr) return;
  errorForm_->RequestSetup(files_.Loaded, batch_);
  errorForm_->show();
  errorForm_->raise();
  errorForm_->activateWindow();
}

}  // namespace tarnwick::ui
