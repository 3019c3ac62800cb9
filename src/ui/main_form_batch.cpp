// SPDX-License-Identifier: GPL-3.0-or-later
// The batch run of the Save command: the question before a batch that changes no audio, the
// "save as" prompt, the one-folder warning, every loaded file analysed and written with the shown
// settings, the closing counts, the error list and the results list.
#include <QEventLoop>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

#include "ui/click_label.h"
#include "ui/error_list_form.h"
#include "ui/leave_method_box.h"
#include "ui/main_form.h"
#include "ui/multi_save_form.h"
#include "ui/options_menu.h"
#include "ui/removal_box.h"
#include "ui/result_list_form.h"
#include "ui/trim_controls.h"

namespace tarnwick::ui {

// The trim choices on screen, as every file of the batch gets them.
BatchSettings Tmainform::CurrentBatchSettings() const {
  BatchSettings settings;
  settings.saveMode = options_.BatchSaveMode;
  settings.noChangeMode = options_.NoChangeMode;
  settings.folders = {options_.BatchSaveDir, options_.LastSaveDir, options_.SameNameDir};
  const char point = SystemDecimalPoint();
  for (const Side side : kSides) {
    const size_t s = Index(side);
    settings.checkedMethod[s] = session_.Rules().Trim().SelectedMethod[s];
    settings.levelThresholdDb[s] = options_.LevelThresholdDb;
    if (settings.checkedMethod[s] != Method::Manual) continue;
    // The trim box holds seconds: each file turns them into frames of its own duration.
    const ParsedSeconds parsed = ParseSeconds(session_.Rules().TrimText(side), point);
    if (parsed.ok) settings.manualSeconds[s] = parsed.seconds;
  }
  settings.choices.leaveFrames = options_.LeaveFrames;
  settings.choices.leaveMethod = LeaveMethodOf(options_.LeaveMethod);
  settings.choices.removal = removalBox_->Checked();
  settings.choices.removalByDefault = removalBox_->ByDefault();
  settings.choices.exact = (options_.LeaveMethod & LeaveMethod::ExactOutputBit) != 0;
  settings.onErrorChoice = options_.OptFlags & OptFlag::OnErrorBits;
  return settings;
}

void Tmainform::SetBatchRunState(bool running) {
  processing_ = running;
  ShowBusyCursor(running);
  if (running) {
    top_->pbar->setRange(0, static_cast<int>(files_.Loaded.size()));
    top_->pbar->setValue(0);
    top_->ShowProgress();
  } else {
    top_->HideProgress();
  }
  // The batch has read its settings: the controls that hold them take nothing until it ends, and
  // then show what it used.
  trim_->Lock(running);
  for (QWidget* widget : std::initializer_list<QWidget*>{removalBox_, top_->openbut}) widget->setEnabled(!running);
  for (QMenu* menu : {menus_->filemenu, menus_->editmenu, menus_->options->Menu(), menus_->menuplaytop}) {
    menu->setEnabled(!running);
  }
  top_->savebut->setText(running ? QStringLiteral("&Stop") : QStringLiteral("&Save"));
  flags_.CancelRequested = false;
}

void Tmainform::multisaveproc() {
  TMultiSaveForm* prompt = forms_.prompt;
  if (prompt == nullptr) return;
  // 0. Every end at 0 s with nothing to add would write copies of the sources: asked first.
  if (!ConfirmBatchWithoutTrim(*port_, CurrentBatchSettings(), session_.Rules())) return;

  // 1. The prompt; the window waits, disabled, until it closes.
  prompt->RequestSetup();
  setEnabled(false);
  ShowBusyCursor(true);
  QEventLoop waiting;
  const auto finished = connect(prompt, &QDialog::finished, &waiting, &QEventLoop::quit);
  prompt->OpenPrompt();
  if (prompt->PromptOpen()) waiting.exec();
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
  batchFiles_.clear();
  batchLoaded_ = files_.Loaded;
  SetBatchRunState(true);
  top_->LabInfo->setText(QStringLiteral("batch processing"));
  TrimSession batch(session_.Rules());
  batch_ = RunBatch(
      files_.Loaded, settings, batch, *port_, buffer_,
      [this](size_t done, size_t) { top_->pbar->setValue(static_cast<int>(done)); },
      [this](const BatchFileReport& report) { batchFiles_.push_back(report); });
  if (batch_.Closing) {
    processing_ = false;
    CloseAgainIfAsked(true);
    return;
  }

  // 6. The counts.
  SetBatchRunState(false);
  if (batch_.StoppedDuringAnalysis) top_->LabInfo->setText(QStringLiteral("batch processing (STOPPED)"));
  files_.Saved = batch_.Saved;
  top_->LabFilename->setText(
      QString::fromStdString(BatchClosingText(files_.Names.size(), batch_.ProcessedCount, batch_.SavedCount)));
  ShowMultiplePlayState();
  menus_->ResultsMenu->setEnabled(true);
  if (results_ != nullptr && results_->isVisible()) ShowBatchResults();  // still open: this batch's now

  // 7. The error list, when asked for.
  TMerrorForm* errors = forms_.errors;
  if (!AskShowBatchErrors(*port_, batch_) || errors == nullptr) return;
  errors->RequestSetup(files_.Loaded, batch_);
  errors->show();
  errors->raise();
  errors->activateWindow();
}

// The results list of the last batch, made on its first showing.
void Tmainform::ShowBatchResults() {
  if (results_ == nullptr) results_ = new TMresultForm(this);
  results_->ShowResults(batchLoaded_, batchFiles_);
}

}  // namespace tarnwick::ui
