// SPDX-License-Identifier: GPL-3.0-or-later
// Analysing the loaded file in the window: the busy state, the progress bar, the error message,
// and on success the file name, the removal boxes, silence detection and the auto-use choices.
#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "common/message_box.h"
#include "ui/click_label.h"
#include "ui/main_form.h"

namespace tarnwick::ui {
namespace {

const char* const kInfoHint = "Info about the source file (changes not taken into account)";

void UncheckAll(const std::array<QRadioButton*, 4>& radios) {
  for (QRadioButton* radio : radios) {
    // An exclusive radio button cannot be unchecked on its own.
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
  }
}

}  // namespace

void Tmainform::ProcessPendingEvents() { port_->ProcessEvents(); }

void Tmainform::ShowBusyCursor(bool busy) {
  busyCursor_ = busy;
  std::vector<QWidget*> widgets = {this,      openbut_,      reloadbut_, savebut_,   playsrcbut_, playbut_,
                                   BoxSilence_, BoxRemove_, trimBox_[0], trimBox_[1], spin_[0],   spin_[1]};
  for (const Side side : kSides) {
    widgets.push_back(sideBox_[Index(side)]);
    for (QRadioButton* radio : methodRadio_[Index(side)]) widgets.push_back(radio);
  }
  for (QWidget* widget : widgets) {
    if (busy) {
      widget->setCursor(Qt::WaitCursor);
    } else {
      widget->unsetCursor();
    }
  }
}

void Tmainform::ShowProgressBar() {
  LabFilename_->hide();
  pbar_->show();
  pbar_->raise();
  pbar_->repaint();
}

void Tmainform::HideProgressBar() {
  pbar_->hide();
  pbar_->stackUnder(LabFilename_);
  LabFilename_->show();
  pbar_->setValue(0);
}

void Tmainform::ResetToNoFile() {
  EnableTrimControls(false);
  for (const Side side : kSides) {
    updatingControls_ = true;
    if (!autoUse_[Index(side)][Index(Method::Manual)]->isChecked()) {
      session_.Trim().TrimFrames[Index(side)] = 0;
      trimBox_[Index(side)]->clear();
    }
    UncheckAll(methodRadio_[Index(side)]);
    spin_[Index(side)]->setValue(0);
    ProcessPendingEvents();
    updatingControls_ = false;
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{savebut_, playsrcbut_, BoxSilence_}) widget->setEnabled(false);
  for (QAction* action :
       std::initializer_list<QAction*>{savemenu_, playsrcmenu_, PlayPreviewMenu_, MenuPrev1_, MenuPrev2_}) {
    action->setEnabled(false);
  }
  for (QCheckBox* box : {RiffCheck_, headtagcheck_, Foottagcheck_, Lyric3Check_, UheadCheck_, UfootCheck_}) {
    box->setChecked(false);
    box->setEnabled(true);
  }
  for (QRadioButton* radio : leaveMethod_) {
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
  }
  LabInfo_->setText(QStringLiteral("no file loaded"));
  LabInfo_->setToolTip(QString());
  LabFilename_->clear();
  LabFilename_->setToolTip(QString());
  HideProgressBar();
}

void Tmainform::SetRemovalBoxes() {
  const SourceLayout& found = session_.Analysis().Layout;
  const bool autoRemove = (options_.OptFlags & 0x10) != 0;
  struct Row {
    QCheckBox* box;
    bool found;
    bool preChecked;
  };
  // Unknown data that is exactly known tags is the user's metadata: never checked by the option.
  const std::array<Row, 6> rows = {{{RiffCheck_, found.RiffFound, autoRemove},
                                    {headtagcheck_, found.Id3v2Found, false},
                                    {Foottagcheck_, found.Id3v1Found, false},
                                    {UheadCheck_, found.UnknownHeaderFound, autoRemove && found.UnknownHeaderTags == 0},
                                    {UfootCheck_, found.UnknownFooterFound, autoRemove && found.UnknownFooterTags == 0},
                                    {Lyric3Check_, found.Lyrics3Found, false}}};
  for (const Row& row : rows) {
    row.box->setChecked(row.preChecked && row.found);
    row.box->setEnabled(row.found);
  }
  ButVht_->setEnabled(found.Id3v2Found);
  ButVft_->setEnabled(found.Id3v1Found);
  ButVuh_->setEnabled(found.UnknownHeaderFound);
  ButVuf_->setEnabled(found.UnknownFooterFound);
  ButVly_->setEnabled(found.Lyrics3Found);
}

// The full path when it fits the label; else "..." and as much of the end as fits.
void Tmainform::ShowFileName(const std::string& path) {
  QString text = QString::fromStdString(path);
  QString hint = QStringLiteral("source filename");
  const QFontMetrics metrics(LabFilename_->font());
  if (metrics.horizontalAdvance(text) > LabFilename_->width()) {
    text = QStringLiteral("...") + text;
    hint = QStringLiteral("source filename (double-click to see it full)");
    do {
      text.remove(3, 1);
    } while (text.size() >= 6 && metrics.horizontalAdvance(text) > LabFilename_->width());
  }
  LabFilename_->setText(text);
  LabFilename_->setToolTip(hint);
  LabFilename_->show();
}

void Tmainform::AnalyzeCurrentFile() {
  ResetToNoFile();
  flags_.CancelRequested = false;
  processing_ = true;
  for (QCheckBox* box : {RiffCheck_, headtagcheck_, Foottagcheck_, Lyric3Check_, UheadCheck_, UfootCheck_}) {
    box->setEnabled(false);
  }
  ShowBusyCursor(true);
  session_.Unload();
  filemenu_->menuAction()->setEnabled(false);
  optmenu_->menuAction()->setEnabled(false);
  ShowProgressBar();

  AnalysisContext context{*port_, buffer_,
                          // The analysis lets pending events run right after each report.
                          [this](int percent) {
                            pbar_->setValue(percent);
                            pbar_->repaint();
                          },
                          static_cast<uint8_t>(options_.OptFlags & 0x03)};
  // Each side's Manual value survives a new file only under its Manual Auto-use box.
  const std::array<bool, 2> keepManual = {autoUse_[Index(Side::Begin)][Index(Method::Manual)]->isChecked(),
                                          autoUse_[Index(Side::End)][Index(Method::Manual)]->isChecked()};
  SyncSessionChoices();  // exact output, when on, sums the audio as the analysis reads it
  const AnalysisOutcome outcome = session_.Load(files_.Current, AnalysisMode::SingleFile, context, keepManual);

  if (closeRequested_ || outcome.closeRequested) {
    // The window was closed during the scan: the file is released; close it for real now.
    processing_ = false;
    ShowBusyCursor(false);
    CloseAgainIfAsked(true);
    return;
  }
  if (!outcome.ok) {
    if (!outcome.cancelled) {
      ShowMessageBox(*port_, "Error processing file:\r\n " + outcome.error, MessageStyle::Warning, "Warning!");
    }
    ResetToNoFile();
    session_.Unload();
  } else {
    HideProgressBar();
    LabInfo_->setText(InfoLineText());
    LabInfo_->setToolTip(QString::fromLatin1(kInfoHint));
    ShowBusyCursor(false);
    if (!outcome.warning.empty()) ShowWarning(*port_, outcome.warning);

    ShowFileName(files_.Current);
    for (QWidget* widget : std::initializer_list<QWidget*>{savebut_, playsrcbut_}) widget->setEnabled(true);
    for (QAction* action :
         std::initializer_list<QAction*>{savemenu_, PlayPreviewMenu_, MenuPrev1_, MenuPrev2_, playsrcmenu_}) {
      action->setEnabled(true);
    }
    updatingControls_ = true;
    EnableTrimControls(true);
    SetRemovalBoxes();
    if (options_.RememberLeave == 0) options_.LeaveFrames = {0, 0};
    for (const Side side : kSides) spin_[Index(side)]->setValue(options_.LeaveFrames[Index(side)]);
    ApplyAutoUse(true, true);
    RefreshTrimLabels();
    ShowTrimValue(Side::Begin);
    ShowTrimValue(Side::End);
    ProcessPendingEvents();
    updatingControls_ = false;
  }
  ShowBusyCursor(false);
  processing_ = false;
  filemenu_->menuAction()->setEnabled(true);
  optmenu_->menuAction()->setEnabled(true);
  // A close that came while a message box of this analysis was open.
  CloseAgainIfAsked(false);
}

void Tmainform::CloseAgainIfAsked(bool force) {
  if (!force && !closeRequested_) return;
  closeRequested_ = false;
  QTimer::singleShot(0, this, &QWidget::close);
}

}  // namespace tarnwick::ui
