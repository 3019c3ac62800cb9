// SPDX-License-Identifier: GPL-3.0-or-later
// The main window by keyboard and by Edit menu: undo and redo of trim changes, the controls a
// running batch does not read, the Tab order and the picture's keys, and the empty window's hint.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "private_home.h"
#include "ui/error_list_form.h"
#include "ui/gain_picture_widget.h"
#include "ui/multi_save_form.h"
#include "window_harness.h"

using tarnwick::GainPicture;
using tarnwick::Index;
using tarnwick::Method;
using tarnwick::Side;
using tarnwick::StripScale;
using tarnwick::TrimState;
using tarnwick::ui::GainPictureWidget;
using tarnwick::ui::testing::WindowHarness;
using tarnwick::ui::testing::WorkFolder;

namespace {

// Builds one left-button mouse event at `at` and delivers it at once with sendEvent, so its effect
// can be checked on the next line. A move reports no changing button but the left button held,
// which makes it part of a drag. A release reports the left button as the one that changed and
// none held.
void SendMouse(QWidget* widget, QEvent::Type type, QPointF at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// The undo and redo shortcuts the Edit menu's actions must carry; redo has to answer to both
// Ctrl+Shift+Z and Ctrl+Y.
const QKeySequence kUndo(Qt::CTRL | Qt::Key_Z);
const QKeySequence kRedo(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
const QKeySequence kRedoToo(Qt::CTRL | Qt::Key_Y);

}  // namespace

// Each test builds its own window over a fresh work folder, made in init and deleted in cleanup,
// so no settings or copied files carry over from one test to the next.
class WindowKeysTest : public QObject {
  Q_OBJECT

 public:
  // QTEST_MAIN calls this before the application object exists, so the private home is in place
  // before anything reads settings.
  static void initMain() { tarnwick::ui::testing::UsePrivateHome(); }

 private:
  std::unique_ptr<WorkFolder> work_;

  QString Copy(const QString& fixture, const QString& name) { return work_->Copy(fixture, name); }

  static GainPictureWidget* Picture(WindowHarness& window) { return window.find<GainPictureWidget>("GainPicture"); }

  // Turns frame counts into x positions on one side's strip. It pairs the widget's plot rectangle
  // for that side with the view the widget gives for the current picture model, so it must be
  // taken again after anything that changes the model or the zoom.
  static StripScale Scale(WindowHarness& window, Side side) {
    GainPictureWidget* picture = Picture(window);
    const GainPicture model = window.form().CurrentPicture();
    return StripScale(picture->Layout().strips[Index(side)].plot, picture->Views(model)[Index(side)], side);
  }

  // What the window shows of the trims: each side's box text and checked radio button.
  struct Shown {
    // The two trim boxes' texts, first the beginning's and then the end's.
    std::vector<QString> texts;
    // Eight flags, four per side in the order manual, method 1, method 2, method 3.
    std::vector<bool> checked;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  static Shown ShownTrims(WindowHarness& window) {
    Shown shown;
    for (const char* box : {"TrimBox1", "TrimBox2"}) shown.texts.push_back(window.find<QLineEdit>(box)->text());
    for (const char* radio : {"Rmanual1", "Rmet11", "Rmet21", "Rmet31", "Rmanual2", "Rmet12", "Rmet22", "Rmet32"}) {
      shown.checked.push_back(window.find<QRadioButton>(radio)->isChecked());
    }
    return shown;
  }

  // The key goes to the main form itself rather than to a control, so it reaches the window's
  // shortcuts whichever control has the focus.
  static void Key(WindowHarness& window, const QKeySequence& key) { QTest::keySequence(&window.form(), key); }

  // A press at `from` frames and a release at `to` on the side's strip, through `via`.
  static void Drag(WindowHarness& window, Side side, int32_t from, std::vector<int32_t> via, int32_t to) {
    // The scale is taken once before the press, so every point of the drag uses the view as it was
    // before the drag began. An empty `via` with `from` equal to `to` makes a plain click.
    const StripScale scale = Scale(window, side);
    // The middle of the plot's height, which lies on the strip whatever the frame count.
    const double y = scale.Plot().top + scale.Plot().height / 2.0;
    SendMouse(Picture(window), QEvent::MouseButtonPress, {scale.BorderX(from), y});
    for (const int32_t frames : via) SendMouse(Picture(window), QEvent::MouseMove, {scale.BorderX(frames), y});
    SendMouse(Picture(window), QEvent::MouseButtonRelease, {scale.BorderX(to), y});
  }

 private slots:
  // A new temporary folder for each test, so every window starts with no settings file of its own.
  void init() {
    work_ = std::make_unique<WorkFolder>();
    QVERIFY(work_->IsValid());
  }
  void cleanup() { work_.reset(); }

  void undoTakesBackAStrayClickAndRedoPutsItBack() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    QAction* undo = window.action("UndoMenu");
    QAction* redo = window.action("RedoMenu");
    QVERIFY(undo->shortcuts().contains(kUndo));
    QVERIFY(redo->shortcuts().contains(kRedo));
    QVERIFY(redo->shortcuts().contains(kRedoToo));
    QVERIFY(window.find<QMenu>("editmenu")->actions().contains(undo));
    window.Open({Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("stray.mp3"))});
    QVERIFY(window.form().Analysis().AnalysisOk);
    // A freshly loaded file has nothing to undo or redo.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    // Method 1 at the beginning, then a stray click on its strip.
    QTest::mouseClick(window.find<QRadioButton>("Rmet11"), Qt::LeftButton);
    // Choosing a method is itself an undoable step.
    QVERIFY(undo->isEnabled());
    const TrimState before = window.form().Session().Rules().State();
    const Shown shownBefore = ShownTrims(window);
    const int32_t from = before.trim.TrimFrames[0];
    // Pressing and releasing at the same point, 15 frames past the method's trim, moves the trim
    // there and switches that side to manual.
    Drag(window, Side::Begin, from + 15, {}, from + 15);
    const TrimState clicked = window.form().Session().Rules().State();
    QCOMPARE(clicked.trim.TrimFrames[0], from + 15);
    QCOMPARE(clicked.trim.SelectedMethod[0], Method::Manual);

    // One undo restores the whole trim state, including the box texts and the chosen methods, and
    // the controls and the picture's strip follow it.
    Key(window, kUndo);
    QVERIFY(window.form().Session().Rules().State() == before);
    QCOMPARE(ShownTrims(window), shownBefore);
    QCOMPARE(window.form().CurrentPicture().strips[0].trim, from);
    QVERIFY(redo->isEnabled());

    Key(window, kRedo);
    QVERIFY(window.form().Session().Rules().State() == clicked);
    QCOMPARE(window.find<QLineEdit>("TrimBox1")->text(), QString::fromStdString(clicked.texts[0]));
    QVERIFY(window.find<QRadioButton>("Rmanual1")->isChecked());
    // Ctrl+Y redoes as well; once the last step is redone, redo turns off.
    Key(window, kUndo);
    Key(window, kRedoToo);
    QVERIFY(window.form().Session().Rules().State() == clicked);
    QVERIFY(!redo->isEnabled());

    // A drag is one step however far it goes; so is typing in a box until it is left.
    Drag(window, Side::End, 1, {5, 12, 30, 40}, 40);
    QCOMPARE(window.form().Trim().TrimFrames[1], 40);
    // Two edits in a row to the same box also count as one step: the next undo puts back the text
    // from before both of them while the end trim stays at 40.
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1.5"));
    Key(window, kUndo);
    QVERIFY(window.form().Session().Rules().State().trim.TrimFrames[1] == 40);
    QCOMPARE(window.form().Session().Rules().State().texts[0], clicked.texts[0]);
    Key(window, kUndo);
    QVERIFY(window.form().Session().Rules().State() == clicked);

    // Back to the loaded state; a new change forgets what could be redone.
    Key(window, kUndo);
    Key(window, kUndo);
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    QCOMPARE(window.form().Trim().SelectedMethod[0], window.form().Trim().SelectedMethod[1]);
    // A step button is a new change, and it drops the redo that was waiting.
    QTest::mouseClick(window.find<QPushButton>("cmfrup1"), Qt::LeftButton);
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    // Another file, or Close, starts without history.
    for (const std::function<void()>& clear : std::vector<std::function<void()>>{
             [&] { window.Open({Copy(QStringLiteral("vbr_joint_48k.mp3"), QStringLiteral("next.mp3"))}); },
             [&] { window.action("CloseMenu")->trigger(); }}) {
      // Each pass first makes both undo and redo available, so that the clear can be seen to empty
      // both.
      QTest::mouseClick(window.find<QRadioButton>("Rmet22"), Qt::LeftButton);
      QVERIFY(undo->isEnabled());
      Key(window, kUndo);
      QVERIFY(redo->isEnabled());
      clear();
      QVERIFY(!undo->isEnabled());
      QVERIFY(!redo->isEnabled());
      const TrimState now = window.form().Session().Rules().State();
      // With the history empty, undo and redo leave the state untouched.
      Key(window, kUndo);
      Key(window, kRedo);
      QVERIFY(window.form().Session().Rules().State() == now);
    }
  }

  // The batch reads its settings before it runs: meanwhile its controls take nothing, and after
  // it they show what it used.
  void aRunningBatchLocksTheControlsItHasRead() {
    WindowHarness window(work_->data());
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    tarnwick::ui::TMerrorForm errors(window.form().Options());
    // The batch's prompt and error forms are handed to the window before it is shown; the third
    // form is left out.
    window.form().SetSecondaryForms(&prompt, &errors, nullptr);
    QVERIFY(window.ShowAndActivate());
    window.Open({Copy(QStringLiteral("vbr_joint_48k.mp3"), QStringLiteral("a.mp3")),
                 Copy(QStringLiteral("vbr_joint_48k.mp3"), QStringLiteral("b.mp3"))});
    QTest::mouseClick(window.find<QRadioButton>("Rmanual1"), Qt::LeftButton);
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("0.5"));
    // These are the values the batch reads, and what the window must still show once it is done.
    window.find<QSpinBox>("Spin2")->setValue(4);
    const TrimState used = window.form().Session().Rules().State();
    const Shown shownUsed = ShownTrims(window);
    window.form().Options().BatchSaveMode = 2;
    // Queued before Save; it fires on the first pass of an event loop after Save starts and
    // presses OK on the prompt.
    QTimer::singleShot(0, &prompt, [&] {
      QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });

    const char* const locked[] = {"TrimBox1", "TrimBox2", "Rmanual1", "Rmet12", "Cuse01", "cmfrup0",
                                  "cmsecdn1", "Spin1",    "Spin2",    "Rsm1",   "Rsm3",   "BoxRemove"};
    auto* savebut = window.find<QPushButton>("savebut");
    bool seen = false;
    // Runs at every yield the port makes during the batch, but acts only once: on the first yield
    // where the save button reads "&Stop", which is while the batch is running.
    window.port().onProcessEvents = [&](int) {
      if (seen || savebut->text() != QStringLiteral("&Stop")) return;
      seen = true;
      for (const char* name : locked) QVERIFY2(!window.find<QWidget>(name)->isEnabled(), name);
      QVERIFY(!window.find<QMenu>("editmenu")->isEnabled());
      // What reaches the controls anyway is not taken.
      window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("2"));
      window.find<QSpinBox>("Spin2")->setValue(9);
      window.find<QRadioButton>("Rmet12")->click();
    };
    // Save returns only when the batch is over; `seen` shows that the hook ran while it was going.
    window.Save();
    QVERIFY(seen);
    QVERIFY(!window.form().Processing());
    QCOMPARE(window.form().Batch().SavedCount, int64_t{2});
    for (const char* name : locked) QVERIFY2(window.find<QWidget>(name)->isEnabled(), name);
    QVERIFY(window.find<QMenu>("editmenu")->isEnabled());
    // The state, the shown trims and the leave-frames option all still match what was set before
    // the run, so nothing from the hook got through.
    QVERIFY(window.form().Session().Rules().State() == used);
    QCOMPARE(ShownTrims(window), shownUsed);
    QCOMPARE(window.form().Options().LeaveFrames[1], 4);
    QCOMPARE(window.find<QSpinBox>("Spin2")->value(), 4);
  }

  // Tab goes from the top row through each side's box (trim box, step buttons left to right, the
  // method group as one stop, the spin edit), the leave-silence methods and the removal box to
  // the picture, where it stops at both handles.
  void tabRunsThroughTheControlsToThePicture() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    window.Open({Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("tab.mp3"))});
    QVERIFY(window.form().Analysis().AnalysisOk);
    // Method 2 is checked on the end side so that the end's radio group shows up in the order as
    // Rmet22.
    QTest::mouseClick(window.find<QRadioButton>("Rmet22"), Qt::LeftButton);
    auto* open = window.find<QPushButton>("openbut");
    open->setFocus(Qt::TabFocusReason);
    QStringList order;
    // At most 200 Tab presses, stopping when the focus comes back to the open button. The round
    // starts on that button, which is why the check is skipped on the first pass.
    for (int k = 0; k < 200 && (k == 0 || QApplication::focusWidget() != open); ++k) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused != nullptr);
      order.push_back(focused->objectName());
      QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), open);  // round the window and back
    const QStringList expected = {"openbut",  "TrimBox1", "cmsecdn0", "cmfrdn0",  "cmfrup0",    "cmsecup0",
                                  "Rmanual1", "Cuse01",   "Spin1",    "TrimBox2", "cmsecdn1",   "cmfrdn1",
                                  "cmfrup1",  "cmsecup1", "Rmet22",   "Spin2",    "BoxSilence", "GainPicture"};
    // The expected names must occur in this order but need not be next to each other, so stops not
    // listed here may fall between them.
    int at = -1;
    for (const QString& name : expected) {
      // A group box stands for its first control.
      const int next = name == QStringLiteral("BoxSilence")
                           ? static_cast<int>(std::find_if(order.begin() + at + 1, order.end(),
                                                           [](const QString& n) { return n.startsWith("Rsm"); }) -
                                              order.begin())
                           : static_cast<int>(order.indexOf(name, at + 1));
      QVERIFY2(next > at && next < order.size(), qPrintable(name + QStringLiteral(" in ") + order.join(',')));
      at = next;
    }
    // One stop per radio group: the checked method; the picture twice, one per handle.
    for (const char* skipped : {"Rmet11", "Rmet21", "Rmet31", "Rmanual2", "Rmet12", "Rmet32"}) {
      QVERIFY2(!order.contains(QString::fromLatin1(skipped)), skipped);
    }
    QCOMPARE(order.count(QStringLiteral("GainPicture")), 2);

    // The arrows move between the methods of a group and choose the one they reach.
    auto* m2 = window.find<QRadioButton>("Rmet22");
    m2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m2, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), window.find<QWidget>("Rmet32"));
    QVERIFY(window.find<QRadioButton>("Rmet32")->isChecked());
    // Down from method 2 both moves to method 3 and chooses it. The two Ups below pass through
    // method 2 to reach method 1.
    QCOMPARE(window.form().Trim().SelectedMethod[Index(Side::End)], Method::M3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(window.form().Trim().SelectedMethod[Index(Side::End)], Method::M1);
  }

  void keysOnThePictureMoveTheFocusedHandle() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    window.Open({Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("keys.mp3"))});
    QVERIFY(window.form().Analysis().AnalysisOk);
    GainPictureWidget* picture = Picture(window);
    // The picture must accept focus from both Tab and a click.
    QCOMPARE(picture->focusPolicy(), Qt::StrongFocus);
    // The focus shows as a frame in the highlight colour around the strip the keys act on.
    const auto framed = [&](Side side) {
      const QImage shot = picture->grab().toImage();
      const tarnwick::PixelRect whole = picture->Layout().strips[Index(side)].whole;
      // The alpha channel is masked off on both sides of the comparison. A side counts as framed
      // when more than a quarter of its strip's top row is in the highlight colour.
      const QRgb highlight = picture->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
      int count = 0;
      for (int x = whole.left; x < whole.Right(); ++x) count += (shot.pixel(x, whole.top) & 0xFFFFFF) == highlight;
      return count > whole.width / 4;
    };
    QVERIFY(!framed(Side::Begin) && !framed(Side::End));
    // Tab focus lands on the beginning's handle first.
    picture->setFocus(Qt::TabFocusReason);
    QVERIFY(picture->hasFocus());
    QVERIFY(framed(Side::Begin) && !framed(Side::End));
    const int32_t limit = window.form().Silence().Limit;
    // The Shift step below starts from 1 and adds about 38 frames, so the limit must leave room
    // above that.
    QVERIFY2(limit > 45, qPrintable(QString::number(limit)));  // room for a second and more
    const auto frames = [&](Side side) { return window.form().Trim().TrimFrames[Index(side)]; };
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QTest::keyClick(picture, static_cast<Qt::Key>(key), modifiers);
    };

    // The beginning's handle: more trim to the right.
    struct Case {
      int key;
      Qt::KeyboardModifiers modifiers;
      int32_t frames;
    };
    // On the beginning's handle, End goes to the limit, Home goes to 0, and Right and Left change
    // the trim one frame at a time. Every key switches the side to manual.
    for (const Case& c : {Case{Qt::Key_End, {}, limit}, Case{Qt::Key_Home, {}, 0}, Case{Qt::Key_Right, {}, 1},
                          Case{Qt::Key_Right, {}, 2}, Case{Qt::Key_Left, {}, 1}}) {
      press(c.key, c.modifiers);
      QCOMPARE(frames(Side::Begin), c.frames);
      QCOMPARE(window.form().Trim().SelectedMethod[Index(Side::Begin)], Method::Manual);
    }
    // Shift: about a second, as the step button makes it (44.1 kHz: 38.3 frames a second).
    press(Qt::Key_Right, Qt::ShiftModifier);
    const TrimState bySecond = window.form().Session().Rules().State();
    const int32_t gained = bySecond.trim.TrimFrames[0] - 1;
    QVERIFY2(gained >= 37 && gained <= 39, qPrintable(QString::number(gained)));
    // Undo takes Shift+Right back to 1 frame. The step button then gives exactly the same state,
    // and clicking it does not take the focus away from the picture.
    Key(window, kUndo);
    QCOMPARE(frames(Side::Begin), 1);
    QTest::mouseClick(window.find<QPushButton>("cmsecup0"), Qt::LeftButton);
    QVERIFY(window.form().Session().Rules().State() == bySecond);
    QVERIFY(picture->hasFocus());

    // Tab moves to the end's handle, whose trim grows to the left.
    press(Qt::Key_Tab);
    QVERIFY(picture->hasFocus());
    QVERIFY(framed(Side::End) && !framed(Side::Begin));
    // On the end's handle the directions are reversed: Right lowers the trim (from the limit to
    // limit-1) and Left raises it back. The beginning's trim is not touched.
    for (const Case& c : {Case{Qt::Key_End, {}, limit}, Case{Qt::Key_Right, {}, limit - 1},
                          Case{Qt::Key_Left, {}, limit}, Case{Qt::Key_Home, {}, 0}, Case{Qt::Key_Left, {}, 1}}) {
      press(c.key, c.modifiers);
      QCOMPARE(frames(Side::End), c.frames);
    }
    QVERIFY(window.form().Session().Rules().State().trim.TrimFrames[0] == bySecond.trim.TrimFrames[0]);

    // + and - zoom the focused strip around its handle.
    const GainPicture model = window.form().CurrentPicture();
    const auto before = picture->Views(model);
    press(Qt::Key_Plus);
    // The focused end strip, at index 1, narrows its span while the beginning's view stays as it
    // was. Minus widens it again, and neither key changes the trim.
    const int32_t zoomed = picture->Views(model)[1].span;
    QVERIFY(zoomed < before[1].span);
    QCOMPARE(picture->Views(model)[0], before[0]);
    press(Qt::Key_Minus);
    QVERIFY(picture->Views(model)[1].span > zoomed);
    QCOMPARE(frames(Side::End), 1);
  }

  void quitIsInTheFileMenu() {
    WindowHarness window(work_->data());
    // The action and its menu exist as soon as the window is built, so the window is never shown.
    QAction* quit = window.action("QuitAction");
    QVERIFY(window.find<QMenu>("filemenu")->actions().contains(quit));
    QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  }

  void theEmptyWindowSaysHowToLoad() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    QVERIFY(window.action("loadmenu")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_O)));
    const std::string hint = "Drop MP3 files or folders here, or press Ctrl+O";
    // The empty window's picture carries this hint instead of strips; it comes back after Close.
    QCOMPARE(window.form().CurrentPicture().message, hint);
    window.Open({Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("hint.mp3"))});
    QVERIFY(window.form().CurrentPicture().HasStrips());
    window.action("CloseMenu")->trigger();
    QCOMPARE(window.form().CurrentPicture().message, hint);
  }
};

// Generates main, which creates the application after initMain. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(WindowKeysTest)
#include "window_keys_test.moc"
