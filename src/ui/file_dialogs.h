// SPDX-License-Identifier: GPL-3.0-or-later
// The file and folder dialogs of the main window behind a small interface, so that tests can
// answer them from a script instead of a person.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace tarnwick::ui {

struct OpenDialogRequest {
  QString title;
  QString folder;         // initial folder
  QStringList filters;    // "mp3 files (*.mp3)", ...
  QString defaultSuffix;  // without the dot
  QString acceptLabel;    // text of the OK button
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen existing files in the dialog's order; empty when cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const OpenDialogRequest& request) = 0;
  // The chosen existing folder; empty when cancelled.
  virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
  // The chosen target of a save (asks before replacing an existing file); empty when cancelled.
  // `request.folder` is the starting folder, `suggestedName` the proposed file name.
  virtual QString SaveFile(QWidget* parent, const OpenDialogRequest& request, const QString& suggestedName);
};

std::unique_ptr<FileDialogs> MakeQtFileDialogs();

}  // namespace tarnwick::ui
