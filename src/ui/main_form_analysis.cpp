// SPDX-License-Identifier: GPL-3.0-or-later
// Analysing the loaded file in the window: the busy state, the progress bar, the error message,
// and on success the file name, the removal boxes, silence detection and the auto-use choices.
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "common/message_box.h"
#include "engine/info_text.h"
#include "ui/click_label.h"
#include "ui/main_form.h"
#include "ui/options_menu.h"
#include "ui/removal_box.h"
#include "ui/trim_controls.h"

namespace tarnwick::ui {
namespace {

const char* const kInfoHint = "Info about the source file (changes not taken into account)";

}  // namespace

void Tmainform::ProcessPendingEvents() { port_->ProcessEvents(); }

void Tmainform::ShowBusyCursor(bool busy) {
  busyCursor_ = busy;
  std::vector<QWidget*> widgets = top_->Buttons();
  widgets.insert(widgets.begin(), this);
  widgets.push_back(removalBox_);
  for (QWidget* widget : widgets) {
    if (busy) {
      widget->setCursor(Qt::WaitCursor);
    } else {
      widget->unsetCursor();
    }
  }
  trim_->ShowBusyCursor(busy);
}

// Disabled boxes are tinted halfway between the button face and the window colour.
void Tmainform::EnableTrimControls(bool enabled) {
  const QPalette base = palette();
  const QColor window = base.color(QPalette::Window);
  const QColor face = base.color(QPalette::Button);
  const QColor dimmed((face.red() + window.red()) / 2, (face.green() + window.green()) / 2,
                      (face.blue() + window.blue()) / 2);
  const std::array<QGroupBox*, 3> trimBoxes = trim_->Boxes();
  for (QGroupBox* box : {trimBoxes[0], trimBoxes[1], trimBoxes[2], static_cast<QGroupBox*>(removalBox_)}) {
    box->setEnabled(enabled);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, enabled ? window : dimmed);
    box->setPalette(colours);
  }
  RefreshPicture();
}

void Tmainform::ResetToNoFile() {
  EnableTrimControls(false);
  trim_->ShowNoFile();
  for (QWidget* widget : std::initializer_list<QWidget*>{top_->savebut, top_->playsrcbut, top_->playbut}) {
    widget->setEnabled(false);
  }
  for (QAction* action : {menus_->savemenu, menus_->playsrcmenu, menus_->playmenu, menus_->PlayPreviewMenu,
                          menus_->PlayCutMenu, menus_->MenuPrev1, menus_->MenuPrev2}) {
    action->setEnabled(false);
  }
  removalBox_->ClearChecks();
  top_->LabInfo->setText(QStringLiteral("no file loaded"));
  top_->LabInfo->setToolTip(QString());
  top_->LabFilename->clear();
  top_->LabFilename->setToolTip(QString());
  top_->HideProgress();
}

void Tmainform::AnalyzeCurrentFile() {
  ResetToNoFile();
  flags_.CancelRequested = false;
  processing_ = true;
  analysisFailed_ = false;
  removalBox_->EnableChecks(false);
  ShowBusyCursor(true);
  session_.Unload();
  menus_->filemenu->menuAction()->setEnabled(false);
  menus_->options->Menu()->menuAction()->setEnabled(false);
  top_->ShowProgress();

  AnalysisContext context{*port_, buffer_,
                          // The analysis lets pending events run right after each report.
                          [this](int percent) {
                            top_->pbar->setValue(percent);
                            top_->pbar->repaint();
                          },
                          static_cast<uint8_t>(options_.OptFlags & OptFlag::OnErrorBits)};
  SyncSessionChoices();  // exact output, when on, sums the audio as the analysis reads it
  // Each side's Manual value survives a new file only under its Manual Auto-use box.
  const Outcome outcome = session_.Load(files_.Current, AnalysisMode::SingleFile, context);

  if (closeRequested_ || outcome.ending == Ending::Closing) {
    // The window was closed during the scan: the file is released; close it for real now.
    processing_ = false;
    ShowBusyCursor(false);
    CloseAgainIfAsked(true);
    return;
  }
  if (!outcome.Ok()) {
    analysisFailed_ = outcome.Failed();
    if (outcome.Failed()) {
      ShowMessageBox(*port_, "Error processing file:\r\n " + outcome.text, MessageStyle::Warning, "Warning!");
    }
    ResetToNoFile();
    session_.Unload();
  } else {
    top_->HideProgress();
    top_->LabInfo->setText(QString::fromStdString(InfoLine(session_.Analysis().Summary)));
    top_->LabInfo->setToolTip(QString::fromLatin1(kInfoHint));
    ShowBusyCursor(false);
    if (const std::string& warning = session_.Analysis().Warning; !warning.empty()) ShowWarning(*port_, warning);
    ShowAnalysedFile();
  }
  ShowBusyCursor(false);
  processing_ = false;
  RefreshPicture();  // the picture of the file loaded now, or of none, in place of "analysing"
  menus_->filemenu->menuAction()->setEnabled(true);
  menus_->options->Menu()->menuAction()->setEnabled(true);
  // A close that came while a message box of this analysis was open.
  CloseAgainIfAsked(false);
}

// The controls of one analysed file: its name, the commands, the blocks found and each side's
// auto-use choice applied to the detection's result.
void Tmainform::ShowAnalysedFile() {
  top_->ShowFileName(files_.Current);
  for (QWidget* widget : std::initializer_list<QWidget*>{top_->savebut, top_->playsrcbut}) widget->setEnabled(true);
  for (QAction* action : {menus_->savemenu, menus_->PlayPreviewMenu, menus_->PlayCutMenu, menus_->MenuPrev1,
                          menus_->MenuPrev2, menus_->playsrcmenu}) {
    action->setEnabled(true);
  }
  // Play target: what was saved from this file, once something was.
  top_->playbut->setEnabled(!lastSavedTarget_.empty());
  menus_->playmenu->setEnabled(!lastSavedTarget_.empty());
  EnableTrimControls(true);
  removalBox_->ShowFound(session_.Analysis().Layout, (options_.OptFlags & OptFlag::AutoRemoveBit) != 0);
  trim_->ShowAnalysedFile();
}

void Tmainform::CloseAgainIfAsked(bool force) {
  if (!force && !closeRequested_) return;
  closeRequested_ = false;
  QTimer::singleShot(0, this, &QWidget::close);
}

}  // namespace tarnwick::ui
