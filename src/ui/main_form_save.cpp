// SPDX-License-Identifier: GPL-3.0-or-later
// The Save command of the main window: one file through the single-file writer, several through
// the batch (main_form_batch.cpp).
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "common/message_box.h"
#include "common/paths.h"
#include "output/single_file_writer.h"
#include "output/target_names.h"
#include "ui/click_label.h"
#include "ui/main_form.h"
#include "ui/multi_save_form.h"
#include "ui/about_form.h"

namespace tarnwick::ui {
namespace {

constexpr uint8_t kSaveAsBits = 0x0C;
const char* const kNoFileText = "no file loaded";

}  // namespace

void Tmainform::SetSecondaryForms(TMultiSaveForm* prompt, TMerrorForm* errors, TReadmeF* about) {
  multiSave_ = prompt;
  errorForm_ = errors;
  about_ = about;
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
  ConnectViewHandlers();
  connect(savebut_, &QPushButton::clicked, this, &Tmainform::savebutClick);
  connect(savemenu_, &QAction::triggered, this, &Tmainform::savebutClick);
  connect(MenuAbout_, &QAction::triggered, this, [this] {
    if (about_ == nullptr || about_->isVisible()) return;
    about_->show();
    about_->raise();
    about_->activateWindow();
  });
}

// A box counts only when its block was found (the box is then enabled) and it is checked.
RemovalChoice Tmainform::CheckedRemoval() const {
  const auto removes = [](const QCheckBox* box) { return box->isEnabled() && box->isChecked(); };
  RemovalChoice removal;
  removal[SourceBlock::Id3v2] = removes(headtagcheck_);
  removal[SourceBlock::Id3v1] = removes(Foottagcheck_);
  removal[SourceBlock::Riff] = removes(RiffCheck_);
  removal[SourceBlock::Lyrics3] = removes(Lyric3Check_);
  removal[SourceBlock::UnknownHeader] = removes(UheadCheck_);
  removal[SourceBlock::UnknownFooter] = removes(UfootCheck_);
  return removal;
}

// The leave-silence values and the removal boxes, as the session plans and writes with them.
void Tmainform::SyncSessionChoices() {
  // The boxes on screen are the user's choice for this one file, known tags included.
  session_.Choices() = TrimChoices{options_.LeaveFrames, LeaveMethodOf(options_.LeaveMethod), CheckedRemoval(), {},
                                   (options_.LeaveMethod & LeaveMethod::ExactOutputBit) != 0};
}

// The target of the chosen save-as mode; false when the user cancelled the dialog.
bool Tmainform::ChooseSaveTarget(std::string& target) {
  const uint8_t mode = options_.OptFlags & kSaveAsBits;
  if (mode != SaveAsMode::Prompt) {
    target = SaveAsTarget(mode, files_.Current, options_.SameNameDir);
    return !target.empty();
  }
  OpenDialogRequest request;
  request.title = QStringLiteral(" - choose target file - ");
  request.folder = QString::fromStdString(options_.LastSaveDir);
  request.filters = {QStringLiteral("mp3 files (*.mp3)"), QStringLiteral("all files (*)")};
  request.defaultSuffix = QStringLiteral("mp3");
  request.acceptLabel = QStringLiteral("Save");
  const QString chosen =
      dialogs_->SaveFile(this, request, QString::fromStdString(FileNamePart(files_.Current)));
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
  filemenu_->setEnabled(!busy);
  optmenu_->setEnabled(!busy);
  if (busy) {
    pbar_->setRange(0, 100);
    ShowProgressBar();
  } else {
    HideProgressBar();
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
  if (savebut_->text() == QStringLiteral("&Stop")) {
    flags_.CancelRequested = true;
    return;
  }
  if (IsBusy()) return;
  if (files_.Multi) {
    multisaveproc();
    return;
  }
  if (files_.Current.empty() || LabInfo_->text() == QString::fromLatin1(kNoFileText) || !session_.Analysis().AnalysisOk) {
    savebut_->setEnabled(false);
    savemenu_->setEnabled(false);
    return;
  }

  SyncSessionChoices();
  if (!ConfirmSave(*port_, session_.Plan(), session_.Analysis().Layout, session_.Choices().removal)) return;

  std::string target;
  if (!ChooseSaveTarget(target)) return;
  targetName_ = target;

  WriterContext context{*port_, buffer_, [this](int percent) { pbar_->setValue(percent); }};
  flags_.CancelRequested = false;
  EnterWriteState(true);
  // The dialog asked before an existing file; the other save-as modes replace it.
  const SingleWriteResult result = session_.Write(WriteMode::Save, targetName_, context, ReplacePolicy::Replace);
  EnterWriteState(false);
  flags_.CancelRequested = false;
  if (result.end == WriteEnd::Closing) {
    CloseAgainIfAsked(true);
    return;
  }
  if (result.end == WriteEnd::SourceChanged) {
    AnalyseChangedSourceAgain();
    return;
  }
  if (result.WriteSucceeded) {
    lastSavedTarget_ = targetName_;
    playbut_->setEnabled(true);
    playmenu_->setEnabled(true);
    ShowSavedStatus(targetName_, result.framesWritten, session_.FrequencyIndex(), result.exact);
    // An output that could not be exact, or lacked reservoir bytes, is worth a word of its own.
    if (!ExactNotes(result.exact).empty()) {
      ShowMessageBox(*port_, ExactSaveInformation(result.exact), MessageStyle::Information, "save information:");
    }
  }
}

}  // namespace tarnwick::ui
