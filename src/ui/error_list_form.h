// SPDX-License-Identifier: GPL-3.0-or-later
// The batch error list: which files of the last batch failed, and why. Not modal; it remembers its
// place, its size and whether it was maximised.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "batch/batch_run.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tarnwick::ui {

inline constexpr int kErrorListMinWidth = 353;
inline constexpr int kErrorListMinHeight = 256;

// One listed file: its full name and its detail, "L" (analysis failed) or "S" (saving failed)
// followed by the error text.
struct ErrorListEntry {
  std::string name;
  std::string detail;
  friend bool operator==(const ErrorListEntry&, const ErrorListEntry&) = default;
};

// The failed files of a batch in batch order; files that succeeded are left out.
std::vector<ErrorListEntry> BatchErrorEntries(const std::vector<std::string>& loaded, const BatchResult& result);

class TMerrorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMerrorForm(AppOptions& options, QWidget* parent = nullptr);

  // The batch hands over its outcome; the next showing lists it.
  void RequestSetup(const std::vector<std::string>& loaded, const BatchResult& result);
  const std::vector<ErrorListEntry>& Entries() const { return entries_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

 private:
  void FormActivate();
  void LboxEnter();
  void FormResize();

  AppOptions& options_;
  std::vector<ErrorListEntry> pending_;
  std::vector<ErrorListEntry> entries_;
  bool errorListNeedsSetup_ = false;
  bool errorSizeApplied_ = false;
  QListWidget* Lbox_ = nullptr;
  QLabel* Lab1_ = nullptr;
  QLabel* LabInfo_ = nullptr;
  QPushButton* ButOk_ = nullptr;
};

}  // namespace tarnwick::ui
