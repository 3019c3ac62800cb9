// SPDX-License-Identifier: GPL-3.0-or-later
// The top of the main window: the five command buttons, the file name (with the progress bar in
// its place while the program works) and the information line about the loaded file.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QProgressBar;
class QPushButton;
class QWidget;

namespace tarnwick::ui {

class ClickLabel;

class TopPanel {
 public:
  // The controls go onto `client`; all buttons but the open button start disabled.
  explicit TopPanel(QWidget* client);

  // The full path when it fits the label; else "..." and as much of the end as fits.
  void ShowFileName(const std::string& path);
  // The progress bar takes the file name's place, and gives it back.
  void ShowProgress();
  void HideProgress();
  std::vector<QWidget*> Buttons() const;

  // The controls, by the names the program uses for them.
  QPushButton* openbut;
  QPushButton* reloadbut;
  QPushButton* savebut;
  QPushButton* playsrcbut;
  QPushButton* playbut;
  ClickLabel* LabFilename;
  QProgressBar* pbar;
  ClickLabel* LabInfo;
};

}  // namespace tarnwick::ui
