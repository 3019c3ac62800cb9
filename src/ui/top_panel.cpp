// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/top_panel.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <array>

#include "ui/click_label.h"
#include "ui/main_form_layout.h"
#include "ui/named_controls.h"

namespace tarnwick::ui {
namespace {

struct Button {
  const char* name;
  const char* caption;
  const char* hint;
};
// Listed in column order: MakeButton puts entry n at n button widths from the left, so reordering
// the list moves the buttons on screen.
constexpr std::array<Button, 5> kButtons = {{
    {"openbut", "&Load", "open a file or files"},
    {"reloadbut", "&Reload", "reopen the last opened file[s] (cancel changes)"},
    {"savebut", "&Save", "save changes to a file or files"},
    {"playsrcbut", "&Play source", "play the last opened source file(s)"},
    {"playbut", "Play &target", "play the last saved target file(s)"},
}};

QPushButton* MakeButton(QWidget* client, size_t column) {
  const Button& button = kButtons[column];
  QPushButton* made = Named(new QPushButton(QString::fromLatin1(button.caption), client), button.name);
  made->setGeometry(static_cast<int>(column) * layout::kButtonWidth, 0, layout::kButtonWidth, layout::kButtonHeight);
  // Tab focus only, so clicking a button leaves the keyboard focus where it was.
  made->setFocusPolicy(Qt::TabFocus);
  SetHint(made, QString::fromLatin1(button.hint), hint::kDefault);
  return made;
}

}  // namespace

TopPanel::TopPanel(QWidget* client)
    : openbut(MakeButton(client, 0)),
      reloadbut(MakeButton(client, 1)),
      savebut(MakeButton(client, 2)),
      playsrcbut(MakeButton(client, 3)),
      playbut(MakeButton(client, 4)),
      LabFilename(Named(new ClickLabel(client), "LabFilename")),
      pbar(Named(new QProgressBar(client), "pbar")),
      LabInfo(Named(new ClickLabel(QStringLiteral("no file loaded"), client), "LabInfo")) {
  // A right-click on either play button emits customContextMenuRequested instead of showing Qt's
  // default menu.
  playsrcbut->setContextMenuPolicy(Qt::CustomContextMenu);
  playbut->setContextMenuPolicy(Qt::CustomContextMenu);
  // Only Load starts enabled.
  for (QPushButton* button : {reloadbut, savebut, playsrcbut, playbut}) button->setEnabled(false);

  LabFilename->setGeometry(layout::kTextLeft, layout::kFilenameTop, layout::kTextWidth, layout::kLabelHeight);
  LabFilename->setToolTipDuration(hint::kFilename);
  // The bar takes the file name's rectangle; ShowProgress and HideProgress show one of the two at
  // a time.
  pbar->setGeometry(LabFilename->geometry());
  pbar->setRange(0, 100);
  pbar->setTextVisible(false);
  pbar->hide();
  LabInfo->setGeometry(layout::kTextLeft, layout::kInfoTop, layout::kTextWidth, layout::kLabelHeight);
  LabInfo->setToolTipDuration(hint::kInfo);
}

std::vector<QWidget*> TopPanel::Buttons() const { return {openbut, reloadbut, savebut, playsrcbut, playbut}; }

void TopPanel::ShowFileName(const std::string& path) {
  QString text = QString::fromStdString(path);
  QString hint = QStringLiteral("source filename");
  const QFontMetrics metrics(LabFilename->font());
  // When the path is too wide, "..." goes in front and characters after it are dropped one at a
  // time, e.g. ".../music/a.mp3" then "...music/a.mp3". This stops once the text fits or only
  // "..." and two characters are left.
  if (metrics.horizontalAdvance(text) > LabFilename->width()) {
    text = QStringLiteral("...") + text;
    hint = QStringLiteral("source filename (double-click to see it full)");
    do {
      text.remove(3, 1);
    } while (text.size() >= 6 && metrics.horizontalAdvance(text) > LabFilename->width());
  }
  LabFilename->setText(text);
  LabFilename->setToolTip(hint);
  LabFilename->show();
}

void TopPanel::ShowProgress() {
  LabFilename->hide();
  pbar->show();
  // Raised above the label and painted at once, so the bar shows before control returns to the
  // event loop.
  pbar->raise();
  pbar->repaint();
}

void TopPanel::HideProgress() {
  pbar->hide();
  // Back under the label and reset to 0, so the next ShowProgress starts empty.
  pbar->stackUnder(LabFilename);
  LabFilename->show();
  pbar->setValue(0);
}

}  // namespace tarnwick::ui
