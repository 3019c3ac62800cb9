// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on screens too small for it: the fit worked out from an available area alone
// (laptop, 4:3 and enlarged-font screens), and the real window on an off-screen 1366x768 desktop,
// whose status line and picture stay inside the screen.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "app/app_options.h"
#include "app/settings_file.h"
#include "private_home.h"
#include "ui/gain_picture_widget.h"
#include "ui/main_form_layout.h"
#include "ui/window_fit.h"
#include "window_harness.h"

using tarnwick::ui::FitWindow;
using tarnwick::ui::WindowFit;
using tarnwick::ui::WindowFitRequest;
using tarnwick::ui::testing::WindowHarness;
using tarnwick::ui::testing::WorkFolder;
namespace layout = tarnwick::ui::layout;

namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

QRect FrameOf(const WindowFit& fit, const QMargins& frame) { return fit.geometry.marginsAdded(frame); }

}  // namespace

class WindowFitTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() {
    tarnwick::ui::testing::UsePrivateHome();
    tarnwick::ui::testing::UseOffscreenScreen(kScreenWidth, kScreenHeight);
  }

 private slots:
  void initTestCase() {
    work_ = std::make_unique<WorkFolder>();
    QVERIFY(work_->IsValid());
  }

  // Sizes measured on the window: the controls 475 by 593 at 96 dpi (713 by 890 with fonts at 144
  // dpi), the menu bar and the status line 45 (68).
  void fitsTheAvailableArea() {
    const QMargins frame(4, 32, 4, 4);
    struct Case {
      const char* name;
      QRect available;
      QSize controls;
      int chrome;
      bool picture;
      QRect current;  // the window's own area before the fit
      bool fresh;
      bool scrolls;
      int pictureHeight;  // the room left below the controls; -1 when they scroll
    } cases[] = {
        {"laptop with picture", {0, 0, 1366, 768}, {475, 593}, 45, true, {440, 150, 475, 638}, true, true, -1},
        {"laptop with panel, no picture",
         {0, 27, 1366, 741},
         {475, 593},
         45,
         false,
         {440, 150, 475, 638},
         true,
         false,
         0},
        {"4:3 new profile",
         {0, 0, 1280, 960},
         {475, 593},
         45,
         true,
         {403, 238, 475, 638},
         true,
         false,
         layout::kPictureStartHeight},
        {"4:3 kept size too tall",
         {0, 0, 1280, 960},
         {475, 593},
         45,
         true,
         {100, 100, 700, 1200},
         false,
         false,
         960 - 36 - 593 - 45},
        {"4:3 kept size", {0, 0, 1280, 960}, {475, 593}, 45, true, {100, 500, 700, 800}, false, false, 800 - 593 - 45},
        {"144 dpi fonts, full HD", {0, 0, 1920, 1050}, {713, 890}, 68, true, {600, 10, 713, 958}, true, true, -1},
        {"144 dpi fonts, 2x screen",
         {0, 0, 2732, 1536},
         {713, 890},
         68,
         true,
         {600, 10, 713, 958},
         true,
         false,
         layout::kPictureStartHeight},
        {"second screen below", {0, 1080, 1366, 768}, {475, 593}, 45, false, {100, 100, 475, 638}, false, false, 0},
    };
    for (const Case& c : cases) {
      WindowFitRequest request;
      request.available = c.available;
      request.frame = frame;
      request.controls = c.controls;
      request.chromeHeight = c.chrome;
      request.scrollBarWidth = 15;
      request.picture = c.picture;
      request.pictureLeast = layout::kPictureLeastHeight;
      request.pictureWanted = layout::kPictureStartHeight;
      request.current = c.current;
      request.fresh = c.fresh;
      const WindowFit fit = FitWindow(request);
      QVERIFY2(c.available.contains(FrameOf(fit, frame)), c.name);
      QVERIFY2(fit.geometry.height() >= fit.minimum.height() && fit.geometry.height() <= fit.maximum.height(), c.name);
      QVERIFY2(fit.minimum.height() + frame.top() + frame.bottom() <= c.available.height(), c.name);
      QCOMPARE(fit.scrolls, c.scrolls);
      if (c.scrolls) {
        // All the area's height, and room beside the contents for the scroll bar.
        QCOMPARE(FrameOf(fit, frame).height(), c.available.height());
        QCOMPARE(fit.geometry.width(), c.controls.width() + 15);
      } else {
        QCOMPARE(fit.geometry.height() - c.controls.height() - c.chrome, c.pictureHeight);
        QCOMPARE(fit.minimum.height(), c.controls.height() + c.chrome + (c.picture ? layout::kPictureLeastHeight : 0));
        QCOMPARE(fit.geometry.width(), c.fresh ? c.controls.width() : std::max(c.controls.width(), c.current.width()));
      }
      QCOMPARE(fit.minimum == fit.maximum, !c.picture);
      // A window already inside the area stays where it is.
      if (c.available.contains(c.current.marginsAdded(frame)) && fit.geometry.size() == c.current.size()) {
        QCOMPARE(fit.geometry.topLeft(), c.current.topLeft());
      }
    }
  }

  // A new profile on a 1366x768 screen: the whole window, status line included, is on the screen,
  // and the picture can be scrolled to with at least its least height.
  void statusLineStaysOnTheLaptopScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(kScreenWidth, kScreenHeight));
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    QStatusBar* bar = window.form().statusBar();
    QTRY_VERIFY(screen.contains(window.form().frameGeometry()));
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    QVERIFY(screen.contains(barOnScreen));

    // The screen's own picture: the status line's message is drawn where the line is.
    bar->showMessage(QStringLiteral("########"));
    QTest::qWait(50);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QCOMPARE(shot.size(), QSize(kScreenWidth, kScreenHeight));
    const QRgb background = shot.pixel(barOnScreen.right() - 2, barOnScreen.center().y());
    bool drawn = false;
    for (int x = barOnScreen.left(); x < barOnScreen.left() + 100 && !drawn; ++x) {
      for (int y = barOnScreen.top(); y <= barOnScreen.bottom() && !drawn; ++y) drawn = shot.pixel(x, y) != background;
    }
    QVERIFY(drawn);

    auto* scroll = window.find<QScrollArea>("clientScroll");
    QVERIFY(scroll != nullptr);
    auto* picture = window.find<tarnwick::ui::GainPictureWidget>("GainPicture");
    QVERIFY(picture->isVisible());
    QVERIFY(picture->height() >= layout::kPictureLeastHeight - 10);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect pictureOnScreen(picture->mapToGlobal(QPoint(0, 0)), picture->size());
    QVERIFY(screen.contains(pictureOnScreen));
    QVERIFY(pictureOnScreen.bottom() < barOnScreen.top());
  }

  // A place remembered on a screen that is gone brings the window back onto this one.
  void rememberedPlaceOffTheScreensComesBack() {
    tarnwick::AppOptions options;
    options.MainLeft = 3000;
    options.MainTop = 1500;
    options.RememberLeave = 1;
    options.NoChangeMode = 1;
    options.LeaveMethod = tarnwick::kLeaveMethodPictureBit;
    QVERIFY(tarnwick::WriteSettings((work_->data() + QStringLiteral("/tarnwick.ini")).toStdString(), options).Ok());
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY(screen.contains(window.form().frameGeometry()));
  }

  // Hidden and shown again, the picture brings back the window's size the user gave it.
  void pictureWindowSizeComesBack() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    QAction* item = window.action("MenuPicture");
    if (!item->isChecked()) item->trigger();
    const int before = window.form().width();
    window.form().resize(before + 200, window.form().height());
    QTRY_COMPARE(window.form().width(), before + 200);
    const QSize chosen = window.form().size();
    item->trigger();
    QVERIFY(window.form().size() != chosen);
    item->trigger();
    QCOMPARE(window.form().size(), chosen);
  }

 private:
  std::unique_ptr<WorkFolder> work_;
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
