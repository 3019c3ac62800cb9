// SPDX-License-Identifier: GPL-3.0-or-later
// The Options menu over AppOptions: what to do on a processing error, how a save names its
// target, how several files are handed to the player, whether the leave-silence frames are
// remembered, the automatic removal boxes, subfolders of dropped folders, sample-exact output and
// the gain picture. Each item keeps its own bits of the options; the other bits stay as read.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>

#include "app/app_options.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tarnwick::ui {

class FileDialogs;

class OptionsMenu : public QObject {
  Q_OBJECT

 public:
  // Adds the menu to `bar`; the File menu's `saveItem` says "Save as" while a save asks for its
  // target. The folder dialog of a save-as choice opens over `window`.
  OptionsMenu(QMenuBar* bar, QAction* saveItem, AppOptions& options, FileDialogs& dialogs, QWidget* window);

  // The check marks from the options, with values this program does not know cleared.
  void ShowOptions();
  QMenu* Menu() const { return menu_; }
  QAction* PictureItem() const { return MenuPicture_; }

 signals:
  // The gain picture item was clicked; its bit already follows it.
  void pictureToggled(bool shown);
  // The exact output item was clicked; its bit already follows it.
  void exactOutputToggled(bool exact);
  // The level method's threshold was chosen anew (AppOptions.LevelThresholdDb holds it).
  void levelThresholdChanged();

 private:
  void BuildItems();
  void ConnectItems();
  void SaveNameChosen(int mode, bool askFolder);
  void ErrorChoiceClick(int choice);
  void RememberLeaveClick(int value);
  void MultiCallClick(bool useM3u);
  void ToggleOptionBit(QAction* item, uint8_t bit);
  void ToggleLeaveMethodBit(QAction* item, uint8_t bit);
  void ChooseLevelThreshold();
  void ShowLevelThreshold();

  AppOptions& options_;
  FileDialogs& dialogs_;
  QWidget* window_;
  QAction* saveItem_;
  QMenu* menu_ = nullptr;                   // "optmenu"
  std::array<QAction*, 3> errorItem_{};     // MenuFail, MenuPrompt, MenuTry
  std::array<QAction*, 4> saveNameItem_{};  // SaveName1 .. SaveName4, indexed by the stored mode 0..3
  QAction* MenuDefCall_ = nullptr;
  QAction* MenuM3u_ = nullptr;
  std::array<QAction*, 3> rememberItem_{};  // MenuRemNever, MenuRemSession, MenuRemAlways
  QAction* MenuAutoRem_ = nullptr;
  QAction* MenuAutoIncSub_ = nullptr;
  QAction* MenuExact_ = nullptr;    // sample-exact output, bit 2 of AppOptions.LeaveMethod
  QAction* MenuPicture_ = nullptr;  // the gain picture, bit 3 of AppOptions.LeaveMethod
  QAction* MenuLevel_ = nullptr;    // the level method's threshold, AppOptions.LevelThresholdDb
};

}  // namespace tarnwick::ui
