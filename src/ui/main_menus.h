// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menus: File with the five recent files and Quit, Edit with Undo and Redo of
// trim changes, Options (options_menu.h), Play, Info, the popup menus of the two play buttons, and
// the keys of the commands. Everything but the open command, Quit, the option menus and the about
// item starts disabled.
#pragma once

#include <QObject>
#include <array>
#include <string>
#include <vector>

#include "app/app_options.h"

class QAction;
class QMainWindow;
class QMenu;

namespace tarnwick::ui {

class FileDialogs;
class OptionsMenu;

class MainMenus {
 public:
  MainMenus(QMainWindow* window, AppOptions& options, FileDialogs& dialogs);

  // The recent items show the names of `recent`; a long name is shortened so that the File menu
  // is never wider than `width`. With `testExistence` an entry whose file is gone is disabled.
  void ShowRecent(const std::array<std::string, 5>& recent, int width, bool testExistence);
  // The commands that have keys; none of them runs while the window is busy.
  bool IsKeyCommand(const QObject* action) const;

  // The menus and their items, by the names the program uses for them.
  QMenu* filemenu = nullptr;
  QAction* loadmenu = nullptr;
  QAction* reloadmenu = nullptr;
  QAction* savemenu = nullptr;
  QAction* CloseMenu = nullptr;
  QAction* ResultsMenu = nullptr;        // the last batch's results list
  std::array<QAction*, 5> recentItem{};  // N11 ... N51
  QAction* QuitAction = nullptr;         // Ctrl+Q, also from the secondary windows
  QMenu* editmenu = nullptr;
  QAction* UndoMenu = nullptr;  // Ctrl+Z
  QAction* RedoMenu = nullptr;  // Ctrl+Shift+Z, Ctrl+Y
  OptionsMenu* options = nullptr;
  QMenu* menuplaytop = nullptr;
  QAction* playsrcmenu = nullptr;
  QAction* playmenu = nullptr;
  QAction* PlayPreviewMenu = nullptr;
  QAction* PlayCutMenu = nullptr;
  QAction* PlayMulLoadMenu = nullptr;
  QAction* PlayMulSaveMenu = nullptr;
  QMenu* aboutmenu = nullptr;
  QAction* MenuAbout = nullptr;
  QMenu* Popm1 = nullptr;  // the source play button's popup
  QAction* MenuPrev1 = nullptr;
  QAction* MenuQue1 = nullptr;
  QMenu* Popm2 = nullptr;  // the target play button's popup
  QAction* MenuPrev2 = nullptr;
  QAction* MenuQue2 = nullptr;

 private:
  void BuildFileMenu(QMainWindow* window);
  void BuildEditMenu(QMainWindow* window);
  void BuildPlayMenus(QMainWindow* window);
  void SetKeys(QMainWindow* window);

  std::vector<QAction*> keyCommands_;
};

}  // namespace tarnwick::ui
