// SPDX-License-Identifier: GPL-3.0-or-later
// The batch results list: every loaded file of the last batch with the frames (and seconds) cut and
// added at each end and what became of it, as the batch reported each file. The error list's
// companion: that one lists only the failures. Not modal; File > Batch results shows it.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "batch/batch_run.h"

class QTreeWidget;

namespace tarnwick::ui {

// One listed file. A count reads "19 (0.496 s)"; "-" where the file was not analysed.
struct ResultListRow {
  std::string name;
  std::array<std::string, 2> cut;    // per side: beginning, end
  std::array<std::string, 2> added;  // per side
  std::string outcome;               // saved, not written and why, failed and why, not processed
  friend bool operator==(const ResultListRow&, const ResultListRow&) = default;
};

// A row per loaded file in batch order, from the batch's reports (each names its file by index);
// a file without a report was not reached (the batch was stopped).
std::vector<ResultListRow> BatchResultRows(const std::vector<std::string>& loaded,
                                           const std::vector<BatchFileReport>& reports);

class TMresultForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMresultForm(QWidget* parent = nullptr);

  // The batch hands over its files and reports; the list shows them at once.
  void ShowResults(const std::vector<std::string>& loaded, const std::vector<BatchFileReport>& reports);
  const std::vector<ResultListRow>& Rows() const { return rows_; }

 private:
  std::vector<ResultListRow> rows_;
  QTreeWidget* list_ = nullptr;
};

}  // namespace tarnwick::ui
