// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life: creation, activation, the deferred start-up messages, Esc, drops, close.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/data_dir.h"
#include "app/settings_file.h"
#include "app/startup_message.h"
#include "common/place_form.h"
#include "ui/main_form.h"
#include "ui/main_form_layout.h"
#include "ui/qt_user_port.h"

namespace tarnwick::ui {
namespace {

constexpr int kCloseTimerMs = 250;
constexpr int kButtonTimerMs = 220;

ScreenSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return {screen->size().width(), screen->size().height()};
}

}  // namespace

Tmainform::Tmainform(MainFormSetup setup, QWidget* parent) : QMainWindow(parent), arguments_(setup.arguments) {
  setObjectName(QStringLiteral("mainform"));
  setWindowTitle(QStringLiteral(" Tarnwick"));
  port_ = setup.makePort ? setup.makePort(flags_, this) : std::make_unique<QtUserPort>(flags_, this);
  dialogs_ = setup.dialogs ? std::move(setup.dialogs) : MakeQtFileDialogs();

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);
  BuildMenus();
  BuildTopRow(client);
  BuildSideBox(client, Side::Begin);
  BuildSideBox(client, Side::End);
  BuildSilenceBox(client);
  BuildRemoveBox(client);
  BuildDesktopParts();
  BuildPicture(client);

  closetimer_ = new QTimer(this);
  closetimer_->setObjectName(QStringLiteral("closetimer"));
  closetimer_->setInterval(kCloseTimerMs);
  ButtonTimer_ = new QTimer(this);
  ButtonTimer_->setObjectName(QStringLiteral("ButtonTimer"));
  ButtonTimer_->setInterval(kButtonTimerMs);

  SetInitialStates();
  ConnectHandlers();
  FixClientSize();
  FormCreate();
}

Tmainform::~Tmainform() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool Tmainform::IsBusy() const { return busyCursor_ || processing_ || playerHandoff_; }

void Tmainform::FormCreate() {
  startupError_ = StartupCode::None;
  firstActivation_ = true;
  flags_ = RunFlags{};
  processing_ = false;
  updatingControls_ = false;
  options_.LastSaveDir = kRootFolderText;
  options_.LastOpenDir = kRootFolderText;

  // The window sees every key first (Esc belongs to it, never to the focused control).
  qApp->installEventFilter(this);

  const DataDirLookup lookup = FindDataDir();
  if (lookup.startupError != StartupCode::None || lookup.dataDir.empty()) {
    startupError_ = StartupCode::NoDataFolder;
    return;
  }
  dataDir_ = lookup.dataDir;
  startupError_ = LoadSettingsAtStart(dataDir_, options_, PrimaryScreenSize(), UserHomeFolder());

  setAcceptDrops(true);
  previewFile_ = dataDir_ + "tarnwick.Preview.mp3";
  previewFile2_ = dataDir_ + "tarnwick.Prevyu.mp3";

  const ScreenSize screen = PrimaryScreenSize();
  const WindowPlace place = PlaceForm(width(), height(), {options_.MainLeft, options_.MainTop}, screen.width,
                                      screen.height);
  options_.MainLeft = place.left;
  options_.MainTop = place.top;
  move(place.left, place.top);

  SetOptControls();
}

// The client area is five buttons wide; below the last group box stays the margin beside it, plus one.
// The menu bar above it and the status line below it are the window's furniture, not client area.
// The gain picture, when shown, goes below that and makes the window resizable.
void Tmainform::FixClientSize() {
  const int clientWidth = 5 * openbut_->width();
  const int clientHeight =
      (clientWidth - BoxRemove_->width()) / 2 + 1 + BoxRemove_->geometry().top() + BoxRemove_->height();
  const int chromeHeight = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
  if (FitPicture(clientWidth, clientHeight, chromeHeight)) return;
  centralWidget()->setFixedSize(clientWidth, clientHeight);
  setFixedSize(clientWidth, clientHeight + chromeHeight);
}

bool Tmainform::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    const bool handled = QMainWindow::event(event);
    FormActivate();
    return handled;
  }
  return QMainWindow::event(event);
}

void Tmainform::FormActivate() {
  FixClientSize();
  if (startupError_ != StartupCode::None) {
    closetimer_->start();
  } else {
    closetimer_->stop();
  }
  if (!firstActivation_) return;
  if (startupError_ != StartupCode::None && startupError_ != StartupCode::ReadAndReset) return;
  firstActivation_ = false;
  EnableTrimControls(false);
  ShowAutoUse(false);
  CentreTotalLabel(Side::Begin);
  CentreTotalLabel(Side::End);
  if (arguments_.isEmpty()) return;
  files_.Names.clear();
  // Names relative to the folder the program was started in become full paths.
  for (const QString& name : arguments_) files_.Names.push_back(QFileInfo(name).absoluteFilePath().toStdString());
  files_.Count = static_cast<int32_t>(files_.Names.size());
  files_.Multi = files_.Count > 1;
  LoadNamesInWindow();
}

void Tmainform::closetimerTimer() {
  closetimer_->stop();
  if (ShowStartupMessage(*port_, startupError_)) {
    QCoreApplication::exit(0);
    return;
  }
  startupError_ = StartupCode::None;  // the reset settings were only a warning: the program goes on
}

bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
  if (IgnoresShortcutWhileBusy(watched, event)) return true;
  // The trim boxes never select their text on entering; the beginning box puts the caret at the end.
  if (event->type() == QEvent::FocusIn && (watched == trimBox_[Index(Side::Begin)] || watched == trimBox_[Index(Side::End)])) {
    QLineEdit* box = static_cast<QLineEdit*>(watched);
    const bool toEnd = watched == trimBox_[Index(Side::Begin)];
    QTimer::singleShot(0, box, [box, toEnd] {
      box->deselect();
      if (toEnd) box->end(false);
    });
  }
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && static_cast<QWidget*>(watched)->window() == this) {
      if (processing_) flags_.CancelRequested = true;
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Tmainform::closeEvent(QCloseEvent* event) {
  flags_.Closing = true;
  if (processing_) {
    closeRequested_ = true;
    // The running operation sees the flag at its next yield point, stops, and closes us again.
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void Tmainform::FormClose() {
  options_.MainLeft = pos().x();
  options_.MainTop = pos().y();
  if (dataDir_.empty()) return;
  std::error_code ignored;
  for (const std::string& name : {previewFile_, previewFile2_, dataDir_ + "tarnwick.m3u", dataDir_ + "tarnwick.m3u8"}) {
    std::filesystem::remove(name, ignored);
  }
  WriteSettingsQuietly();
}

void Tmainform::WriteSettingsQuietly() {
  if (dataDir_.empty()) return;
  (void)WriteSettings(dataDir_ + kSettingsFileName, options_);  // failures during a run stay silent
}

void Tmainform::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Tmainform::dropEvent(QDropEvent* event) {
  QStringList names;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) names.push_back(url.toLocalFile());
  }
  event->acceptProposedAction();
  if (!names.isEmpty()) DropFiles(names);
}

void Tmainform::DropFiles(const QStringList& names) {
  if (IsBusy()) return;
  files_.Names.clear();
  for (const QString& name : names) files_.Names.push_back(name.toStdString());
  files_.Count = static_cast<int32_t>(files_.Names.size());
  files_.Multi = files_.Count > 1;
  CloseWork();
  LoadNamesInWindow();
}

}  // namespace tarnwick::ui
