// SPDX-License-Identifier: GPL-3.0-or-later
// Building the main window from its parts, in the order that gives the keyboard focus its path
// through the controls, and wiring the parts' reports to the window's handlers.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include "ui/click_label.h"
#include "ui/main_form.h"
#include "ui/options_menu.h"
#include "ui/program_icon.h"
#include "ui/qt_user_port.h"
#include "ui/removal_box.h"
#include "ui/saved_status.h"
#include "ui/side_box.h"
#include "ui/trim_controls.h"

namespace tarnwick::ui {
namespace {

constexpr int kCloseTimerMs = 250;
constexpr int kWaitingNamesPollMs = 200;

}  // namespace

Tmainform::Tmainform(MainFormSetup setup, QWidget* parent) : QMainWindow(parent), arguments_(setup.arguments) {
  setObjectName(QStringLiteral("mainform"));
  setWindowTitle(QStringLiteral(" Tarnwick"));
  port_ = setup.makePort ? setup.makePort(flags_, this) : std::make_unique<QtUserPort>(flags_, this);
  dialogs_ = setup.dialogs ? std::move(setup.dialogs) : MakeQtFileDialogs();

  // The controls scroll only on a screen too low for them and the least picture.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("clientScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);  // neither a Tab stop nor taking a click meant for a control
  auto* client = new QWidget(scroll);
  client->setObjectName(QStringLiteral("client"));
  scroll->setWidget(client);
  setCentralWidget(scroll);
  client_ = client;
  menus_ = std::make_unique<MainMenus>(this, options_, *dialogs_);
  top_ = std::make_unique<TopPanel>(client);
  trim_ = new TrimControls(client, session_, options_, files_, *port_);
  removalBox_ = new RemovalBox(client);
  setWindowIcon(ProgramIcon());
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->setSizeGripEnabled(false);  // the window has a fixed size
  savedStatus_ = new SavedStatus(statusBar());
  BuildPicture(client);

  closetimer_ = new QTimer(this);
  closetimer_->setObjectName(QStringLiteral("closetimer"));
  closetimer_->setInterval(kCloseTimerMs);
  waitingTimer_ = new QTimer(this);
  waitingTimer_->setObjectName(QStringLiteral("waitingTimer"));
  waitingTimer_->setInterval(kWaitingNamesPollMs);

  ConnectHandlers();
  FixClientSize();
  FormCreate();
}

void Tmainform::ConnectHandlers() {
  MainMenus& m = *menus_;
  connect(top_->openbut, &QPushButton::clicked, this, &Tmainform::LoadmenuClick);
  connect(m.loadmenu, &QAction::triggered, this, &Tmainform::LoadmenuClick);
  connect(top_->reloadbut, &QPushButton::clicked, this, &Tmainform::reloadbutClick);
  connect(m.reloadmenu, &QAction::triggered, this, &Tmainform::reloadbutClick);
  connect(m.CloseMenu, &QAction::triggered, this, [this] {
    if (!IsBusy()) CloseWork();
  });
  connect(m.ResultsMenu, &QAction::triggered, this, [this] {
    if (!IsBusy()) ShowBatchResults();
  });
  connect(m.filemenu, &QMenu::aboutToShow, this, [this] { menus_->ShowRecent(options_.RecentFiles, width(), true); });
  for (size_t k = 0; k < m.recentItem.size(); ++k) {
    connect(m.recentItem[k], &QAction::triggered, this, [this, k] { RecentClick(static_cast<int>(k)); });
  }
  connect(top_->playsrcbut, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menus_->Popm1->popup(top_->playsrcbut->mapToGlobal(at)); });
  connect(top_->playbut, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menus_->Popm2->popup(top_->playbut->mapToGlobal(at)); });
  connect(closetimer_, &QTimer::timeout, this, &Tmainform::closetimerTimer);
  connect(waitingTimer_, &QTimer::timeout, this, &Tmainform::LoadWaitingNames);

  connect(trim_, &TrimControls::changed, this, &Tmainform::RefreshPicture);
  connect(m.UndoMenu, &QAction::triggered, this, [this] {
    if (!IsBusy()) trim_->Undo();
  });
  connect(m.RedoMenu, &QAction::triggered, this, [this] {
    if (!IsBusy()) trim_->Redo();
  });
  connect(trim_, &TrimControls::historyChanged, this, [this] {
    menus_->UndoMenu->setEnabled(trim_->CanUndo());
    menus_->RedoMenu->setEnabled(trim_->CanRedo());
  });
  for (const Side side : kSides) connect(&trim_->Box(side), &SideBox::helpClicked, this, &Tmainform::HelpClick);
  connect(m.options, &OptionsMenu::pictureToggled, this, &Tmainform::ShowPicture);
  connect(m.options, &OptionsMenu::exactOutputToggled, trim_, &TrimControls::UseExactOutput);
  connect(m.options, &OptionsMenu::levelThresholdChanged, this, [this] {
    if (!IsBusy()) trim_->UseLevelThreshold();
  });

  connect(m.QuitAction, &QAction::triggered, this, &QWidget::close);
  // Every Save starts with an empty status line, so a failed or cancelled one leaves it empty.
  // Connected before the Save command itself, so it runs first.
  connect(top_->savebut, &QPushButton::clicked, savedStatus_, &SavedStatus::Clear);
  connect(m.savemenu, &QAction::triggered, savedStatus_, &SavedStatus::Clear);
  ConnectOutputHandlers();
  connect(top_->LabInfo, &ClickLabel::doubleClicked, this, &Tmainform::LabInfoDoubleClick);
  connect(top_->LabFilename, &ClickLabel::doubleClicked, this, &Tmainform::LabFilenameDoubleClick);
}

}  // namespace tarnwick::ui
