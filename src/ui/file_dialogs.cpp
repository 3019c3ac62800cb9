// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_dialogs.h"

#include <QFileDialog>

namespace tarnwick::ui {
namespace {

// Implements the interface with real QFileDialog windows. SaveFile is not overridden, so the base
// class's dialog-based SaveFile below is used.
class QtFileDialogs : public FileDialogs {
 public:
  // The dialog runs modally through exec(). ExistingFiles lets the user pick several files, each
  // of which must already exist. Cancelling gives an empty list.
  QStringList OpenFiles(QWidget* parent, const OpenDialogRequest& request) override {
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // An empty label leaves the dialog's own text on the accept button.
    if (!request.acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
  }

  QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder) override {
    // ShowDirsOnly hides plain files. DontResolveSymlinks returns a linked folder's own path
    // rather than its target.
    return QFileDialog::getExistingDirectory(parent, title, folder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
  }
};

}  // namespace

QString FileDialogs::SaveFile(QWidget* parent, const OpenDialogRequest& request, const QString& suggestedName) {
  QFileDialog dialog(parent, request.title, request.folder);
  // AnyFile accepts a name that does not exist yet, as a save target needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(request.filters);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
  // Pre-fills the name field with the proposed file name.
  dialog.selectFile(suggestedName);
  // The emptiness check keeps front() from being called on an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

std::unique_ptr<FileDialogs> MakeQtFileDialogs() { return std::make_unique<QtFileDialogs>(); }

}  // namespace tarnwick::ui
