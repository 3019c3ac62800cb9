// SPDX-License-Identifier: GPL-3.0-or-later
// The batch "save as" prompt: where the trimmed files of a batch go and what happens to files that
// would not change. Its answer is AppOptions.BatchSaveMode and AppOptions.NoChangeMode.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "common/user_port.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tarnwick::ui {

class ClickLabel;
class FileDialogs;

// What the prompt needs from the main window; all optional, so the prompt can stand alone.
struct MultiSaveServices {
  UserPort* port = nullptr;             // null: message boxes through Qt
  FileDialogs* dialogs = nullptr;       // null: Qt's folder dialog
  std::function<void()> writeSettings;  // after a new batch folder was chosen
};

class TMultiSaveForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMultiSaveForm(AppOptions& options, QWidget* parent = nullptr);
  ~TMultiSaveForm() override;

  void SetServices(MultiSaveServices services);

  // The batch sets this before showing the prompt; the next showing prepares the controls.
  void RequestSetup() { promptNeedsSetup_ = true; }
  // Shows the prompt and marks it open; the batch waits until PromptOpen() turns false.
  void OpenPrompt();
  bool PromptOpen() const { return promptOpen_; }
  bool PromptConfirmed() const { return promptConfirmed_; }

  // "8A" + the longest choice wide, the buttons' row and half of it high.
  QSize ExpectedClientSize() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormActivate();
  void OkEnable();
  void Rb1Click(int number);
  void ButDirClick();
  void ButOkClick();
  void ButCancelClick();
  void ShowFolderLabel(ClickLabel* label, const std::string& folder, const QString& placeholder, QRadioButton* button,
                       int number);
  void ShowLabelText(ClickLabel* label, const std::string& caption);
  int Ask(const std::string& text, uint16_t style, const std::string& caption);
  void LayOut();

  AppOptions& options_;
  MultiSaveServices services_;
  RunFlags ownFlags_;
  std::unique_ptr<UserPort> ownPort_;
  bool promptConfirmed_ = false;
  bool promptOpen_ = false;
  bool promptNeedsSetup_ = false;
  bool promptSwitching_ = false;

  std::array<QRadioButton*, 7> rb_{};  // Rb1 .. Rb6 at their numbers; [0] unused
  QPushButton* ButDir_ = nullptr;
  ClickLabel* LabDirNew_ = nullptr;
  ClickLabel* LabDirOld_ = nullptr;
  ClickLabel* LabSameDir_ = nullptr;
  QGroupBox* rg1_ = nullptr;
  std::array<QRadioButton*, 3> rg1Item_{};
  QButtonGroup* rg1Group_ = nullptr;
  QPushButton* ButOk_ = nullptr;
  QPushButton* ButCancel_ = nullptr;
};

}  // namespace tarnwick::ui
