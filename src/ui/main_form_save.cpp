// SPDX-License-Identifier: GPL-3.0-or-later
// The Save command of the main window: one file through the single-file writer, several through
// the batch (main_form_batch.cpp).
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

#include "common/message_box.h"
#include "common/paths.h"
#include "output/single_file_writer.h"
#include "output/target_names.h"
#include "ui/about_form.h"
#include "ui/click_label.h"
#include "ui/main_form.h"
#include "ui/multi_save_form.h"
#include "ui/options_menu.h"
#include "ui/removal_box.h"
#include "ui/saved_status.h"

namespace tarnwick::ui {
namespace {

const char* const kNoFileText = "no file loaded";

// A save folder the user chose: the default one (the home folder, the root) was never chosen,
// and a folder that is gone is of no use.
bool ChosenSaveFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical != QFileInfo(QDir::homePath()).canonicalFilePath() && canonical != QDir::rootPath();
}

}  // namespace

void Tmainform::SetSecondaryForms(TMultiSaveForm* prompt, TMerrorForm* errors, TReadmeF* about) {
  forms_ = {prompt, errors, about};
  if (prompt != nullptr) {
    MultiSaveServices services;
    services.port = port_.get();
    services.dialogs = dialogs_.get();
    services.writeSettings = [this] { WriteSettingsQuietly(); };
    prompt->SetServices(std::move(services));
  }
}

void Tmainform::ConnectOutputHandlers() {
  ConnectPlayHandlers();
  connect(removalBox_, &RemovalBox::viewRequested, this, &Tmainform::ViewBlock);
  connect(top_->savebut, &QPushButton::clicked, this, &Tmainform::savebutClick);
  connect(menus_->savemenu, &QAction::triggered, this, &Tmainform::savebutClick);
  connect(menus_->MenuAbout, &QAction::triggered, this, [this] {
    TReadmeF* about = forms_.about;
    if (about == nullptr || about->isVisible()) return;
    about->show();
    about->raise();
    about->activateWindow();
  });
}

// The leave-silence values and the removal boxes, as the session plans and writes with them.
void Tmainform::SyncSessionChoices() {
  // The boxes on screen are the user's choice for this one file, known tags included.
  session_.Rules().SetChoices(TrimChoices{options_.LeaveFrames,
                                          LeaveMethodOf(options_.LeaveMethod),
                                          removalBox_->Checked(),
                                          {},
                                          (options_.LeaveMethod & LeaveMethod::ExactOutputBit) != 0});
}

// The target of the chosen save-as mode; false when the user cancelled the dialog.
bool Tmainform::ChooseSaveTarget(std::string& target) {
  const uint8_t mode = options_.OptFlags & OptFlag::SaveAsBits;
  if (mode != SaveAsMode::Prompt) {
    target = SaveAsTarget(mode, files_.Current, options_.SameNameDir);
    return !target.empty();
  }
  OpenDialogRequest request;
  request.title = QStringLiteral(" - choose target file - ");
  request.folder = QString::fromStdString(options_.LastSaveDir);
  QString suggestion = QString::fromStdString(FileNamePart(files_.Current));
  if (!ChosenSaveFolder(request.folder)) {
    // No save folder yet: the source's own, where the source's name would be the source itself;
    // the name the "(1)" mode gives is offered instead.
    request.folder = QFileInfo(QString::fromStdString(files_.Current)).absolutePath();
    suggestion = QString::fromStdString(FileNamePart(SaveAsTarget(SaveAsMode::AppendOne, files_.Current, {})));
  }
  request.filters = {QStringLiteral("mp3 files (*.mp3)"), QStringLiteral("all files (*)")};
  request.defaultSuffix = QStringLiteral("mp3");
  request.acceptLabel = QStringLiteral("Save");
  const QString chosen = dialogs_->SaveFile(this, request, suggestion);
  if (chosen.isEmpty()) return false;
  target = chosen.toStdString();
  options_.LastSaveDir = WithTrailingSeparator(QFileInfo(chosen).absolutePath().toStdString());
  WriteSettingsQuietly();
  return true;
}

// The write holds the window: no menus, the progress bar in place of the file name.
void Tmainform::EnterWriteState(bool busy) {
  processing_ = busy;
  ShowBusyCursor(busy);
  menus_->filemenu->setEnabled(!busy);
  menus_->editmenu->setEnabled(!busy);
  menus_->options->Menu()->setEnabled(!busy);
  if (busy) {
    top_->pbar->setRange(0, 100);
    top_->ShowProgress();
  } else {
    top_->HideProgress();
  }
}

// The file was edited or replaced since it was loaded: nothing was written from the old analysis.
void Tmainform::AnalyseChangedSourceAgain() {
  reloadbutClick();
  if (!session_.Analysis().AnalysisOk) return;  // the analysis said why
  ShowMessageBox(*port_, "The file changed since it was loaded and was analysed again; check the trim and save again.",
                 MessageStyle::Information, "file changed");
}

void Tmainform::savebutClick() {
  if (top_->savebut->text() == QStringLiteral("&Stop")) {
    flags_.CancelRequested = true;
    return;
  }
  if (IsBusy()) return;
  if (files_.Multi) {
    multisaveproc();
    return;
  }
  if (files_.Current.empty() || top_->LabInfo->text() == QString::fromLatin1(kNoFileText) ||
      !session_.Analysis().AnalysisOk) {
    top_->savebut->setEnabled(false);
    menus_->savemenu->setEnabled(false);
    return;
  }

  SyncSessionChoices();
  const WritePlan plan = session_.PrepareWrite();
  if (!ConfirmSave(*port_, plan)) return;

  std::string target;
  if (!ChooseSaveTarget(target)) return;

  AbandonedTemporarySweep sweep;
  WriterContext context{*port_, buffer_, [this](int percent) { top_->pbar->setValue(percent); }, {}, &sweep};
  flags_.CancelRequested = false;
  EnterWriteState(true);
  // The dialog asked before an existing file; the other save-as modes replace it.
  const Outcome outcome = WriteTrimmedFile(plan, target, context, ReplacePolicy::Replace);
  EnterWriteState(false);
  flags_.CancelRequested = false;
  if (outcome.ending == Ending::Closing) {
    CloseAgainIfAsked(true);
    return;
  }
  if (outcome.Failed(FailureKind::SourceChanged)) {
    AnalyseChangedSourceAgain();
    return;
  }
  if (outcome.Ok()) {
    lastSavedTarget_ = target;
    top_->playbut->setEnabled(true);
    menus_->playmenu->setEnabled(true);
    const WriteReport& written = plan.report;
    savedStatus_->ShowSaved(target, written.audioFrames, written.timing, written.exact);
    // An output that could not be exact, or lacked reservoir bytes, is worth a word of its own.
    if (!ExactNotes(written.exact).empty()) {
      ShowMessageBox(*port_, ExactSaveInformation(written.exact), MessageStyle::Information, "save information:");
    }
  }
}

}  // namespace tarnwick::ui
