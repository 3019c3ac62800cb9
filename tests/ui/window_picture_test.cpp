// SPDX-License-Identifier: GPL-3.0-or-later
// The gain picture in the main window, on real files: dragging the handle sets the trim as the
// trim box does, the marks stand at the frames the methods found, the picture follows the
// controls, the wheel zooms, texts replace the strips where there is no one file, and the Options
// item shows or hides it (the window keeps its fixed size while it is hidden).
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <vector>

#include "app/settings_file.h"
#include "output/trim_plan.h"
#include "picture/painter/gain_picture_painter.h"
#include "picture/painter/picture_colours.h"
#include "private_home.h"
#include "ui/gain_picture_widget.h"
#include "window_harness.h"

using tarnwick::GainPicture;
using tarnwick::Index;
using tarnwick::kSides;
using tarnwick::Method;
using tarnwick::Side;
using tarnwick::StripScale;
using tarnwick::StripView;
using tarnwick::ui::GainPictureWidget;
using tarnwick::ui::testing::WindowHarness;
using tarnwick::ui::testing::WorkFolder;

namespace {

// The empty window's picture says how to load.
const std::string kNoFileHint = "Drop MP3 files or folders here, or press Ctrl+O";

void SendMouse(QWidget* widget, QEvent::Type type, QPointF at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// Counts the paints of a widget: the picture must repaint when a control changes what it shows.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Records what the picture showed at each of its paints (it is built anew for every paint).
class PaintedPictures : public QObject {
 public:
  PaintedPictures(QWidget* widget, std::function<GainPicture()> source) : source_(std::move(source)) {
    widget->installEventFilter(this);
  }
  std::vector<GainPicture> shown;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) shown.push_back(source_());
    return false;
  }

 private:
  std::function<GainPicture()> source_;
};

int PixelsOf(const QImage& image, uint32_t rgb, int x, const tarnwick::PixelRect& rows) {
  int count = 0;
  for (int y = rows.top; y < rows.Bottom(); ++y) count += (image.pixel(x, y) & 0xFFFFFF) == rgb ? 1 : 0;
  return count;
}

}  // namespace

class WindowPictureTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { tarnwick::ui::testing::UsePrivateHome(); }

 private:
  std::unique_ptr<WorkFolder> work_;

  QString Copy(const QString& fixture, const QString& name) { return work_->Copy(fixture, name); }
  static void Open(WindowHarness& window, const QString& path) { window.Open({path}); }

  static GainPictureWidget* Picture(WindowHarness& window) { return window.find<GainPictureWidget>("GainPicture"); }

  static StripScale Scale(WindowHarness& window, Side side) {
    GainPictureWidget* picture = Picture(window);
    const GainPicture model = window.form().CurrentPicture();
    return StripScale(picture->Layout().strips[Index(side)].plot, picture->Views(model)[Index(side)], side);
  }

 private slots:
  void init() {
    work_ = std::make_unique<WorkFolder>();
    QVERIFY(work_->IsValid());
  }

  void cleanup() { work_.reset(); }

  void draggingTheHandleSetsTheTrimBoxAndThePlan() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("drag.mp3")));
    QVERIFY(window.form().Analysis().AnalysisOk);
    GainPictureWidget* picture = Picture(window);
    QVERIFY(picture->isVisible());
    struct Case {
      Side side;
      const char *box, *manual, *total, *spin;
    };
    for (const Case& c : {Case{Side::Begin, "TrimBox1", "Rmanual1", "LabTotL", "Spin1"},
                          Case{Side::End, "TrimBox2", "Rmanual2", "LabTotR", "Spin2"}}) {
      // A method first, so that the drag must switch the side to Manual.
      QTest::mouseClick(window.find<QRadioButton>(c.side == Side::Begin ? "Rmet11" : "Rmet12"), Qt::LeftButton);
      const int32_t from = window.form().Trim().TrimFrames[Index(c.side)];
      const StripScale scale = Scale(window, c.side);
      const double y = scale.Plot().top + scale.Plot().height / 2.0;
      SendMouse(picture, QEvent::MouseButtonPress, {scale.BorderX(from), y});
      SendMouse(picture, QEvent::MouseMove, {scale.BorderX(from + 10), y});
      SendMouse(picture, QEvent::MouseMove, {scale.BorderX(from + 20), y});
      SendMouse(picture, QEvent::MouseButtonRelease, {scale.BorderX(from + 20), y});

      const int32_t frames = from + 20;
      QCOMPARE(window.form().Trim().TrimFrames[Index(c.side)], frames);
      QCOMPARE(window.form().Silence().At(tarnwick::Method::Manual, c.side), frames);
      QCOMPARE(window.find<QLineEdit>(c.box)->text(),
               QString::fromStdString(tarnwick::FramesToSecondsText(frames, tarnwick::FrameTiming{})));
      QVERIFY(window.find<QRadioButton>(c.manual)->isChecked());
      QCOMPARE(window.form().Trim().SelectedMethod[Index(c.side)], tarnwick::Method::Manual);

      // The plan follows: five frames left as silence, the rest cut.
      window.find<QSpinBox>(c.spin)->setValue(5);
      const tarnwick::GainStrip strip = window.form().CurrentPicture().strips[Index(c.side)];
      QCOMPARE(strip.trim, frames);
      QCOMPARE(strip.cut, frames - 5);
      QCOMPARE(strip.stay, 5);
      QCOMPARE(window.find<QLabel>(c.total)->text(),
               QStringLiteral("trim:") +
                   QString::fromStdString(tarnwick::FramesToSecondsText(frames - 5, tarnwick::FrameTiming{})) +
                   QStringLiteral(" s"));

      // Dragged past the half of the file: bounded by the limit, as a typed value is.
      SendMouse(picture, QEvent::MouseButtonPress, {scale.BorderX(frames), y});
      SendMouse(picture, QEvent::MouseMove, {scale.BorderX(scale.View().span) + (c.side == Side::Begin ? 30 : -30), y});
      SendMouse(picture, QEvent::MouseButtonRelease, {scale.BorderX(scale.View().span), y});
      QCOMPARE(window.form().Trim().TrimFrames[Index(c.side)], window.form().Silence().Limit);
    }
  }

  // With exact output on the handle moves in samples: a drag ends inside a frame, the trim box
  // shows milliseconds and the plan cuts there; turned off, the same trim is whole frames again.
  void withExactOutputTheHandleMovesInSamples() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("exact.mp3")));
    QVERIFY(window.form().Analysis().AnalysisOk);
    QAction* exact = window.action("MenuExact");
    QVERIFY(!exact->isChecked());
    exact->trigger();
    QLineEdit* box = window.find<QLineEdit>("TrimBox1");
    QCOMPARE(box->text(), QStringLiteral("0"));
    QLabel* unit = nullptr;
    for (QLabel* label : window.form().findChildren<QLabel*>()) {
      if (label->buddy() == box) unit = label;
    }
    QVERIFY(unit != nullptr);
    QCOMPARE(unit->text(), QStringLiteral("S&ilence length [ms]:"));
    GainPictureWidget* picture = Picture(window);
    const StripScale scale = Scale(window, Side::Begin);
    const double y = scale.Plot().top + scale.Plot().height / 2.0;
    // Twelve and a half frames: between two borders, where a whole-frame drag would round.
    const double x = scale.BorderX(12.5);
    SendMouse(picture, QEvent::MouseButtonPress, {x, y});
    SendMouse(picture, QEvent::MouseButtonRelease, {x, y});
    const int64_t samples = std::llround(scale.PositionAt(x) * 1152);
    QVERIFY(samples % 1152 != 0);
    QVERIFY(std::abs(samples - 12 * 1152 - 576) < 1152 / 8);
    const tarnwick::TrimPlan plan = window.form().Session().Rules().Plan();
    QCOMPARE(int64_t{plan.CutFrames[0]} * 1152 + plan.CutSamples[0], samples);
    QCOMPARE(box->text(),
             QString::fromStdString(tarnwick::SamplesToMillisecondsText(samples, tarnwick::FrameTiming{})));
    const tarnwick::GainStrip strip = window.form().CurrentPicture().strips[0];
    QCOMPARE(strip.handle, static_cast<double>(samples) / 1152);

    // The trim box takes milliseconds.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("250"));
    QCOMPARE(window.form().Session().Rules().TrimSamples(Side::Begin), int64_t{11025});

    // The level method's trim is its sample, drawn over its waveform.
    QVERIFY(window.form().CurrentPicture().strips[0].waveform == nullptr);
    QTest::mouseClick(window.find<QRadioButton>("Rlevel1"), Qt::LeftButton);
    const tarnwick::GainStrip level = window.form().CurrentPicture().strips[0];
    QVERIFY(level.waveform != nullptr);
    QCOMPARE(window.form().Session().Rules().TrimSamples(Side::Begin),
             *window.form().Session().File()->LevelCutSamples(Side::Begin));
    QCOMPARE(level.handle, static_cast<double>(*window.form().Session().File()->LevelCutSamples(Side::Begin)) / 1152);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("250"));

    exact->trigger();
    QCOMPARE(unit->text(), QStringLiteral("S&ilence length [s]:"));
    QCOMPARE(box->text(), QString::fromStdString(tarnwick::FramesToSecondsText(9, tarnwick::FrameTiming{})));
    QCOMPARE(window.form().Session().Rules().Plan().CutSamples[0], 0);
    QCOMPARE(window.form().CurrentPicture().strips[0].handle, 9.0);
  }

  void marksStandAtTheFramesTheMethodsFound() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    for (const char* fixture : {"cbr128_joint_44k.mp3", "vbr_joint_48k.mp3"}) {
      Open(window, Copy(QString::fromLatin1(fixture), QString::fromLatin1(fixture)));
      QVERIFY(window.form().Analysis().AnalysisOk);
      const GainPicture model = window.form().CurrentPicture();
      QVERIFY(model.HasStrips());
      const QImage shot = Picture(window)->grab().toImage();
      for (const Side side : tarnwick::kSides) {
        const StripScale scale = Scale(window, side);
        for (size_t m = 0; m < tarnwick::kGainMethods.size(); ++m) {
          const int32_t found = window.form().Silence().At(tarnwick::kGainMethods[m], side);
          QCOMPARE(model.strips[Index(side)].marks[m], found);
          const int column = scale.BorderColumn(found);
          QVERIFY(column >= 0);
          QCOMPARE(PixelsOf(shot, tarnwick::picture::colour::kMark, column, scale.Plot()), scale.Plot().height);
        }
      }
    }
  }

  void pictureFollowsTheControls() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("follow.mp3")));
    PaintCounter counter(Picture(window));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"method", [&] { QTest::mouseClick(window.find<QRadioButton>("Rmet21"), Qt::LeftButton); }},
        {"trim box", [&] { window.find<QLineEdit>("TrimBox2")->setText(QStringLiteral("0.5")); }},
        {"step button", [&] { QTest::mouseClick(window.find<QPushButton>("cmfrup1"), Qt::LeftButton); }},
        {"leave frames", [&] { window.find<QSpinBox>("Spin2")->setValue(8); }},
        {"leave method", [&] { QTest::mouseClick(window.find<QRadioButton>("Rsm3"), Qt::LeftButton); }},
    };
    for (const auto& [name, change] : changes) {
      QTest::qWait(20);
      const int before = counter.paints;
      change();
      QTRY_VERIFY2(counter.paints > before, name);
    }
    QCOMPARE(window.form().CurrentPicture().strips[Index(Side::Begin)].trim,
             window.form().Silence().At(Method::M2, Side::Begin));
    tarnwick::GainStrip end = window.form().CurrentPicture().strips[Index(Side::End)];
    QCOMPARE(end.cut, 20);
    QCOMPARE(end.stay, 0);
    QCOMPARE(end.add, 8);
    QTest::mouseClick(window.find<QRadioButton>("Rsm2"), Qt::LeftButton);
    end = window.form().CurrentPicture().strips[Index(Side::End)];
    QCOMPARE(end.trim, 20);  // 0.5 s (19 frames) and one frame more
    QCOMPARE(end.cut, 12);
    QCOMPARE(end.stay, 8);
    QCOMPARE(end.add, 0);

    // The handle is painted where the trim now is.
    const StripScale scale = Scale(window, Side::End);
    const QImage shot = Picture(window)->grab().toImage();
    QVERIFY(PixelsOf(shot, tarnwick::picture::colour::kHandle, scale.BorderColumn(20) + 2, scale.Plot()) > 0);
  }

  void wheelZoomsTheStripUnderThePointer() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("zoom.mp3")));
    GainPictureWidget* picture = Picture(window);
    const GainPicture model = window.form().CurrentPicture();
    const auto before = picture->Views(model);
    const tarnwick::PixelRect plot = picture->Layout().strips[Index(Side::Begin)].plot;
    const QPointF at(plot.left + plot.width / 2.0, plot.top + plot.height / 2.0);
    QWheelEvent wheel(at, picture->mapToGlobal(at), {}, {0, 240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(picture, &wheel);
    const auto after = picture->Views(model);
    QVERIFY(after[Index(Side::Begin)].span < before[Index(Side::Begin)].span);
    QVERIFY(after[Index(Side::Begin)].first > 0);  // around the pointer, not the edge
    QCOMPARE(after[Index(Side::End)], before[Index(Side::End)]);

    // Pointing at a frame names it, its time and its gain.
    const QPoint point = at.toPoint();
    QHelpEvent help(QEvent::ToolTip, point, picture->mapToGlobal(point));
    QCoreApplication::sendEvent(picture, &help);
    const StripScale scale = Scale(window, Side::Begin);
    QTRY_COMPARE(QToolTip::text(),
                 QString::fromStdString(tarnwick::FrameTipText(model, Side::Begin, scale.FrameAt(point.x() + 0.5))));
    QVERIFY(QToolTip::text().startsWith(QStringLiteral("frame ")));
  }

  // C shows the frames around each cut, 3 s either side; F each half whole. Both also from the
  // picture's context menu.
  void zoomKeysShowTheCutOrTheWholeHalf() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    // Forty seconds: twelve copies of a file without tags or a seek-header frame, back to back.
    const QString path = work_->path() + QStringLiteral("/long.mp3");
    QFile one(QStringLiteral(TARNWICK_FIXTURE_DIR "/speech_notag96_44k.mp3"));
    QVERIFY(one.open(QIODevice::ReadOnly));
    const QByteArray bytes = one.readAll();
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    for (int k = 0; k < 12; ++k) out.write(bytes);
    out.close();
    Open(window, path);
    QVERIFY(window.form().Analysis().AnalysisOk);
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("5"));
    window.find<QLineEdit>("TrimBox2")->setText(QStringLiteral("2"));
    GainPictureWidget* picture = Picture(window);
    picture->setFocus();
    const GainPicture model = window.form().CurrentPicture();
    const auto strip = [&model](Side side) { return model.strips[Index(side)]; };
    QCOMPARE(strip(Side::Begin).cut, window.form().Trim().TrimFrames[0]);
    // 3 s in frames, from the 5 s the beginning's trim box holds.
    const auto context = static_cast<int32_t>(std::lround(strip(Side::Begin).trim * 3.0 / 5.0));
    const std::array<StripView, 2> cut = {StripView{strip(Side::Begin).cut - context, 2 * context},
                                          StripView{0, strip(Side::End).cut + context}};
    const std::array<StripView, 2> whole = {StripView{0, strip(Side::Begin).frames},
                                            StripView{0, strip(Side::End).frames}};
    QVERIFY(picture->Views(model) != whole);  // 15 s at first

    QTest::keyClick(picture, Qt::Key_C);
    QCOMPARE(picture->Views(model), cut);
    QTest::keyClick(picture, Qt::Key_F);
    QCOMPARE(picture->Views(model), whole);
    picture->findChild<QAction*>(QStringLiteral("ZoomCutAction"))->trigger();
    QCOMPARE(picture->Views(model), cut);
    picture->findChild<QAction*>(QStringLiteral("ZoomFitAction"))->trigger();
    QCOMPARE(picture->Views(model), whole);
    QVERIFY(picture->actions().size() == 2 && picture->contextMenuPolicy() == Qt::ActionsContextMenu);
  }

  // The picture takes its background and text from the palette: a dark palette gives a dark
  // picture (no white background), a light one a light picture; the marks stay visible on both.
  void coloursComeFromThePalette() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("theme.mp3")));
    GainPictureWidget* picture = Picture(window);
    QPalette dark = picture->palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x22, 0x25));
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2D, 0x30));
    dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
    dark.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
    QPalette light = dark;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    for (const bool isDark : {true, false}) {
      picture->setPalette(isDark ? dark : light);
      const QImage shot = picture->grab().toImage();
      const tarnwick::PictureLayout layout = picture->Layout();
      // The margin, the plot's top above the loudest frame, and the legend's free right end.
      const tarnwick::PixelRect& plot = layout.strips[Index(Side::End)].plot;
      for (const QPoint at :
           {QPoint(1, 1), QPoint(plot.left + 3, plot.top), QPoint(shot.width() - 6, layout.legend.top + 2)}) {
        const QColor seen = shot.pixelColor(at);
        QVERIFY2(isDark ? seen.lightness() < 60 : seen.lightness() > 220, qPrintable(seen.name()));
      }
      int white = 0;
      for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) white += QColor(shot.pixel(x, y)).lightness() > 240 ? 1 : 0;
      }
      if (isDark) QVERIFY(white < shot.width() * shot.height() / 20);  // some text, no background
      // The legend names the marks: their colour is in the legend's row.
      const tarnwick::picture::PictureColours colours = tarnwick::picture::ColoursFor(picture->palette());
      int markInLegend = 0;
      for (int x = 0; x < shot.width(); ++x) markInLegend += PixelsOf(shot, colours.mark, x, layout.legend);
      QVERIFY(markInLegend > 0);
    }
  }

  // At a trim of 0 the handle is drawn whole inside the plot and a press on it grabs it: the trim
  // stays until the pointer moves.
  void handleAtZeroIsSeenAndGrabbed() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("edge.mp3")));
    GainPictureWidget* picture = Picture(window);
    for (const Side side : kSides) {
      window.find<QLineEdit>(side == Side::Begin ? "TrimBox1" : "TrimBox2")->setText(QStringLiteral("0"));
      const StripScale scale = Scale(window, side);
      const tarnwick::HandleColumns grip = tarnwick::HandleGrip(scale, 0);
      const QImage shot = picture->grab().toImage();
      for (int x = grip.left; x < grip.left + grip.width; ++x) {
        QVERIFY(PixelsOf(shot, tarnwick::picture::colour::kHandle, x, scale.Plot()) > 0);
      }
      const double y = scale.Plot().top + scale.Plot().height / 2.0;
      // Its inner side, away from the plot's edge.
      const double onGrip = side == Side::Begin ? grip.left + grip.width - 1.5 : grip.left + 1.5;
      SendMouse(picture, QEvent::MouseButtonPress, {onGrip, y});
      QCOMPARE(window.form().Trim().TrimFrames[Index(side)], 0);
      SendMouse(picture, QEvent::MouseMove, {scale.BorderX(12), y});
      SendMouse(picture, QEvent::MouseButtonRelease, {scale.BorderX(12), y});
      QCOMPARE(window.form().Trim().TrimFrames[Index(side)], 12);
    }
  }

  void textsReplaceTheStripsWithoutOneAnalysedFile() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    QCOMPARE(window.form().CurrentPicture().message, kNoFileHint);

    QFile notMp3(work_->path() + QStringLiteral("/notes.mp3"));
    QVERIFY(notMp3.open(QIODevice::WriteOnly));
    notMp3.write(QByteArray(4096, 'x'));
    notMp3.close();
    Open(window, notMp3.fileName());
    QCOMPARE(window.form().CurrentPicture().message, std::string(tarnwick::kPictureFailedText));

    // The first 30 frames of a real file: 0.78 s.
    QFile fixture(QStringLiteral(TARNWICK_FIXTURE_DIR "/cbr128_joint_44k.mp3"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QFile shortFile(work_->path() + QStringLiteral("/short.mp3"));
    QVERIFY(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(fixture.read(31 * 417));
    shortFile.close();
    Open(window, shortFile.fileName());
    QVERIFY(window.form().Analysis().AnalysisOk);
    QCOMPARE(window.form().CurrentPicture().message, std::string(tarnwick::kPictureTooShortText));

    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("good.mp3")));
    QVERIFY(window.form().CurrentPicture().HasStrips());
    window.action("CloseMenu")->trigger();
    QCOMPARE(window.form().CurrentPicture().message, kNoFileHint);

    window.form().DropFiles({Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("a.mp3")),
                             Copy(QStringLiteral("vbr_joint_48k.mp3"), QStringLiteral("b.mp3"))});
    QCOMPARE(window.form().CurrentPicture().message, std::string(tarnwick::kPictureSeveralFilesText));
    // No marks of the file loaded before.
    const QImage shot = Picture(window)->grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) QVERIFY((shot.pixel(x, y) & 0xFFFFFF) != tarnwick::picture::colour::kMark);
    }
  }

  // Esc during an analysis or a write: once the window is idle again the picture shows what is
  // loaded then, never the "analysing" text of the stopped run.
  void aStoppedRunLeavesThePictureOfWhatIsLoaded() {
    struct Case {
      const char* name;
      bool loadFirst;  // a file is analysed before the stopped run
      bool stopSave;   // the stopped run is a save of that file; else the analysis of another file
      bool strips;     // the picture then shows the loaded file; else the empty picture
    };
    for (const Case& c : {Case{"first analysis", false, false, false}, Case{"second analysis", true, false, false},
                          Case{"save", true, true, true}}) {
      WindowHarness window(work_->data());
      QVERIFY(window.ShowAndActivate());
      if (c.loadFirst) {
        Open(window, Copy(QStringLiteral("vbr_joint_48k.mp3"), QStringLiteral("first.mp3")));
        QVERIFY(window.form().Analysis().AnalysisOk);
        QTRY_VERIFY(Picture(window)->isVisible());
      }
      bool pressed = false;
      window.port().onProcessEvents = [&](int) {
        if (pressed || !window.form().Processing()) return;
        pressed = true;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window.find<QLineEdit>("TrimBox1"), &escape);
        QCoreApplication::processEvents();  // the picture paints as the run goes on
      };
      PaintedPictures painted(Picture(window), [&] { return window.form().CurrentPicture(); });
      if (c.stopSave) {
        window.form().Options().OptFlags = 4;
        window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
        window.Save();
        QVERIFY2(!QFile::exists(work_->path() + QStringLiteral("/first (1).mp3")), c.name);
      } else {
        Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("stopped.mp3")));
        QVERIFY2(!window.form().Analysis().AnalysisOk, c.name);
      }
      QVERIFY2(pressed, c.name);
      QVERIFY2(!window.form().IsBusy(), c.name);
      QVERIFY2(window.port().messages.empty(), c.name);
      const std::string expected = c.strips ? std::string() : kNoFileHint;
      QCOMPARE(window.form().CurrentPicture().message, expected);
      QCOMPARE(window.form().CurrentPicture().HasStrips(), c.strips);
      // And that is what is on screen.
      QTRY_VERIFY2(!painted.shown.empty() && painted.shown.back().message == expected, c.name);
      QCOMPARE(painted.shown.back().HasStrips(), c.strips);
    }
  }

  void optionItemShowsThePictureAndHiddenTheWindowKeepsItsSize() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    QAction* item = window.action("MenuPicture");
    QCOMPARE(item->text(), QStringLiteral(" Show gain &picture"));
    QVERIFY(item->isCheckable());
    QVERIFY(!item->toolTip().isEmpty());
    QVERIFY(item->isChecked());  // on for a new settings file
    QCOMPARE(window.form().Options().LeaveMethod & 0x08, 0x08);
    GainPictureWidget* picture = Picture(window);
    QVERIFY(picture->isVisible());
    QVERIFY(window.form().maximumHeight() > window.form().minimumHeight());

    // Grown, the window gives the extra room to the picture.
    const QSize pictureBefore = picture->size();
    window.form().resize(window.form().size() + QSize(120, 90));
    QTRY_COMPARE(picture->size(), pictureBefore + QSize(120, 90));

    // Hidden: exactly the fixed size, and only bit 3 changes.
    window.form().Options().LeaveMethod |= 0x04;
    item->trigger();
    QVERIFY(!picture->isVisible());
    QCOMPARE(window.form().Options().LeaveMethod & 0x0C, 0x04);
    QWidget* client = window.find<QWidget>("client");
    QGroupBox* remove = window.find<QGroupBox>("BoxRemove");
    const int fixedHeight = (client->width() - remove->width()) / 2 + 1 + remove->geometry().top() + remove->height();
    QTRY_COMPARE(client->height(), fixedHeight);
    QCOMPARE(client->width(), 5 * window.find<QPushButton>("openbut")->width());
    QCOMPARE(window.form().minimumSize(), window.form().maximumSize());

    item->trigger();
    QVERIFY(picture->isVisible());
    QCOMPARE(window.form().Options().LeaveMethod & 0x0C, 0x0C);
    QTRY_VERIFY(client->height() > fixedHeight);
  }

  void olderSettingsKeepTheirBitThree() {
    for (const uint8_t stored : {uint8_t{0x06}, uint8_t{0x09}}) {
      tarnwick::AppOptions options;
      options.LeaveMethod = stored;
      options.RememberLeave = 1;
      options.NoChangeMode = 1;
      QVERIFY(tarnwick::WriteSettings((work_->data() + QStringLiteral("/tarnwick.ini")).toStdString(), options).Ok());
      WindowHarness window(work_->data());
      QVERIFY(window.ShowAndActivate());
      QCOMPARE(window.action("MenuPicture")->isChecked(), (stored & 0x08) != 0);
      QCOMPARE(Picture(window)->isVisible(), (stored & 0x08) != 0);
      QCOMPARE(window.form().Options().LeaveMethod, stored);
    }
  }
};

QTEST_MAIN(WindowPictureTest)
#include "window_picture_test.moc"
