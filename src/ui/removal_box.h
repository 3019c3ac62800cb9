// SPDX-License-Identifier: GPL-3.0-or-later
// The "  Remove the following non-audio data:  " group box (BoxRemove): a check box for each
// block around the audio, and a "view" button for each block that has a viewer.
#pragma once

#include <QGroupBox>
#include <array>

#include "engine/source_layout.h"
#include "output/trim_writer.h"
#include "session/trim_session.h"

class QCheckBox;
class QPushButton;

namespace tarnwick::ui {

// The blocks a view button shows.
enum class ViewedBlock { Id3v2, Id3v1, Lyrics3, UnknownHeader, UnknownFooter };

class RemovalBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit RemovalBox(QWidget* parent);

  // One analysed file: the boxes and view buttons of the blocks found; the option `autoRemove`
  // checks RIFF and unknown data, except unknown data that is exactly known tags (the user's
  // metadata).
  void ShowFound(const SourceLayout& found, bool autoRemove);
  // Several files loaded: every box can be chosen, no block can be viewed, and RIFF and unknown
  // data are checked as the option says until the user clicks them.
  void ShowForBatch(bool autoRemove);
  // Every box unchecked and enabled.
  void ClearChecks();
  void EnableChecks(bool enabled);
  void DisableViews();

  // A box counts only when its block was found (the box is then enabled) and it is checked.
  RemovalChoice Checked() const;
  // Which unknown-data boxes only follow the option: the user has not clicked them since the
  // files were loaded.
  RemovalByDefault ByDefault() const { return {!unknownChosen_[0], !unknownChosen_[1]}; }

 signals:
  void viewRequested(tarnwick::ui::ViewedBlock block);

 private:
  std::array<QCheckBox*, 6> Checks() const;

  QCheckBox* headtagcheck_ = nullptr;
  QCheckBox* Foottagcheck_ = nullptr;
  QCheckBox* Lyric3Check_ = nullptr;
  QCheckBox* UheadCheck_ = nullptr;
  QCheckBox* UfootCheck_ = nullptr;
  QCheckBox* RiffCheck_ = nullptr;
  std::array<QPushButton*, 5> viewButton_{};  // in ViewedBlock order
  std::array<bool, 2> unknownChosen_{};       // header, footer
};

}  // namespace tarnwick::ui
