// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a Linux desktop: the usual keys (and none while busy), the status line after a
// save, "frames = … s" labels that fit, recent entries that keep the File menu narrow, the icon.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/settings_file.h"
#include "decoded_output.h"
#include "ui/about_form.h"
#include "ui/multi_save_form.h"
#include "ui/secondary_forms.h"
#include "window_harness.h"

using tarnwick::MessageAnswer::Yes;
using tarnwick::ui::testing::FramesIn;
using tarnwick::ui::testing::WindowHarness;
using tarnwick::ui::testing::WorkFolder;

namespace {

// Seconds as the window shows them: three decimals at most, no trailing zeros.
QString SecondsText(double seconds) {
  // Three fixed decimals first; the zeros are then chopped up to the dot. For example, 15.0 gives
  // "15.000", then "15.", then "15", and 0.5 gives "0.5". The loop stops at the dot, so the zeros
  // of 100.000 before it stay.
  QString text = QString::number(seconds, 'f', 3);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

}  // namespace

class WindowDesktopTest : public QObject {
  Q_OBJECT

 private:
  // init creates it before each test function and cleanup releases it after, so each test function
  // gets its own WorkFolder.
  std::unique_ptr<WorkFolder> work_;

  QString Copy(const QString& fixture, const QString& name) { return work_->Copy(fixture, name); }

  // Only the two bits in 0x0C are replaced; all other option flags are kept. For example, flags
  // 0x0F with bits 0x04 gives 0x03 | 0x04 = 0x07. Callers pass 0 or 0x04 here.
  static void SetSaveAsMode(WindowHarness& window, uint8_t bits) {
    auto& flags = window.form().Options().OptFlags;
    flags = static_cast<uint8_t>((flags & ~0x0C) | bits);
  }

 private slots:
  void init() {
    work_ = std::make_unique<WorkFolder>();
    QVERIFY(work_->IsValid());
  }
  void cleanup() { work_.reset(); }

  void keysRunTheirCommands() {
    WindowHarness window(work_->data());
    tarnwick::ui::TReadmeF about(window.form().Options());
    window.form().SetSecondaryForms(nullptr, nullptr, &about);
    QVERIFY(window.ShowAndActivate());
    SetSaveAsMode(window, 0);  // the save dialog
    const QString song = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("song.mp3"));
    const QString target = work_->path() + QStringLiteral("/saved.mp3");
    // The information line, read after a reload to see which file's analysis is shown.
    auto* info = window.find<QLabel>("LabInfo");

    struct Step {
      const char* what;
      QKeySequence key;
      std::function<void()> before;
      std::function<bool()> done;
    } steps[] = {
        {"Ctrl+O loads", QKeySequence(Qt::CTRL | Qt::Key_O), [&] { window.dialogs().openAnswers.push_back({song}); },
         [&] { return window.form().Files().Current == song.toStdString() && window.form().Analysis().AnalysisOk; }},
        // The file changes on disk; a reload shows the new one.
        {"Ctrl+R reloads", QKeySequence(Qt::CTRL | Qt::Key_R),
         [&] { Copy(QStringLiteral("cbr64_mono_32k.mp3"), QStringLiteral("song.mp3")); },
         [&] { return info->text().startsWith(QStringLiteral("32 KHz, MONO")); }},
        {"Ctrl+S saves", QKeySequence(Qt::CTRL | Qt::Key_S),
         [&] {
           // The name the save dialog will return for Ctrl+S.
           window.dialogs().saveAnswers.push_back(target);
           window.port().answers = {Yes};  // "No changes - do you still want to save?"
         },
         [&] { return QFileInfo::exists(target); }},
        {"Ctrl+W closes the file", QKeySequence(Qt::CTRL | Qt::Key_W), [] {},
         [&] { return info->text() == QStringLiteral("no file loaded"); }},
        {"F1 shows the about window", QKeySequence(Qt::Key_F1), [] {}, [&] { return about.isVisible(); }},
        {"Ctrl+Q quits", QKeySequence(Qt::CTRL | Qt::Key_Q), [] {},
         [&] { return !window.form().isVisible() && window.form().Flags().Closing; }},
    };
    // The steps run in order and build on each other: a file must be loaded before it can be
    // reloaded, saved or closed. Checking done() before the key is sent makes sure no step passes
    // on the state left by an earlier one.
    for (const Step& step : steps) {
      step.before();
      QVERIFY2(!step.done(), step.what);
      QTest::keySequence(&window.form(), step.key);
      QVERIFY2(step.done(), step.what);
    }
  }

  void keysDoNothingWhileBusy() {
    WindowHarness window(work_->data());
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    tarnwick::ui::TMerrorForm errors(window.form().Options());
    tarnwick::ui::TReadmeF about(window.form().Options());
    window.form().SetSecondaryForms(&prompt, &errors, &about);
    QVERIFY(window.ShowAndActivate());
    const QString song = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("song.mp3"));
    const QString other = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("other.mp3"));
    // The answer is queued so that a wrongly opened save dialog would not block the run. The
    // saveRequests check further down proves the dialog was never asked for.
    window.dialogs().saveAnswers.push_back(work_->path() + QStringLiteral("/saved.mp3"));  // for Ctrl+S
    window.form().Options().BatchSaveMode = 2;

    // Every key once, the first time the busy window lets events through.
    bool armed = false;
    // The hook runs each time the busy window processes events. armed lets it send the keys once
    // per phase, and only while Processing() is true. armed becoming false afterwards proves the
    // keys really arrived during the busy work.
    window.port().onProcessEvents = [&](int) {
      if (!armed || !window.form().Processing()) return;
      armed = false;
      // The same shortcuts keysRunTheirCommands checks, F1 included.
      for (const QKeyCombination key : {Qt::CTRL | Qt::Key_O, Qt::CTRL | Qt::Key_R, Qt::CTRL | Qt::Key_S,
                                        Qt::CTRL | Qt::Key_W, QKeyCombination(Qt::Key_F1), Qt::CTRL | Qt::Key_Q}) {
        QTest::keySequence(&window.form(), QKeySequence(key));
      }
    };
    struct Busy {
      const char* what;
      QStringList loaded;
      std::function<void()> run;
      std::function<bool()> ranToTheEnd;
    } phases[] = {
        {"the analysis of a reload",
         {song},
         [&] { QTest::mouseClick(window.find<QPushButton>("reloadbut"), Qt::LeftButton); },
         [&] { return window.form().Analysis().AnalysisOk && window.form().Files().Current == song.toStdString(); }},
        // The Save button reads "&Stop" meanwhile; its key must not stop the run.
        {"a batch",
         {song, other},
         [&] {
           // The click is queued rather than sent now, because the prompt is not yet up. It runs
           // when events are next processed, after Save has shown the prompt.
           QTimer::singleShot(0, &prompt, [&] {
             QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
           });
           window.port().answers = {Yes};  // "Nothing will be trimmed: ... Save anyway?"
           window.Save();
         },
         [&] { return !window.form().Batch().Cancelled && window.form().Batch().SavedCount == 2; }},
    };
    // Counts the Open calls. Each call adds one open request, so any more requests would mean
    // Ctrl+O opened the dialog while the window was busy.
    size_t opened = 0;
    for (const Busy& phase : phases) {
      window.Open(phase.loaded);
      ++opened;
      armed = true;
      phase.run();
      QVERIFY2(!armed, phase.what);
      QVERIFY2(phase.ranToTheEnd(), phase.what);
      // If the busy window had obeyed Ctrl+Q or F1, it would now be hidden and closing, or the
      // about window would be shown.
      QVERIFY(window.form().isVisible());
      QVERIFY(!window.form().Flags().Closing);
      QVERIFY(!about.isVisible());
      QCOMPARE(window.dialogs().openRequests.size(), opened);
      QVERIFY(window.dialogs().saveRequests.empty());
    }

    // With the mouse, the About item works while busy, as it always did.
    window.port().onProcessEvents = [&](int) {
      if (window.form().Processing()) window.action("MenuAbout")->trigger();
    };
    window.Open({song});
    QVERIFY(about.isVisible());
  }

  void statusLineTellsWhatASaveWrote() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    const QString song = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("song.mp3"));
    window.Open({song});
    // A trim value gives the save something to change. Without it, the "No changes" question would
    // be asked, and the single-message check below would fail.
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("0.5"));
    auto* line = window.find<QLabel>("LabSaved");
    QVERIFY(line != nullptr);
    QVERIFY(line->text().isEmpty());
    // No save may resize the window, whatever the status line shows.
    const QSize size = window.form().size();
    // The name the 0x04 mode writes beside song.mp3, since that mode queues no dialog answer.
    const QString target = work_->path() + QStringLiteral("/song (1).mp3");

    struct Case {
      const char* what;
      uint8_t saveAsBits;
      QString answer;  // of the save dialog; empty: cancelled
      bool written;
    } cases[] = {
        {"saved", 0x04, {}, true},
        {"failed", 0x00, work_->path() + QStringLiteral("/no such folder/out.mp3"), false},
        {"saved again", 0x04, {}, true},
        {"cancelled", 0x00, {}, false},
    };
    // The order matters: "failed" and "cancelled" each follow a successful save. So they check
    // that a save writing nothing also empties the line the last success filled.
    for (const Case& c : cases) {
      SetSaveAsMode(window, c.saveAsBits);
      if (!c.answer.isEmpty()) window.dialogs().saveAnswers.push_back(c.answer);
      window.Save();
      QCOMPARE(window.form().size(), size);
      if (!c.written) {
        QVERIFY2(line->text().isEmpty(), c.what);
        continue;
      }
      // The expected text counts the frames actually written, with English grouping and seconds at
      // 1152 samples per 44.1 kHz frame. For example, 1000 frames give "1,000 frames, 26.122 s".
      const int frames = FramesIn(target);
      QVERIFY2(frames > 0, c.what);
      QCOMPARE(line->text(),
               QStringLiteral("Saved: song (1).mp3 \u2014 %1 frames, %2 s")
                   .arg(QLocale(QLocale::English).toString(frames), SecondsText(frames * 1152.0 / 44100.0)));
      QCOMPARE(line->toolTip(), target);
      QVERIFY(line->isVisible());
    }
    // The cancelled save shows no message, and the two successful saves show none either.
    QCOMPARE(window.port().messages.size(), size_t{1});  // the disk error of the failed save
    // The line stays with its file until another file is loaded or the file is closed.
    SetSaveAsMode(window, 0x04);
    window.Save();
    // Gives pending events a chance to run, so a delayed clearing of the line would show up before
    // the check.
    QTest::qWait(50);
    QVERIFY(!line->text().isEmpty());
    window.action("CloseMenu")->trigger();
    QVERIFY(line->text().isEmpty());
    window.Open({song});
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("0.5"));
    window.Save();
    QVERIFY(!line->text().isEmpty());
    // Loading again, even the same file, empties the line.
    window.Open({song});
    QVERIFY(line->text().isEmpty());
  }

  void statusLineLeavesTheClientSizeAlone() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    QWidget* client = window.form().centralWidget();
    QStatusBar* bar = window.form().statusBar();
    QVERIFY(bar->isVisible());
    // With the gain picture (shown by default) and without it, when the window has its fixed size.
    for (const bool pictureShown : {true, false}) {
      if (!pictureShown) window.action("MenuPicture")->trigger();
      // The status bar starts on the pixel row right under the client area and ends on the
      // window's last row, both with and without the picture.
      QCOMPARE(bar->geometry().top(), client->geometry().bottom() + 1);
      QCOMPARE(bar->geometry().bottom(), window.form().height() - 1);
      // The window has a fixed size (minimum equal to maximum) only once the picture is hidden.
      QCOMPARE(window.form().minimumSize() == window.form().maximumSize(), !pictureShown);
    }
  }

  void leaveSecondsFitAt96And120Dpi() {
    const QFont original = QApplication::font();
    // The application font is scaled by dpi / 96 to imitate a larger screen setting; for example,
    // a 9 pt font becomes 11.25 pt at 120.
    for (const double dpi : {96.0, 120.0}) {
      QFont font = original;
      font.setPointSizeF(original.pointSizeF() * dpi / 96.0);
      QApplication::setFont(font);
      {
        WindowHarness window(work_->data());
        QVERIFY(window.ShowAndActivate());
        window.Open({Copy(QStringLiteral("cbr64_mono_32k.mp3"), QStringLiteral("song.mp3"))});
        for (const auto& [spinName, labelName, boxName] :
             {std::tuple{"Spin1", "LabFraL", "BoxLeft"}, std::tuple{"Spin2", "LabFraR", "BoxRight"}}) {
          auto* spin = window.find<QSpinBox>(spinName);
          auto* label = window.find<QLabel>(labelName);
          auto* box = window.find<QGroupBox>(boxName);
          spin->setValue(9999);  // the longest text: 9999 frames at 32 kHz
          // 9999 × 1152 / 32000 = 9999 × 0.036 = 359.964 s.
          QCOMPARE(label->text(), QStringLiteral("frames = 359.964 s"));
          // The text must fit inside the label, the label inside its group box, and it must sit on
          // the spin box's row, to the right of it.
          QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), labelName);
          QVERIFY(label->geometry().right() <= box->contentsRect().right());
          QVERIFY(label->x() > spin->geometry().right());  // the row reads "9999 frames = 359.964 s"
          QCOMPARE(label->y(), spin->y());
        }
      }
      QApplication::setFont(original);
    }
  }

  void longRecentNamesAreShortenedInTheMiddle() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    // A name far longer than any menu should show: two readable ends around 150 filler characters.
    const QString stem = QStringLiteral("Live at the Hall, second night, encore: ") + QString(150, QLatin1Char('x')) +
                         QStringLiteral(" (remastered & extended)");
    const QString longPath = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), stem + QStringLiteral(".mp3"));
    const QString shortPath = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("short.mp3"));
    // Five recent slots; the empty strings leave the last three slots unused.
    window.form().Options().RecentFiles = {longPath.toStdString(), shortPath.toStdString(), "", "", ""};
    auto* menu = window.find<QMenu>("filemenu");
    // Emitting aboutToShow fills the recent-file captions the way opening the menu does, without
    // showing it.
    emit menu->aboutToShow();

    QVERIFY(menu->sizeHint().width() <= window.form().width());
    const QString caption = window.action("N11")->text();
    // The caption keeps the start and the end of the name with an ellipsis between them. The "&"
    // is doubled so it shows as a character rather than as a shortcut marker. The ".mp3" ending is
    // dropped, as "short" shows.
    QVERIFY(caption.startsWith(QStringLiteral(" &1. Live at the")));
    QVERIFY(caption.endsWith(QStringLiteral("(remastered && extended)")));
    QVERIFY(caption.contains(QChar(0x2026)));
    // The full path stays available in the status tip and tool tip.
    QCOMPARE(window.action("N11")->statusTip(), longPath);
    QCOMPARE(window.action("N11")->toolTip(), longPath);
    QCOMPARE(window.action("N21")->text(), QStringLiteral(" &2. short"));
    QCOMPARE(window.action("N21")->statusTip(), shortPath);
    QVERIFY(window.action("N11")->isEnabled());
  }

  // Entries of the same file name say which folder each comes from: as few folders as tell them
  // apart; an entry whose name is its own shows only the name.
  void sameRecentNamesShowTheirFolders() {
    WindowHarness window(work_->data());
    QVERIFY(window.ShowAndActivate());
    // "song" and "Song" still count as the same name, so both get a folder. Rock and Jazz tell the
    // first two apart with one folder. The two Live entries share that folder, so each needs one
    // more ("one/Live", "two/Live"). "other" is alone and shows only its name.
    window.form().Options().RecentFiles = {"/music/Rock/song.mp3", "/music/Jazz/Song.mp3", "/old/one/Live/song.mp3",
                                           "/old/two/Live/song.mp3", "/music/Jazz/other.mp3"};
    emit window.find<QMenu>("filemenu")->aboutToShow();
    const QString dash = QStringLiteral(" \u2014 ");
    QCOMPARE(window.action("N11")->text(), QStringLiteral(" &1. song") + dash + QStringLiteral("Rock"));
    QCOMPARE(window.action("N21")->text(), QStringLiteral(" &2. Song") + dash + QStringLiteral("Jazz"));
    QCOMPARE(window.action("N31")->text(), QStringLiteral(" &3. song") + dash + QStringLiteral("one/Live"));
    QCOMPARE(window.action("N41")->text(), QStringLiteral(" &4. song") + dash + QStringLiteral("two/Live"));
    QCOMPARE(window.action("N51")->text(), QStringLiteral(" &5. other"));
  }

  // "frames = … s" beside each leave-silence spin edit says the spin edit's own value in seconds
  // whatever happened last: a remembered value the spin edit cannot hold, a file of another frame
  // length, an undo, a batch, Close.
  void leaveSecondsFollowTheirSpinEdit() {
    // The settings are written before the window exists so that it starts with them. 50000 is more
    // than Spin1 can hold, and −7 is below Spin2's range.
    tarnwick::AppOptions stored;
    stored.RememberLeave = 2;
    stored.NoChangeMode = 1;
    stored.LeaveFrames = {50000, -7};  // a damaged file
    QVERIFY(tarnwick::WriteSettings((work_->data() + QStringLiteral("/tarnwick.ini")).toStdString(), stored).Ok());
    WindowHarness window(work_->data());
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    window.form().SetSecondaryForms(&prompt, nullptr, nullptr);
    QVERIFY(window.ShowAndActivate());
    auto* spin1 = window.find<QSpinBox>("Spin1");
    auto* spin2 = window.find<QSpinBox>("Spin2");
    // Recomputes each label from its spin box's current value and the given frame length, and logs
    // any label that differs.
    const auto agree = [&](double frameSeconds) {
      for (auto [spin, label] : {std::pair{spin1, "LabFraL"}, std::pair{spin2, "LabFraR"}}) {
        const QString expected =
            QStringLiteral("frames = ") + SecondsText(spin->value() * frameSeconds) + QStringLiteral(" s");
        if (window.find<QLabel>(label)->text() != expected) {
          qWarning() << window.find<QLabel>(label)->text() << "for" << spin->value() << "frames";
          return false;
        }
      }
      return true;
    };
    // About 0.026122 s per frame at 44.1 kHz, and 0.036 s at 32 kHz.
    const double at44k = 1152.0 / 44100;
    const double at32k = 1152.0 / 32000;
    const QString loud44k = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("a.mp3"));
    const QString other44k = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("b.mp3"));
    const QString mono32k = Copy(QStringLiteral("cbr64_mono_32k.mp3"), QStringLiteral("c.mp3"));

    window.Open({loud44k});
    // The stored values are clamped to the spin boxes' range, and the clamped value is written
    // back to the options, so the trim uses what is shown.
    QCOMPARE(spin1->value(), spin1->maximum());
    QCOMPARE(spin2->value(), 0);
    QCOMPARE(window.form().Options().LeaveFrames[0], spin1->maximum());  // the trim uses what is shown
    QVERIFY(agree(at44k));
    spin1->setValue(100);
    spin2->setValue(25);
    QVERIFY(agree(at44k));
    // Spin1 keeps 100, but its label changes from 100 × 0.026122 = "2.612 s" to 100 × 0.036 = "3.6
    // s".
    window.Open({mono32k});
    QCOMPARE(spin1->value(), 100);
    QVERIFY(agree(at32k));
    window.find<QPushButton>("cmfrup0")->click();
    window.action("UndoMenu")->trigger();
    QVERIFY(agree(at32k));
    window.Open({loud44k});
    // One file again and then two files, so the labels are checked after a single file and after a
    // batch load.
    window.Open({loud44k, other44k});
    QVERIFY(agree(at44k));
    window.form().Options().BatchSaveMode = 2;
    // One answer for each question the batch save may ask.
    window.port().answers = {tarnwick::MessageAnswer::Yes, tarnwick::MessageAnswer::Yes};
    // The prompt is clicked only if it was shown; otherwise the queued click does nothing.
    QTimer::singleShot(0, &prompt, [&prompt] {
      if (prompt.isVisible())
        QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    window.Save();
    QVERIFY(agree(at44k));
    window.action("CloseMenu")->trigger();
    // Close sets Spin1 to 0, and the label must read "frames = 0 s" at the frame length last used.
    QCOMPARE(spin1->value(), 0);
    QVERIFY(agree(at44k));
  }

  void windowCarriesTheProgramIcon() {
    WindowHarness window(work_->data());
    const QIcon icon = window.form().windowIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(64, 64).toImage();
    QCOMPARE(image.size(), QSize(64, 64));
    // The corner pixel is transparent and a pixel near the top middle is opaque and more blue than
    // red.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // the tile's rounded corner
    const QRgb tile = image.pixel(32, 5);
    QCOMPARE(qAlpha(tile), 255);
    QVERIFY(qBlue(tile) > qRed(tile));
  }
};

QTEST_MAIN(WindowDesktopTest)
#include "window_desktop_test.moc"
