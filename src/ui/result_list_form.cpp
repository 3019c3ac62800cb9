// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/result_list_form.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick::ui {
namespace {

// Shown in all four count columns of a file that was not analysed.
const char* const kNoCount = "-";
// The largest width, in pixels, the file-name column keeps after it is sized to its contents.
constexpr int kNameColumnWidth = 320;

// Gives text such as "19 (0.496 s)"; the seconds come from FramesToSecondsText with the file's own
// timing.
std::string CountText(int32_t frames, FrameTiming timing) {
  return std::to_string(frames) + " (" + FramesToSecondsText(frames, timing) + " s)";
}

// An error text on one line of the list.
std::string OneLine(std::string text) {
  // Line breaks become spaces and trailing blanks are dropped. Example: "disk full\r\n" becomes
  // "disk full".
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// An empty or all-blank error text shows `what` alone, with no trailing colon.
std::string Because(const char* what, const std::string& errorText) {
  const std::string why = OneLine(errorText);
  return why.empty() ? std::string(what) : std::string(what) + ": " + why;
}

std::string OutcomeText(const BatchFileReport& report) {
  switch (report.status) {
    case BatchFileStatus::Saved: return "saved: " + report.target;
    case BatchFileStatus::Unchanged: return "not written: nothing to change";
    case BatchFileStatus::TargetKept: return Because("not written", report.errorText);
    // Failed falls through to the return below, which also answers any status not listed in the
    // switch.
    case BatchFileStatus::Failed: break;
  }
  // `analysed` tells a failure while saving apart from one before the analysis was done.
  return Because(report.analysed ? "saving failed" : "processing failed", report.errorText);
}

}  // namespace

std::vector<ResultListRow> BatchResultRows(const std::vector<std::string>& loaded,
                                           const std::vector<BatchFileReport>& reports) {
  std::vector<ResultListRow> rows;
  rows.reserve(loaded.size());
  for (const std::string& name : loaded) {
    // Every loaded file starts out as not processed; a report then overwrites its row.
    rows.push_back({name, {kNoCount, kNoCount}, {kNoCount, kNoCount}, "not processed: the batch was stopped"});
  }
  for (const BatchFileReport& report : reports) {
    // A report whose index lies outside the loaded list is ignored. A later report for the same
    // index overwrites the outcome.
    if (report.index >= rows.size()) continue;
    ResultListRow& row = rows[report.index];
    row.outcome = OutcomeText(report);
    // An unanalysed file keeps "-" in its count columns.
    if (!report.analysed) continue;
    for (const Side side : kSides) {
      const size_t s = Index(side);
      // Slot s follows the side order of ResultListRow: beginning, then end.
      row.cut[s] = CountText(report.plan.CutFrames[s], report.timing);
      row.added[s] = CountText(report.plan.AddFrames[s], report.timing);
    }
  }
  return rows;
}

TMresultForm::TMresultForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MresultForm"));
  setWindowTitle(QStringLiteral(" Batch Results"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  // Not modal, so the main window stays usable while the list is open.
  setModal(false);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ResultList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({QStringLiteral("file"), QStringLiteral("cut at start"), QStringLiteral("added at start"),
                          QStringLiteral("cut at end"), QStringLiteral("added at end"), QStringLiteral("result")});
  list_->header()->setStretchLastSection(true);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("ButOk"));
  connect(close, &QPushButton::clicked, this, [this] { accept(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(720, 320);
}

void TMresultForm::ShowResults(const std::vector<std::string>& loaded, const std::vector<BatchFileReport>& reports) {
  // Kept in rows_ so that Rows() returns exactly what is listed.
  rows_ = BatchResultRows(loaded, reports);
  // Each call replaces the previous batch's list.
  list_->clear();
  for (const ResultListRow& row : rows_) {
    const QStringList columns{QString::fromStdString(row.name),     QString::fromStdString(row.cut[0]),
                              QString::fromStdString(row.added[0]), QString::fromStdString(row.cut[1]),
                              QString::fromStdString(row.added[1]), QString::fromStdString(row.outcome)};
    auto* item = new QTreeWidgetItem(list_, columns);
    item->setToolTip(0, columns[0]);
    item->setToolTip(5, columns[5]);
    // The four count columns, 1 to 4, are right-aligned so the numbers line up.
    for (int column = 1; column <= 4; ++column) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The last column, the result, is left out because it stretches to fill the rest.
  for (int column = 0; column < list_->columnCount() - 1; ++column) list_->resizeColumnToContents(column);
  // A long path is cut short on screen; its tooltip holds it whole.
  list_->setColumnWidth(0, std::min(list_->columnWidth(0), kNameColumnWidth));
  // Raising and activating also brings the list to the front when it is already open behind the
  // main window.
  show();
  raise();
  activateWindow();
}

}  // namespace tarnwick::ui
