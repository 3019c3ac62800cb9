// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_menus.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "ui/named_controls.h"
#include "ui/options_menu.h"

namespace tarnwick::ui {
namespace {

// `key` first, so the menu shows the key users expect, then whatever else the desktop binds to
// the same command.
QList<QKeySequence> KeysFor(const QKeySequence& key, QKeySequence::StandardKey standard) {
  QList<QKeySequence> keys{key};
  for (const QKeySequence& other : QKeySequence::keyBindings(standard)) {
    if (!keys.contains(other)) keys.push_back(other);
  }
  return keys;
}

QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The last `depth` folders above the file in `path`, "Album" or "Disc 1/Album".
QString FoldersAbove(const QString& path, int depth) {
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const auto folders = parts.size() - 1;
  const auto from = std::max<qsizetype>(0, folders - depth);
  return parts.mid(from, folders - from).join(QLatin1Char('/'));
}

// What tells `recent[entry]` apart from other entries of the same file name: as few of its folders
// as differ from theirs, or nothing when no other entry has its name.
QString TellingFolders(const std::array<std::string, 5>& recent, size_t entry) {
  const QString path = QString::fromStdString(recent[entry]);
  std::vector<QString> twins;
  for (size_t k = 0; k < recent.size(); ++k) {
    const QString other = QString::fromStdString(recent[k]);
    if (k != entry && !other.isEmpty() && other != path &&
        FileNameOf(other).compare(FileNameOf(path), Qt::CaseInsensitive) == 0) {
      twins.push_back(other);
    }
  }
  if (twins.empty()) return {};
  const auto deepest = path.count(QLatin1Char('/'));
  for (int depth = 1; depth < deepest; ++depth) {
    const QString mine = FoldersAbove(path, depth);
    const bool differs = std::all_of(twins.begin(), twins.end(), [&](const QString& twin) {
      return FoldersAbove(twin, depth).compare(mine, Qt::CaseInsensitive) != 0;
    });
    if (differs) return mine;
  }
  return FoldersAbove(path, static_cast<int>(deepest));
}

// " &1. name" with a final ".mp3" left out when the name is longer than that, and " — folder" after
// it when another entry has the same name; a name wider than the room is shortened in the middle.
QString RecentCaption(size_t entry, const std::array<std::string, 5>& recent, const QFontMetrics& metrics,
                      int nameWidth) {
  QString name = FileNameOf(QString::fromStdString(recent[entry]));
  if (name.size() > 4 && name.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive)) name.chop(4);
  const QString folders = TellingFolders(recent, entry);
  QString after = folders.isEmpty() ? QString() : QStringLiteral(" \u2014 ") + folders;
  // The folders take at most half the room; shortened, they keep their end.
  if (metrics.horizontalAdvance(after) > nameWidth / 2) after = metrics.elidedText(after, Qt::ElideLeft, nameWidth / 2);
  name = metrics.elidedText(name, Qt::ElideMiddle, nameWidth - metrics.horizontalAdvance(after)) + after;
  name.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return QStringLiteral(" &%1. ").arg(entry + 1) + name;
}

}  // namespace

MainMenus::MainMenus(QMainWindow* window, AppOptions& options, FileDialogs& dialogs) {
  BuildFileMenu(window);
  BuildEditMenu(window);
  this->options = new OptionsMenu(window->menuBar(), savemenu, options, dialogs, window);
  BuildPlayMenus(window);
  SetKeys(window);
  for (QAction* action :
       {reloadmenu, savemenu, CloseMenu, ResultsMenu, UndoMenu, RedoMenu, playsrcmenu, playmenu, PlayPreviewMenu,
        PlayCutMenu, PlayMulLoadMenu, PlayMulSaveMenu, MenuPrev1, MenuPrev2, MenuQue1, MenuQue2}) {
    action->setEnabled(false);
  }
  for (QAction* item : recentItem) item->setEnabled(false);
}

void MainMenus::BuildFileMenu(QMainWindow* window) {
  filemenu = Named(window->menuBar()->addMenu(QStringLiteral(" &File ")), "filemenu");
  filemenu->setToolTipsVisible(true);  // the recent items' full paths
  loadmenu = NamedAction(filemenu, "loadmenu", QStringLiteral("&Open"));
  reloadmenu = NamedAction(filemenu, "reloadmenu", QStringLiteral("&Reopen"));
  savemenu = NamedAction(filemenu, "savemenu", QStringLiteral("&Save"));
  CloseMenu = NamedAction(filemenu, "CloseMenu", QStringLiteral("&Close (not required)"));
  ResultsMenu = NamedAction(filemenu, "ResultsMenu", QStringLiteral("Batch res&ults..."));
  filemenu->addSeparator();
  const std::array<const char*, 5> recentNames = {"N11", "N21", "N31", "N41", "N51"};
  for (size_t k = 0; k < recentItem.size(); ++k) {
    recentItem[k] = NamedAction(filemenu, recentNames[k], QStringLiteral("%1.").arg(k + 1));
  }
  filemenu->addSeparator();
  QuitAction = NamedAction(filemenu, "QuitAction", QStringLiteral("&Quit"));
}

// Undo and Redo take back and put again the user's changes of the trims (trim_history.h).
void MainMenus::BuildEditMenu(QMainWindow* window) {
  editmenu = Named(window->menuBar()->addMenu(QStringLiteral(" &Edit ")), "editmenu");
  UndoMenu = NamedAction(editmenu, "UndoMenu", QStringLiteral("&Undo trim change"));
  RedoMenu = NamedAction(editmenu, "RedoMenu", QStringLiteral("&Redo trim change"));
}

void MainMenus::BuildPlayMenus(QMainWindow* window) {
  menuplaytop = Named(window->menuBar()->addMenu(QStringLiteral(" Pla&y ")), "menuplaytop");
  playsrcmenu = NamedAction(menuplaytop, "playsrcmenu", QStringLiteral("Play &source (loaded file)"));
  playmenu = NamedAction(menuplaytop, "playmenu", QStringLiteral("Play &target (saved file)"));
  PlayPreviewMenu = NamedAction(menuplaytop, "PlayPreviewMenu", QStringLiteral("Play pre&view"));
  PlayCutMenu = NamedAction(menuplaytop, "PlayCutMenu", QStringLiteral("Play the &cut"));
  PlayCutMenu->setToolTip(QStringLiteral("hear 3 s before and after each cut of the current trim"));
  PlayMulLoadMenu = NamedAction(menuplaytop, "PlayMulLoadMenu", QStringLiteral("Play &multiple loaded files"));
  PlayMulSaveMenu = NamedAction(menuplaytop, "PlayMulSaveMenu", QStringLiteral("Play multiple s&aved files"));

  aboutmenu = Named(window->menuBar()->addMenu(QStringLiteral(" I&nfo ")), "aboutmenu");
  MenuAbout = NamedAction(aboutmenu, "MenuAbout", QStringLiteral("About"));

  Popm1 = Named(new QMenu(window), "Popm1");
  MenuPrev1 = NamedAction(Popm1, "MenuPrev1", QStringLiteral("Play pre&view"));
  MenuQue1 = NamedAction(Popm1, "MenuQue1", QStringLiteral("Play &multiple loaded files"));
  Popm2 = Named(new QMenu(window), "Popm2");
  MenuPrev2 = NamedAction(Popm2, "MenuPrev2", QStringLiteral("Play pre&view"));
  MenuQue2 = NamedAction(Popm2, "MenuQue2", QStringLiteral("Play &multiple saved files"));
}

// The usual keys of the desktop beside the Alt accelerators.
void MainMenus::SetKeys(QMainWindow* window) {
  loadmenu->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence::Open));
  savemenu->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence::Save));
  reloadmenu->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence::Refresh));
  CloseMenu->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence::Close));
  MenuAbout->setShortcuts(KeysFor(QKeySequence(Qt::Key_F1), QKeySequence::HelpContents));
  UndoMenu->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence::Undo));
  QList<QKeySequence> redoKeys = KeysFor(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo);
  if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y))) redoKeys.push_back(QKeySequence(Qt::CTRL | Qt::Key_Y));
  RedoMenu->setShortcuts(redoKeys);
  QuitAction->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence::Quit));
  QuitAction->setShortcutContext(Qt::ApplicationShortcut);  // from the secondary windows too
  window->addAction(QuitAction);                            // its key works while the File menu is disabled
  keyCommands_ = {loadmenu, savemenu, reloadmenu, CloseMenu, MenuAbout, QuitAction, UndoMenu, RedoMenu};
}

bool MainMenus::IsKeyCommand(const QObject* action) const {
  return std::find(keyCommands_.begin(), keyCommands_.end(), action) != keyCommands_.end();
}

// The File menu's margins and key column depend on the style: measure, then take off what is over.
void MainMenus::ShowRecent(const std::array<std::string, 5>& recent, int width, bool testExistence) {
  const QFontMetrics metrics(filemenu->font());
  int nameWidth = width;
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t k = 0; k < recentItem.size(); ++k) {
      const std::string& entry = recent[k];
      recentItem[k]->setText(entry.empty() ? QStringLiteral("%1.").arg(k + 1)
                                           : RecentCaption(k, recent, metrics, nameWidth));
    }
    const int excess = filemenu->sizeHint().width() - width;
    if (excess <= 0) break;
    nameWidth = std::max(nameWidth - excess, 0);
  }
  for (size_t k = 0; k < recentItem.size(); ++k) {
    const std::string& entry = recent[k];
    recentItem[k]->setStatusTip(QString::fromStdString(entry));
    recentItem[k]->setToolTip(QString::fromStdString(entry));  // empty: the caption, as for any item
    bool enabled = !entry.empty();
    if (enabled && testExistence) enabled = QFileInfo::exists(QString::fromStdString(entry));
    recentItem[k]->setEnabled(enabled);
  }
}

}  // namespace tarnwick::ui
