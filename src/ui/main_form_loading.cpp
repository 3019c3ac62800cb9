// SPDX-License-Identifier: GPL-3.0-or-later
// Loading: the open dialog, the recent files, reload, Close, and single and multi mode after the
// load step. Drops and the command line come in through main_form_life.cpp.
#include <QAction>
#include <QFileInfo>
#include <QPushButton>

#include "batch/load_names.h"
#include "common/paths.h"
#include "ui/click_label.h"
#include "ui/main_form.h"
#include "ui/removal_box.h"
#include "ui/saved_status.h"
#include "ui/trim_controls.h"

namespace tarnwick::ui {

// Does nothing while busy or when the dialog returns no names. Otherwise the folder of the first
// chosen file, with a trailing separator, becomes the next starting folder and is saved at once,
// before loading begins.
void Tmainform::LoadmenuClick() {
  if (IsBusy()) return;
  OpenDialogRequest request;
  request.title = QStringLiteral(" - choose source file[s] - ");
  request.folder = QString::fromStdString(options_.LastOpenDir);
  request.filters = {QStringLiteral("mp3 files (*.mp3)"), QStringLiteral("all files (*)")};
  request.defaultSuffix = QStringLiteral("mp3");
  request.acceptLabel = QStringLiteral("Load");
  const QStringList chosen = dialogs_->OpenFiles(this, request);
  if (chosen.isEmpty()) return;

  options_.LastOpenDir = WithTrailingSeparator(QFileInfo(chosen.front()).absolutePath().toStdString());
  WriteSettingsQuietly();
  files_.Names.clear();
  for (const QString& name : chosen) files_.Names.push_back(name.toStdString());
  files_.Count = static_cast<int32_t>(files_.Names.size());
  files_.Multi = files_.Count > 1;
  LoadNamesInWindow();
  // Checked after LoadNamesInWindow, so files_ holds the expanded list. A chosen folder that holds
  // exactly one file adds that file to the recent list, and one that expands to several adds
  // nothing.
  if (!files_.Multi && files_.Count == 1) AddRecent(files_.Names.front());
}

// Expands the names through LoadNames, into subfolders when the option bit is set, and recomputes
// Count and Multi from the result. A single folder name can therefore start multi mode. Whatever
// the caller set in Multi is overwritten here.
void Tmainform::LoadNamesInWindow() {
  LoadedNames expanded = LoadNames(files_.Names, (options_.OptFlags & OptFlag::SubfolderBit) != 0);
  files_.Names = std::move(expanded.Names);
  files_.FolderCount = expanded.FolderCount;
  files_.SubfolderCount = expanded.SubfolderCount;
  files_.Count = static_cast<int32_t>(files_.Names.size());
  files_.Multi = files_.Count > 1;
  // An empty expansion leaves the window and the saved status as they were.
  if (files_.Count < 1) return;
  savedStatus_->Clear();  // it told of the file before
  if (files_.Count == 1) {
    SingleMode();
  } else {
    MultiMode();
  }
}

// Loaded and Saved are emptied before ShowMultiplePlayState, so it shows no batch.
void Tmainform::SingleMode() {
  files_.Loaded.clear();
  files_.Saved.clear();
  ShowMultiplePlayState();
  // The saved target belongs to the file it was written from.
  if (files_.Names.front() != files_.Current) lastSavedTarget_.clear();
  files_.Current = files_.Names.front();
  AnalyzeCurrentFile();
  // Reload is enabled even when the analysis fails, so the same file can be tried again. The play
  // and preview items are enabled only after a successful analysis.
  top_->reloadbut->setEnabled(true);
  menus_->reloadmenu->setEnabled(true);
  trim_->ShowTotals(QStringLiteral("trim:0 s"), true);
  if (!session_.Analysis().AnalysisOk) return;
  menus_->playsrcmenu->setEnabled(true);
  top_->playsrcbut->setEnabled(true);
  trim_->RefreshLabels();
  for (QAction* action :
       {menus_->CloseMenu, menus_->PlayPreviewMenu, menus_->PlayCutMenu, menus_->MenuPrev1, menus_->MenuPrev2}) {
    action->setEnabled(true);
  }
}

// Current is emptied, so the file-name double click pages through Loaded instead. Loaded keeps
// every expanded name for those pages.
void Tmainform::MultiMode() {
  files_.Current.clear();
  lastSavedTarget_.clear();
  files_.Loaded = files_.Names;
  top_->reloadbut->setEnabled(false);
  menus_->reloadmenu->setEnabled(false);
  for (QGroupBox* box : trim_->Boxes()) box->setEnabled(true);
  removalBox_->setEnabled(true);
  removalBox_->ShowForBatch((options_.OptFlags & OptFlag::AutoRemoveBit) != 0);
  trim_->ShowTotals(QStringLiteral("trim:n/a"), false);
  for (QAction* action :
       {menus_->playsrcmenu, menus_->PlayPreviewMenu, menus_->PlayCutMenu, menus_->MenuPrev1, menus_->MenuPrev2}) {
    action->setEnabled(false);
  }
  top_->playsrcbut->setEnabled(true);
  top_->LabInfo->setText(QStringLiteral("batch processing"));
  top_->LabFilename->setText(QString::number(files_.Count) + QStringLiteral(" files loaded"));
  files_.Saved.clear();
  ShowMultiplePlayState();

  EnableTrimControls(true);
  trim_->ShowBatch();

  top_->savebut->setEnabled(true);
  menus_->savemenu->setEnabled(true);
  menus_->CloseMenu->setEnabled(true);  // a batch closes as a file does
  menus_->playmenu->setEnabled(false);
  top_->playbut->setEnabled(false);
}

// A case-insensitive match moves that entry to the front, shifting the entries before it down by
// one. A new name shifts every entry down and drops the last one. For example, with [a,b,c,d],
// adding c gives [c,a,b,d] and adding e gives [e,a,b,c]. Empty slots never match.
void Tmainform::AddRecent(const std::string& name) {
  auto& recent = options_.RecentFiles;
  const QString wanted = QString::fromStdString(name);
  size_t found = recent.size();
  for (size_t k = 0; k < recent.size(); ++k) {
    if (!recent[k].empty() && QString::fromStdString(recent[k]).compare(wanted, Qt::CaseInsensitive) == 0) {
      found = k;
      break;
    }
  }
  if (found < recent.size()) {
    std::string kept = recent[found];
    for (size_t k = found; k > 0; --k) recent[k] = recent[k - 1];
    recent[0] = kept;
  } else {
    for (size_t k = recent.size() - 1; k > 0; --k) recent[k] = recent[k - 1];
    recent[0] = name;
  }
  menus_->ShowRecent(options_.RecentFiles, width(), false);
  WriteSettingsQuietly();
}

// An empty slot does nothing. Multi is set false here, but LoadNamesInWindow still recomputes it,
// so a remembered folder can load as a batch.
void Tmainform::RecentClick(int entry) {
  if (IsBusy()) return;
  const std::string& name = options_.RecentFiles[static_cast<size_t>(entry)];
  if (name.empty()) return;
  files_.Multi = false;
  files_.Names = {name};
  files_.Count = 1;
  LoadNamesInWindow();
}

// Analyses files_.Current again without changing mode or the file list. On success it enables the
// same items as SingleMode.
void Tmainform::reloadbutClick() {
  if (IsBusy()) return;
  AnalyzeCurrentFile();
  if (!session_.Analysis().AnalysisOk) return;
  menus_->playsrcmenu->setEnabled(true);
  top_->playsrcbut->setEnabled(true);
  trim_->RefreshLabels();
  for (QAction* action :
       {menus_->CloseMenu, menus_->PlayPreviewMenu, menus_->PlayCutMenu, menus_->MenuPrev1, menus_->MenuPrev2}) {
    action->setEnabled(true);
  }
}

// Back to "no file loaded"; the current name stays, so a reload analyses the same file again. The
// saved target is forgotten, and with no file there is nothing to play.
void Tmainform::CloseWork() {
  trim_->ShowClosed();
  removalBox_->ClearChecks();
  removalBox_->DisableViews();
  EnableTrimControls(false);
  top_->savebut->setEnabled(false);
  menus_->savemenu->setEnabled(false);
  top_->LabFilename->clear();
  top_->LabInfo->setText(QStringLiteral("no file loaded"));
  top_->HideProgress();
  menus_->CloseMenu->setEnabled(false);
  lastSavedTarget_.clear();
  savedStatus_->Clear();
  analysisFailed_ = false;
  for (QWidget* widget : std::initializer_list<QWidget*>{top_->playsrcbut, top_->playbut}) widget->setEnabled(false);
  for (QAction* action : {menus_->playsrcmenu, menus_->playmenu, menus_->PlayPreviewMenu, menus_->PlayCutMenu,
                          menus_->MenuPrev1, menus_->MenuPrev2}) {
    action->setEnabled(false);
  }
  // Emptied before ShowMultiplePlayState, so the play state shows no batch.
  files_.Loaded.clear();
  files_.Saved.clear();
  ShowMultiplePlayState();
  ProcessPendingEvents();
}

}  // namespace tarnwick::ui
