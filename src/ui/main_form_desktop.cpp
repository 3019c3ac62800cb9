// SPDX-License-Identifier: GPL-3.0-or-later
// What makes the main window at home on a Linux desktop: the usual keys beside the Alt
// accelerators, the program's icon, a status line that tells what a save wrote, and the names a
// second copy of the program hands over.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "common/number_text.h"
#include "output/trim_plan.h"
#include "ui/main_form.h"
#include "ui/main_form_layout.h"
#include "ui/program_icon.h"

namespace tarnwick::ui {
namespace {

constexpr int kSavedStatusMs = 10000;

// `key` first, so the menu shows the key users expect, then whatever else the desktop binds to
// the same command.
QList<QKeySequence> KeysFor(const QKeySequence& key, QKeySequence::StandardKey standard) {
  QList<QKeySequence> keys{key};
  for (const QKeySequence& other : QKeySequence::keyBindings(standard)) {
    if (!keys.contains(other)) keys.push_back(other);
  }
  return keys;
}

}  // namespace

void Tmainform::BuildDesktopParts() {
  setWindowIcon(ProgramIcon());

  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);  // the window has a fixed size
  LabSaved_ = new QLabel(bar);
  LabSaved_->setObjectName(QStringLiteral("LabSaved"));
  LabSaved_->setTextFormat(Qt::PlainText);  // a file name is never markup
  // Never asks for more room than the window has: a long name is shortened instead.
  LabSaved_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(LabSaved_, 1);
  savedTimer_ = new QTimer(this);
  savedTimer_->setObjectName(QStringLiteral("savedTimer"));
  savedTimer_->setSingleShot(true);
  savedTimer_->setInterval(kSavedStatusMs);

  loadmenu_->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence::Open));
  savemenu_->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence::Save));
  reloadmenu_->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence::Refresh));
  CloseMenu_->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence::Close));
  MenuAbout_->setShortcuts(KeysFor(QKeySequence(Qt::Key_F1), QKeySequence::HelpContents));
  QuitAction_ = new QAction(this);
  QuitAction_->setObjectName(QStringLiteral("QuitAction"));
  QuitAction_->setShortcuts(KeysFor(QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence::Quit));
  QuitAction_->setShortcutContext(Qt::ApplicationShortcut);  // from the secondary windows too
  addAction(QuitAction_);
  shortcutActions_ = {loadmenu_, savemenu_, reloadmenu_, CloseMenu_, MenuAbout_, QuitAction_};
}

void Tmainform::ConnectDesktopHandlers() {
  connect(QuitAction_, &QAction::triggered, this, &QWidget::close);
  connect(savedTimer_, &QTimer::timeout, this, &Tmainform::ClearSavedStatus);
  // Every Save starts with an empty status line, so a failed or cancelled one leaves it empty.
  // Connected before the Save command itself, so it runs first.
  connect(savebut_, &QPushButton::clicked, this, &Tmainform::ClearSavedStatus);
  connect(savemenu_, &QAction::triggered, this, &Tmainform::ClearSavedStatus);
}

// Keys do nothing while the window is busy, as the buttons and menus do. The File menu's items are
// out of reach then anyway (the menu is disabled), but F1 and Ctrl+Q are not: their items stay
// enabled, and the About item keeps working with the mouse.
bool Tmainform::IgnoresShortcutWhileBusy(const QObject* watched, const QEvent* event) const {
  if (event->type() != QEvent::Shortcut || !IsBusy()) return false;
  return std::find(shortcutActions_.begin(), shortcutActions_.end(), watched) != shortcutActions_.end();
}

void Tmainform::OpenForwardedNames(const QStringList& names) {
  // A dialog in front keeps drops away from the window; it keeps these names away too.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* front = modal != nullptr ? modal : this;
  if (front == this && isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  front->raise();
  front->activateWindow();
  if (modal == nullptr) DropFiles(names);
}

// "Saved: song (1).mp3 — 2,345 frames, 61.257 s"; a name too long for the line is shortened in
// the middle, and the full path is the line's tooltip.
void Tmainform::ShowSavedStatus(const std::string& target, int64_t framesWritten, uint8_t frequencyIndex,
                                const ExactReport& exact) {
  const QString path = QString::fromStdString(target);
  const QString prefix = QStringLiteral("Saved: ");
  // A sample-exact output plays exactly so many samples in a gapless player: that is its length.
  const QString details =
      exact.written ? QStringLiteral(" \u2014 gapless %1").arg(QString::fromStdString(PlayLengthText(exact)))
                    : QStringLiteral(" \u2014 %1 %2, %3 s")
                          .arg(QString::fromStdString(FormatThousands(framesWritten)),
                               framesWritten == 1 ? QStringLiteral("frame") : QStringLiteral("frames"),
                               QString::fromStdString(FramesToSecondsText(framesWritten, frequencyIndex)));
  const QFontMetrics metrics = LabSaved_->fontMetrics();
  const int room = layout::kTextWidth - metrics.horizontalAdvance(prefix + details);
  const QString name = metrics.elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, std::max(room, 0));
  LabSaved_->setText(prefix + name + details);
  LabSaved_->setToolTip(path);
  savedTimer_->start();
}

void Tmainform::ClearSavedStatus() {
  savedTimer_->stop();
  LabSaved_->clear();
  LabSaved_->setToolTip(QString());
}

}  // namespace tarnwick::ui
