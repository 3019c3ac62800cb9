// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life: start-up, activation, the deferred start-up messages, the keys it
// keeps for itself, drops and names handed over by a second copy, close.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <utility>

#include "app/data_dir.h"
#include "app/settings_file.h"
#include "app/startup_message.h"
#include "playback/play_commands.h"
#include "playback/play_list.h"
#include "ui/main_form.h"
#include "ui/main_form_layout.h"
#include "ui/options_menu.h"
#include "ui/removal_box.h"
#include "ui/trim_controls.h"
#include "ui/window_fit.h"

namespace tarnwick::ui {
namespace {

ScreenSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return {screen->size().width(), screen->size().height()};
}

}  // namespace

Tmainform::~Tmainform() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool Tmainform::IsBusy() const { return busyCursor_ || processing_ || playerHandoff_; }

void Tmainform::FormCreate() {
  startupError_ = StartupCode::None;
  firstActivation_ = true;
  flags_ = RunFlags{};
  processing_ = false;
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

  // The remembered place, pulled onto the screen it lies on (or the primary one) by the fit.
  move(options_.MainLeft, options_.MainTop);
  placeAgain_ = true;

  session_.Rules().SetAutoUse(options_.AutoUse);
  menus_->options->ShowOptions();
  trim_->UseLevelThreshold();  // nothing is loaded yet: only remembered
  ShowPicture((options_.LeaveMethod & kLeaveMethodPictureBit) != 0);
  options_.MainLeft = pos().x();
  options_.MainTop = pos().y();
  ProcessPendingEvents();
}

// The client area is five buttons wide; below the last group box stays the margin beside it, plus one.
// The menu bar above it and the status line below it are the window's furniture, not client area.
// The gain picture, when shown, goes below that and makes the window resizable. The window is
// fitted into the available area of the screen it stands on; where even the least picture does not
// fit, the client scrolls.
void Tmainform::FixClientSize() {
  const int clientWidth = 5 * top_->openbut->width();
  const int fixedHeight =
      (clientWidth - removalBox_->width()) / 2 + 1 + removalBox_->geometry().top() + removalBox_->height();
  const bool picture = FitPicture(clientWidth, fixedHeight);

  WindowFitRequest request;
  request.available = AvailableArea();
  request.frame = FrameMargins();
  request.controls = {clientWidth, fixedHeight};
  request.chromeHeight = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
  request.scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  request.picture = picture;
  request.pictureLeast = layout::kPictureLeastHeight;
  request.pictureWanted = layout::kPictureStartHeight;
  request.current = QRect(pos() + QPoint(request.frame.left(), request.frame.top()), size());
  request.fresh = picture && !pictureSized_;
  if (request.fresh && pictureWindowSize_.isValid()) {
    request.current.setSize(pictureWindowSize_);
    request.fresh = false;
  }
  const WindowFit fit = FitWindow(request);
  const bool placeAgain = std::exchange(placeAgain_, false) || request.fresh || fit.geometry.size() != size();
  if (picture) pictureSized_ = true;
  setMinimumSize(fit.minimum);
  setMaximumSize(fit.maximum);
  resize(fit.geometry.size());
  if (placeAgain) move(fit.geometry.topLeft() - QPoint(request.frame.left(), request.frame.top()));
}

// The available geometry of the screen under the window's middle, or of its own or the primary one.
QRect Tmainform::AvailableArea() const {
  const QScreen* shown = QGuiApplication::screenAt(frameGeometry().center());
  if (shown == nullptr) shown = screen();
  if (shown == nullptr) shown = QGuiApplication::primaryScreen();
  return shown != nullptr ? shown->availableGeometry() : QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The frame the window manager puts around the window: measured once the window is shown, a usual
// title bar and border before.
QMargins Tmainform::FrameMargins() const {
  constexpr QMargins kFrameAllowance(4, 32, 4, 4);
  if (!isVisible()) return kFrameAllowance;
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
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
  trim_->ShowAutoUse();
  trim_->CentreTotals();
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
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && static_cast<QWidget*>(watched)->window() == this) {
      if (processing_) flags_.CancelRequested = true;
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Keys do nothing while the window is busy, as the buttons and menus do. The File menu's items are
// out of reach then anyway (the menu is disabled), but F1 and Ctrl+Q are not: their items stay
// enabled, and the About item keeps working with the mouse.
bool Tmainform::IgnoresShortcutWhileBusy(const QObject* watched, const QEvent* event) const {
  return event->type() == QEvent::Shortcut && IsBusy() && menus_->IsKeyCommand(watched);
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
  for (const char* name :
       {kPreviewFileName, kPreviewFile2Name, kCutFileNames[0], kCutFileNames[1], kPlayListName, kPlayListName8}) {
    std::filesystem::remove(dataDir_ + name, ignored);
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

void Tmainform::OpenForwardedNames(const QStringList& names) {
  // A dialog in front keeps drops away from the window; it keeps these names away too.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* front = modal != nullptr ? modal : this;
  if (front == this && isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  front->raise();
  front->activateWindow();
  if (modal == nullptr && !IsBusy()) {
    DropFiles(names);
    return;
  }
  // A drop is refused at such a time and the user sees why; a hand-over has nobody to tell, so
  // its names wait for the window to be free.
  for (const QString& name : names) {
    if (!waitingNames_.contains(name)) waitingNames_.append(name);
  }
  const auto count = waitingNames_.size();
  statusBar()->showMessage(count == 1 ? tr("1 file handed over: it loads when the current work ends.")
                                      : tr("%1 files handed over: they load when the current work ends.").arg(count));
  waitingTimer_->start();
}

void Tmainform::LoadWaitingNames() {
  if (QApplication::activeModalWidget() != nullptr || IsBusy()) return;
  waitingTimer_->stop();
  statusBar()->clearMessage();
  const QStringList names = std::exchange(waitingNames_, {});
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
