// SPDX-License-Identifier: GPL-3.0-or-later
// Loading: the open dialog, the recent files, reload, Close, and single and multi mode after the
// load step. Drops and the command line come in through main_form_life.cpp.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "common/paths.h"
#include "batch/load_names.h"
#include "ui/click_label.h"
#include "ui/main_form.h"

namespace tarnwick::ui {
namespace {

void SetChecked(QRadioButton* radio, bool checked) {
  radio->setAutoExclusive(false);
  radio->setChecked(checked);
  radio->setAutoExclusive(true);
}

// " &1. name" with a final ".mp3" left out when the name is longer than that; a name wider than
// `nameWidth` is shortened in the middle.
QString RecentCaption(size_t entry, const std::string& path, const QFontMetrics& metrics, int nameWidth) {
  QString name = QString::fromStdString(path);
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.size() > 4 && name.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive)) name.chop(4);
  name = metrics.elidedText(name, Qt::ElideMiddle, nameWidth);
  name.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return QStringLiteral(" &%1. ").arg(entry + 1) + name;
}

}  // namespace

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
  if (!files_.Multi && files_.Count == 1) AddRecent(files_.Names.front());
}

void Tmainform::LoadNamesInWindow() {
  LoadedNames expanded = LoadNames(files_.Names, (options_.OptFlags & 0x20) != 0);
  files_.Names = std::move(expanded.Names);
  files_.FolderCount = expanded.FolderCount;
  files_.SubfolderCount = expanded.SubfolderCount;
  files_.Count = static_cast<int32_t>(files_.Names.size());
  files_.Multi = files_.Count > 1;
  if (files_.Count < 1) return;
  if (files_.Count == 1) {
    SingleMode();
  } else {
    MultiMode();
  }
}

void Tmainform::SingleMode() {
  PlayMulLoadMenu_->setEnabled(false);
  PlayMulSaveMenu_->setEnabled(false);
  files_.Loaded.clear();
  files_.Current = files_.Names.front();
  AnalyzeCurrentFile();
  reloadbut_->setEnabled(true);
  reloadmenu_->setEnabled(true);
  for (const Side side : kSides) SetTotalLabel(side, QStringLiteral("trim:0 s"), true);
  if (!session_.Analysis().AnalysisOk) return;
  playsrcmenu_->setEnabled(true);
  playsrcbut_->setEnabled(true);
  RefreshTrimLabels();
  for (QAction* action : {CloseMenu_, PlayPreviewMenu_, MenuPrev1_, MenuPrev2_}) action->setEnabled(true);
}

void Tmainform::MultiMode() {
  files_.Current.clear();
  files_.Loaded = files_.Names;
  reloadbut_->setEnabled(false);
  reloadmenu_->setEnabled(false);
  for (QGroupBox* box : {sideBox_[Index(Side::Begin)], sideBox_[Index(Side::End)], BoxSilence_, BoxRemove_}) box->setEnabled(true);
  for (QCheckBox* box : {headtagcheck_, Foottagcheck_, RiffCheck_, Lyric3Check_, UheadCheck_, UfootCheck_}) {
    box->setEnabled(true);
  }
  for (QPushButton* view : {ButVht_, ButVft_, ButVly_, ButVuh_, ButVuf_}) view->setEnabled(false);
  const bool autoRemove = (options_.OptFlags & 0x10) != 0;
  RiffCheck_->setChecked(autoRemove);
  UheadCheck_->setChecked(autoRemove);
  UfootCheck_->setChecked(autoRemove);
  unknownBoxChosen_ = {};
  for (const Side side : kSides) SetTotalLabel(side, QStringLiteral("trim:n/a"), false);
  for (QAction* action : {playsrcmenu_, PlayPreviewMenu_, MenuPrev1_, MenuPrev2_}) action->setEnabled(false);
  playsrcbut_->setEnabled(true);
  LabInfo_->setText(QStringLiteral("batch processing"));
  LabFilename_->setText(QString::number(files_.Count) + QStringLiteral(" files loaded"));
  PlayMulLoadMenu_->setEnabled(true);
  MenuQue1_->setEnabled(true);

  EnableTrimControls(true);
  session_.Silence().Limit = kBatchTrimLimit;
  ShowAutoUse(true);

  updatingControls_ = true;
  uint8_t method = options_.LeaveMethod & 0x03;
  if (method == 3) {
    method = LeaveMethod::Replace;
    options_.LeaveMethod = static_cast<uint8_t>((options_.LeaveMethod & ~0x03) | method);
  }
  for (size_t i = 0; i < leaveMethod_.size(); ++i) SetChecked(leaveMethod_[i], i == method);
  if (options_.RememberLeave == 0) options_.LeaveFrames = {0, 0};
  for (const Side side : kSides) spin_[Index(side)]->setValue(options_.LeaveFrames[Index(side)]);

  for (const Side side : kSides) {
    for (const Method m : kGainMethods) session_.Silence().At(m, side) = 0;
    std::optional<Method> checked;
    for (const Method m : kMethods) {
      const bool on = autoUse_[Index(side)][Index(m)]->isChecked();
      SetChecked(methodRadio_[Index(side)][Index(m)], on);
      if (on && !checked) checked = m;
    }
    if (checked == Method::Manual) {
      session_.Trim().TrimFrames[Index(side)] = session_.Silence().At(Method::Manual, side);
    } else if (checked) {
      session_.Trim().TrimFrames[Index(side)] = 0;
      session_.Silence().At(Method::Manual, side) = 0;
    } else {
      checked = Method::Manual;
      SetChecked(methodRadio_[Index(side)][Index(Method::Manual)], true);
      trimBox_[Index(side)]->setText(QStringLiteral("0"));
      session_.Trim().TrimFrames[Index(side)] = 0;
      session_.Silence().At(Method::Manual, side) = 0;
    }
    session_.Trim().SelectedMethod[Index(side)] = *checked;
    if (checked == Method::Manual) {
      ShowTrimValue(side);
    } else {
      trimBox_[Index(side)]->setText(QStringLiteral("n/a"));
    }
  }
  ProcessPendingEvents();
  updatingControls_ = false;
  RefreshTrimLabels();

  savebut_->setEnabled(true);
  savemenu_->setEnabled(true);
  playmenu_->setEnabled(false);
  playbut_->setEnabled(false);
  MenuQue1_->setEnabled(true);
}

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
  RefreshRecentCaptions(false);
  WriteSettingsQuietly();
}

// The File menu is never wider than the window: long names are shortened, and the full path is the
// item's status tip and tooltip.
void Tmainform::RefreshRecentCaptions(bool testExistence) {
  const QFontMetrics metrics(filemenu_->font());
  int nameWidth = width();
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t k = 0; k < recentItem_.size(); ++k) {
      const std::string& entry = options_.RecentFiles[k];
      recentItem_[k]->setText(entry.empty() ? QStringLiteral("%1.").arg(k + 1)
                                            : RecentCaption(k, entry, metrics, nameWidth));
    }
    // The menu's margins and key column depend on the style: measure, then take off what is over.
    const int excess = filemenu_->sizeHint().width() - width();
    if (excess <= 0) break;
    nameWidth = std::max(nameWidth - excess, 0);
  }
  for (size_t k = 0; k < recentItem_.size(); ++k) {
    const std::string& entry = options_.RecentFiles[k];
    recentItem_[k]->setStatusTip(QString::fromStdString(entry));
    recentItem_[k]->setToolTip(QString::fromStdString(entry));  // empty: the caption, as for any item
    bool enabled = !entry.empty();
    if (enabled && testExistence) enabled = QFileInfo::exists(QString::fromStdString(entry));
    recentItem_[k]->setEnabled(enabled);
  }
}

void Tmainform::RecentClick(int entry) {
  if (IsBusy()) return;
  const std::string& name = options_.RecentFiles[static_cast<size_t>(entry)];
  if (name.empty()) return;
  files_.Multi = false;
  files_.Names = {name};
  files_.Count = 1;
  LoadNamesInWindow();
}

void Tmainform::reloadbutClick() {
  if (IsBusy()) return;
  AnalyzeCurrentFile();
  if (!session_.Analysis().AnalysisOk) return;
  playsrcmenu_->setEnabled(true);
  playsrcbut_->setEnabled(true);
  RefreshTrimLabels();
  for (QAction* action : {CloseMenu_, PlayPreviewMenu_, MenuPrev1_, MenuPrev2_}) action->setEnabled(true);
}

void Tmainform::CloseMenuClick() {
  if (IsBusy()) return;
  CloseWork();
}

// Back to "no file loaded"; the current name stays, so a reload analyses the same file again.
void Tmainform::CloseWork() {
  updatingControls_ = true;
  session_.Silence().Frames.fill(0);
  session_.Trim().TrimFrames = {0, 0};
  for (QRadioButton* radio : leaveMethod_) SetChecked(radio, false);
  for (QCheckBox* box : {RiffCheck_, headtagcheck_, Foottagcheck_, Lyric3Check_, UheadCheck_, UfootCheck_}) {
    box->setChecked(false);
    box->setEnabled(true);
  }
  for (QPushButton* view : {ButVht_, ButVft_, ButVly_, ButVuh_, ButVuf_}) view->setEnabled(false);
  EnableTrimControls(false);
  savebut_->setEnabled(false);
  savemenu_->setEnabled(false);
  LabFilename_->clear();
  LabInfo_->setText(QStringLiteral("no file loaded"));
  HideProgressBar();
  for (const Side side : kSides) {
    for (QRadioButton* radio : methodRadio_[Index(side)]) SetChecked(radio, false);
    spin_[Index(side)]->setValue(0);
    trimBox_[Index(side)]->clear();
    labTotal_[Index(side)]->setText(QStringLiteral("trim:- s"));
    CentreTotalLabel(side);
  }
  CloseMenu_->setEnabled(false);
  files_.Loaded.clear();
  ProcessPendingEvents();
  updatingControls_ = false;
}

}  // namespace tarnwick::ui
