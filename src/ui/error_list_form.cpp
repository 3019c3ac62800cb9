// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/error_list_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/secondary_forms.h"

namespace tarnwick::ui {
namespace {

// Pixel layout of the window: outer margin, the caption label's height and the height of the
// detail label.
constexpr int kMargin = 8;
constexpr int kLab1Height = 20;
constexpr int kInfoHeight = 54;
const char* const kSelectHint = "Select a file from the above list to view error info";

}  // namespace

// Only the first ProcessedCount files are examined (a negative count counts as 0), and never more
// than were loaded. A missing flag counts as 0. A file not analysed gets an entry whose detail is
// prefixed with 'L', one analysed but not written gets 'S', and written files get none. Example:
// analysed {1,1,0} and written {1,0,0} give an 'S' entry for the second file and an 'L' entry for
// the third.
std::vector<ErrorListEntry> BatchErrorEntries(const std::vector<std::string>& loaded, const BatchResult& result) {
  std::vector<ErrorListEntry> entries;
  const auto count = static_cast<size_t>(std::max<int64_t>(result.ProcessedCount, 0));
  for (size_t i = 0; i < count && i < loaded.size(); ++i) {
    const bool analysed = i < result.BatchAnalysed.size() && result.BatchAnalysed[i] != 0;
    const bool written = i < result.BatchWritten.size() && result.BatchWritten[i] != 0;
    const std::string error = i < result.BatchErrors.size() ? result.BatchErrors[i] : std::string();
    if (!analysed) {
      entries.push_back({loaded[i], "L" + error});
    } else if (!written) {
      entries.push_back({loaded[i], "S" + error});
    }
  }
  return entries;
}

// The window is non-modal and can be maximised; it opens 2 pixels taller than its minimum, at the
// place saved in the options.
TMerrorForm::TMerrorForm(AppOptions& options, QWidget* parent) : QDialog(parent), options_(options) {
  setObjectName(QStringLiteral("MerrorForm"));
  setWindowTitle(QStringLiteral(" Error Information"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  setModal(false);
  setMinimumSize(kErrorListMinWidth, kErrorListMinHeight);

  Lbox_ = new QListWidget(this);
  Lbox_->setObjectName(QStringLiteral("Lbox"));
  // Both a click and a change of current row show the detail; LboxEnter itself ignores rows that
  // are not selected.
  connect(Lbox_, &QListWidget::itemClicked, this, [this] { LboxEnter(); });
  connect(Lbox_, &QListWidget::currentRowChanged, this, [this] { LboxEnter(); });

  Lab1_ = new QLabel(QString::fromLatin1(kSelectHint), this);
  Lab1_->setObjectName(QStringLiteral("Lab1"));
  Lab1_->setAlignment(Qt::AlignCenter);

  LabInfo_ = new QLabel(this);
  LabInfo_->setObjectName(QStringLiteral("LabInfo"));
  LabInfo_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  LabInfo_->setWordWrap(true);
  LabInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  ButOk_ = new QPushButton(QStringLiteral("Close"), this);
  ButOk_->setObjectName(QStringLiteral("ButOk"));
  ButOk_->resize(75, 25);
  connect(ButOk_, &QPushButton::clicked, this, [this] { accept(); });

  resize(kErrorListMinWidth, kErrorListMinHeight + 2);
  PlaceFromSettings(*this, options_.ErrorLeft, options_.ErrorTop);
}

// The entries wait in pending_ until the next show builds the list, unless the window is already
// open.
void TMerrorForm::RequestSetup(const std::vector<std::string>& loaded, const BatchResult& result) {
  pending_ = BatchErrorEntries(loaded, result);
  errorListNeedsSetup_ = true;
  if (isVisible()) FormActivate();  // still open from the last batch: show this one's errors
}

void TMerrorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Unless a batch is pending this does nothing, so showing the window again keeps the list it has.
// The saved size or maximised state is applied once per opening; done() clears errorSizeApplied_
// again.
void TMerrorForm::FormActivate() {
  if (!errorListNeedsSetup_) return;
  errorListNeedsSetup_ = false;
  entries_.clear();
  Lbox_->clear();
  Lab1_->setText(QString::fromLatin1(kSelectHint));
  LabInfo_->clear();
  if (!errorSizeApplied_) {
    if (options_.ErrorMaximized != 0) {
      showMaximized();
    } else {
      // The remembered size, as the place, is checked against the screen the list stands on now.
      const QScreen* screen = QGuiApplication::screenAt(pos());
      if (screen == nullptr) screen = QGuiApplication::primaryScreen();
      // Without any screen the limit is large enough that only the minimum clamps.
      const QSize limit = screen != nullptr ? screen->availableGeometry().size() : QSize(1 << 15, 1 << 15);
      // The saved size is clamped between the minimum and the screen's available size: a saved
      // width of 2000 on a 1920-pixel screen becomes 1920.
      options_.ErrorWidth = std::min(std::max(options_.ErrorWidth, kErrorListMinWidth), limit.width());
      options_.ErrorHeight = std::min(std::max(options_.ErrorHeight, kErrorListMinHeight), limit.height());
      showNormal();
      resize(options_.ErrorWidth, options_.ErrorHeight);
    }
    errorSizeApplied_ = true;
  }
  // pending_ is cleared after the move, so a later FormActivate never sees the moved-from vector.
  entries_ = std::move(pending_);
  pending_.clear();
  for (const ErrorListEntry& entry : entries_) Lbox_->addItem(QString::fromStdString(entry.name));
  // No row is current or selected, so the hint stays until the user picks a file.
  Lbox_->setCurrentRow(-1);
  Lbox_->clearSelection();
}

void TMerrorForm::LboxEnter() {
  const int row = Lbox_->currentRow();
  // This also returns for row -1, which clearing the list or its current row reports.
  if (row < 0 || static_cast<size_t>(row) >= entries_.size() || !Lbox_->item(row)->isSelected()) return;
  const std::string& detail = entries_[static_cast<size_t>(row)].detail;
  // Only a detail starting with 'L' counts as a processing error; any other, an empty one
  // included, is shown as a saving error. The prefix letter itself is removed before display.
  Lab1_->setText(!detail.empty() && detail.front() == 'L' ? QStringLiteral("processing error:")
                                                          : QStringLiteral("saving error:"));
  LabInfo_->setText(QString::fromStdString(detail.empty() ? detail : detail.substr(1)));
}

void TMerrorForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

// The list takes what the labels and the button leave; the labels and the button keep to the bottom.
void TMerrorForm::FormResize() {
  // Layout never uses less than the minimum size, even when the window is smaller.
  const int width = std::max(this->width(), kErrorListMinWidth);
  const int height = std::max(this->height(), kErrorListMinHeight);
  ButOk_->move(width - kMargin - ButOk_->width(), height - kMargin - ButOk_->height());
  LabInfo_->setGeometry(0, ButOk_->y() - 4 - kInfoHeight, width, kInfoHeight);
  Lab1_->setGeometry(0, LabInfo_->y() - kLab1Height, width, kLab1Height);
  const int listWidth = width - 16;
  // The list keeps 8 pixels each side and ends 16 pixels above the caption label; its height never
  // goes below 0.
  Lbox_->setGeometry((width - listWidth) / 2, kMargin, listWidth, std::max(0, Lab1_->y() - 16));
}

// Position and size are saved only when not maximised, so reopening restores the normal size; the
// maximised state is saved either way.
void TMerrorForm::done(int result) {
  options_.ErrorMaximized = isMaximized() ? 1 : 0;
  errorSizeApplied_ = false;
  if (!isMaximized()) {
    options_.ErrorLeft = x();
    options_.ErrorTop = y();
    options_.ErrorWidth = this->width();
    options_.ErrorHeight = this->height();
  }
  QDialog::done(result);
}

}  // namespace tarnwick::ui
