// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/removal_box.h"

#include <QCheckBox>
#include <QPushButton>

#include "ui/main_form_layout.h"
#include "ui/named_controls.h"

namespace tarnwick::ui {

// Builds six check boxes in two columns of three, and a view button beside each of the five rows
// that has a viewer. The row table holds the address of each check box member, so one loop fills
// all six.
RemovalBox::RemovalBox(QWidget* parent)
    : QGroupBox(QStringLiteral("  Remove the following non-audio data:  "), parent) {
  setObjectName(QStringLiteral("BoxRemove"));
  setGeometry(layout::kBoxMargin, layout::kRemoveBoxTop, layout::kWideBoxWidth, layout::kRemoveBoxHeight);
  setAutoFillBackground(true);
  struct Row {
    QCheckBox** check;
    const char* name;
    const char* caption;
    const char* viewName;
    const char* viewHint;
  };
  // Three rows in each column; the RIFF header has nothing to view.
  const std::array<Row, 6> rows = {{
      {&headtagcheck_, "headtagcheck", "Header (ID3v&2) tag", "ButVht", "view header tag contents"},
      {&Foottagcheck_, "Foottagcheck", "Footer (ID3v&1) tag", "ButVft", "view footer tag contents"},
      {&Lyric3Check_, "Lyric3Check", "Lyrics&3 tag", "ButVly", "view lyrics3 contents"},
      {&UheadCheck_, "UheadCheck", "Unknown &header data", "ButVuh", "view unknown header contents"},
      {&UfootCheck_, "UfootCheck", "&Unknown footer data", "ButVuf", "view unknown footer contents"},
      {&RiffCheck_, "RiffCheck", "RIFF header", nullptr, nullptr},
  }};
  // Each column takes half the box width; the left column starts 10 px in, the right one 6 px past
  // the middle.
  const int column = layout::kWideBoxWidth / 2;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int left = i < 3 ? 10 : column + 6;
    // i % 3 restarts the row count in the right column. Example: row 3 (UheadCheck_) sits at
    // kFirstRow, level with row 0.
    const int top = layout::kFirstRow + static_cast<int>(i % 3) * layout::kMethodPitch;
    QCheckBox* check = Named(new QCheckBox(QString::fromLatin1(rows[i].caption), this), rows[i].name);
    check->setGeometry(left, top, column - 64, layout::kRowHeight);
    SetHint(check, QStringLiteral("check to remove it"), hint::kRemoval);
    *rows[i].check = check;
    // Only the RIFF row has no viewer, so it gets no view button.
    if (rows[i].viewName == nullptr) continue;
    QPushButton* view = Named(new QPushButton(QStringLiteral("view"), this), rows[i].viewName);
    view->setGeometry(left + column - 62, top, 44, layout::kRowHeight);
    view->setFocusPolicy(Qt::TabFocus);
    // Stays disabled until ShowFound reports the block as found.
    view->setEnabled(false);
    SetHint(view, QString::fromLatin1(rows[i].viewHint), hint::kDefault);
    // Index i lines up with ViewedBlock only because the five viewable rows come first in the
    // table, in ViewedBlock order, with RIFF last. Reordering the table would break both
    // viewButton_ and the cast below.
    viewButton_[i] = view;
    const auto block = static_cast<ViewedBlock>(i);
    connect(view, &QPushButton::clicked, this, [this, block] { emit viewRequested(block); });
  }
  // `clicked` fires on user clicks and not on setChecked, so these flags record only the user's
  // own choice. ShowForBatch clears them.
  connect(UheadCheck_, &QCheckBox::clicked, this, [this] { unknownChosen_[0] = true; });
  connect(UfootCheck_, &QCheckBox::clicked, this, [this] { unknownChosen_[1] = true; });
}

// The order here differs from the declaration order; callers only iterate over the result.
std::array<QCheckBox*, 6> RemovalBox::Checks() const {
  return {RiffCheck_, headtagcheck_, Foottagcheck_, Lyric3Check_, UheadCheck_, UfootCheck_};
}

void RemovalBox::ShowFound(const SourceLayout& found, bool autoRemove) {
  struct Row {
    QCheckBox* box;
    bool found;
    bool preChecked;
  };
  // Unknown data that is exactly known tags is the user's metadata: never checked by the option.
  const std::array<Row, 6> rows = {
      {{RiffCheck_, found.Found(SourceBlock::Riff), autoRemove},
       {headtagcheck_, found.Found(SourceBlock::Id3v2), false},
       {Foottagcheck_, found.Found(SourceBlock::Id3v1), false},
       {UheadCheck_, found.Found(SourceBlock::UnknownHeader), autoRemove && found.UnknownHeaderTags == 0},
       {UfootCheck_, found.Found(SourceBlock::UnknownFooter), autoRemove && found.UnknownFooterTags == 0},
       {Lyric3Check_, found.Found(SourceBlock::Lyrics3), false}}};
  for (const Row& row : rows) {
    // A box is checked only when its block was found and the option pre-checks it, so ID3v2, ID3v1
    // and Lyrics3 always start unchecked. Example: with autoRemove set and an unknown header made
    // of 2 known tags, UheadCheck_ is enabled but left unchecked.
    row.box->setChecked(row.preChecked && row.found);
    row.box->setEnabled(row.found);
  }
  // The order must match viewButton_, which follows ViewedBlock.
  const std::array<bool, 5> viewable = {found.Found(SourceBlock::Id3v2), found.Found(SourceBlock::Id3v1),
                                        found.Found(SourceBlock::Lyrics3), found.Found(SourceBlock::UnknownHeader),
                                        found.Found(SourceBlock::UnknownFooter)};
  for (size_t i = 0; i < viewButton_.size(); ++i) viewButton_[i]->setEnabled(viewable[i]);
}

// Leaves the ID3 and Lyrics3 boxes checked or unchecked as they were; only RIFF and the
// unknown-data boxes follow the option.
void RemovalBox::ShowForBatch(bool autoRemove) {
  EnableChecks(true);
  DisableViews();
  RiffCheck_->setChecked(autoRemove);
  UheadCheck_->setChecked(autoRemove);
  UfootCheck_->setChecked(autoRemove);
  // With the flags cleared, ByDefault reports both unknown boxes as following the option until the
  // user clicks one.
  unknownChosen_ = {};
}

void RemovalBox::ClearChecks() {
  for (QCheckBox* box : Checks()) {
    box->setChecked(false);
    box->setEnabled(true);
  }
}

void RemovalBox::EnableChecks(bool enabled) {
  for (QCheckBox* box : Checks()) box->setEnabled(enabled);
}

void RemovalBox::DisableViews() {
  for (QPushButton* view : viewButton_) view->setEnabled(false);
}

RemovalChoice RemovalBox::Checked() const {
  // A disabled box never counts, even when it is checked. For example, after EnableChecks(false)
  // every entry is false.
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

}  // namespace tarnwick::ui
