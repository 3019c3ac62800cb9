// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven by object name: loading, the trim controls, options, Esc, close, drops.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/settings_file.h"
#include "output/trim_plan.h"
#include "private_home.h"
#include "ui/click_label.h"
#include "window_harness.h"

using tarnwick::ui::testing::WindowHarness;

namespace {

const QString kFixtures = QStringLiteral(TARNWICK_FIXTURE_DIR);
// 155 frames at 44.1 kHz, joint stereo, 128 kbps (ffprobe counts the same frames).
const char* const kPlainInfo = "44.1 KHz, JOINT STEREO, 128 kbps, 4.049 sec";

// Delivers a drop of local files straight to the widget with sendEvent, without a real drag; both
// events are handled before sendEvent returns, so the mime data built here can be deleted right
// after the second call.
void SendDrop(QWidget* target, const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls.push_back(QUrl::fromLocalFile(path));
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  // As a real drag does: entering first, then the drop.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  // Deleted only after both events have been handled; the two stack events point at this object
  // and go out of scope after it, without being used again.
  delete mime;
}

// Sends only the key press, with no release; the tests check what the window does with the press
// alone.
void SendEscape(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls initMain before it creates the application object, so UsePrivateHome is in place
  // before any window of these tests is built.
  static void initMain() { tarnwick::ui::testing::UsePrivateHome(); }

 private:
  // A fresh temporary folder for each test function, made in init and removed in cleanup; data_ is
  // its "data" subfolder, where the settings file tarnwick.ini is checked.
  std::unique_ptr<QTemporaryDir> work_;
  QString data_;

  // A copy of a fixture in the test's own folder.
  QString Copy(const QString& fixture, const QString& name, const QString& folder = {}) {
    // An empty folder means the test's own root; mkpath also builds nested folders such as the
    // six-level one of longPathIsShortenedFromTheFront. The copy's result is not checked, so a
    // missing fixture shows up later as a failed analysis.
    const QString dir = folder.isEmpty() ? work_->path() : folder;
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + name;
    QFile::copy(kFixtures + QLatin1Char('/') + fixture, target);
    return target;
  }

  // Opens `path` through the open command and its (scripted) dialog.
  static void Open(WindowHarness& window, const QString& path) {
    // The answer is queued before the click so it is there when the open button asks the scripted
    // dialog for a name; the tests check the analysis right after Open, so the click returns only
    // once loading has ended.
    window.dialogs().openAnswers.push_back({path});
    QTest::mouseClick(window.find<QPushButton>("openbut"), Qt::LeftButton);
  }

 private slots:
  void init() {
    // Each test gets its own folder, so settings, recent lists and copied songs never carry over
    // from one test to the next.
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    data_ = work_->path() + QStringLiteral("/data");
    QDir().mkpath(data_);
  }

  void cleanup() { work_.reset(); }

  // A file of the lower sample rates (MPEG-2 at 22.05 kHz) is loaded like any other: its line, its
  // methods' frames as seconds of its own frames, and its picture.
  void loadsAFileOfTheLowerSampleRates() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // The file is copied under a new name, so the window only ever sees the copy.
    Open(window, Copy(QStringLiteral("speech_lsf_cbr32_22k.mp3"), QStringLiteral("speech.mp3")));
    QVERIFY(window.form().Analysis().AnalysisOk);
    // 3.318 s matches 127 frames of 576 samples at 22,050 Hz (127 × 576 / 22,050 = 3.3176), not
    // the 1152-sample frames of the 44.1 kHz files.
    QCOMPARE(window.find<QLabel>("LabInfo")->text(), QStringLiteral("22.05 KHz, JOINT STEREO, 32 kbps, 3.318 sec"));
    QVERIFY(window.form().Silence().At(tarnwick::Method::M2, tarnwick::Side::Begin) > 0);
    // Every seconds value of the window is counted in 576-sample frames at 22,050 Hz.
    QVERIFY(window.form().Session().Rules().Timing() == (tarnwick::FrameTiming{tarnwick::MpegVersion::Mpeg2, 0}));
    QVERIFY(window.form().CurrentPicture().HasStrips());
  }

  void loadOneFileShowsInformationAndRemovalBoxes() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // This fixture carries both tag kinds that the boxes below test, so exactly the head and foot
    // boxes become enabled.
    const QString path = Copy(QStringLiteral("tagged_id3v2_id3v1_44k.mp3"), QStringLiteral("tagged.mp3"));
    Open(window, path);

    QCOMPARE(window.dialogs().openRequests.size(), size_t{1});
    const auto& request = window.dialogs().openRequests.front();
    QCOMPARE(request.title, QStringLiteral(" - choose source file[s] - "));
    QCOMPARE(request.filters, QStringList({QStringLiteral("mp3 files (*.mp3)"), QStringLiteral("all files (*)")}));
    QCOMPARE(request.defaultSuffix, QStringLiteral("mp3"));

    QVERIFY(window.form().Analysis().AnalysisOk);
    QCOMPARE(window.find<QLabel>("LabInfo")->text(), QString::fromLatin1(kPlainInfo));
    QCOMPARE(window.find<QLabel>("LabInfo")->toolTip(),
             QStringLiteral("Info about the source file (changes not taken into account)"));
    QCOMPARE(window.find<QLabel>("LabFilename")->text(), path);
    QCOMPARE(window.find<QLabel>("LabFilename")->toolTip(), QStringLiteral("source filename"));
    struct Case {
      const char* name;
      bool enabled;
    };
    // Only the two tag kinds the file has are enabled, and none of the six boxes is checked after
    // a load.
    for (const Case& c : {Case{"headtagcheck", true}, Case{"Foottagcheck", true}, Case{"Lyric3Check", false},
                          Case{"RiffCheck", false}, Case{"UheadCheck", false}, Case{"UfootCheck", false}}) {
      QCheckBox* box = window.find<QCheckBox>(c.name);
      QVERIFY2(box->isEnabled() == c.enabled, c.name);
      QVERIFY2(!box->isChecked(), c.name);
    }
    // The view buttons follow the same tags; playsrcbut is enabled while playbut is not.
    for (const Case& c : {Case{"ButVht", true}, Case{"ButVft", true}, Case{"ButVly", false}, Case{"ButVuh", false},
                          Case{"ButVuf", false}, Case{"reloadbut", true}, Case{"savebut", true},
                          Case{"playsrcbut", true}, Case{"playbut", false}}) {
      QVERIFY2(window.find<QPushButton>(c.name)->isEnabled() == c.enabled, c.name);
    }
    QVERIFY(window.action("CloseMenu")->isEnabled());
    // The first recent entry shows the bare name, without folder or extension, after its "&1"
    // access key.
    QCOMPARE(window.action("N11")->text(), QStringLiteral(" &1. tagged"));
    // LastOpenDir keeps a trailing slash after the folder of the opened file.
    QCOMPARE(window.form().Options().LastOpenDir, (work_->path() + QLatin1Char('/')).toStdString());
    QCOMPARE(window.form().Options().RecentFiles[0], path.toStdString());
    // The settings file exists in data_ once the load is done.
    QVERIFY(QFile::exists(data_ + QStringLiteral("/tarnwick.ini")));
    QVERIFY(window.port().messages.empty());
  }

  void loadFolderEntersMultiMode() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // The folder holds three mp3 copies and one text file.
    const QString folder = work_->path() + QStringLiteral("/album");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
      Copy(QStringLiteral("cbr128_joint_44k.mp3"), QString::fromLatin1(name), folder);
    }
    QFile note(folder + QStringLiteral("/notes.txt"));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    // Dropping a folder enters multi mode with the folder's mp3 files only: notes.txt is not
    // counted, so Count is 3 and FolderCount 1.
    SendDrop(&window.form(), {folder});

    QCOMPARE(window.form().Files().Count, 3);
    QCOMPARE(window.form().Files().FolderCount, 1);
    QCOMPARE(window.find<QLabel>("LabFilename")->text(), QStringLiteral("3 files loaded"));
    QCOMPARE(window.find<QLabel>("LabInfo")->text(), QStringLiteral("batch processing"));
    QVERIFY(!window.find<QPushButton>("reloadbut")->isEnabled());
    QVERIFY(window.find<QPushButton>("savebut")->isEnabled());
    QVERIFY(window.find<QGroupBox>("BoxLeft")->isEnabled());
    // Batch mode has no single file length, so the net trim reads "trim:n/a" and is dimmed, while
    // the trim box keeps "0" and the manual choice.
    QCOMPARE(window.find<QLabel>("LabTotL")->text(), QStringLiteral("trim:n/a"));
    QVERIFY(!window.find<QLabel>("LabTotL")->isEnabled());
    QCOMPARE(window.find<QLineEdit>("TrimBox1")->text(), QStringLiteral("0"));
    QVERIFY(window.find<QRadioButton>("Rmanual1")->isChecked());

    // A double-click on the name lists every full name after a counting header and a blank line,
    // joined by "\r\n"; three names fit on one page, shown with style 64.
    QTest::mouseDClick(window.find<QLabel>("LabFilename"), Qt::LeftButton);
    QCOMPARE(window.port().messages.size(), size_t{1});
    const auto& shown = window.port().messages.front();
    QCOMPARE(shown.caption, std::string("batch processing"));
    QCOMPARE(shown.style, uint16_t{64});
    const std::string expected = "DISPLAYING FULL FILENAMES 1-3 (of 3):\r\n\r\n" + (folder + "/a.mp3").toStdString() +
                                 "\r\n" + (folder + "/b.mp3").toStdString() + "\r\n" +
                                 (folder + "/c.mp3").toStdString();
    QCOMPARE(shown.text, expected);

    // The information line of batch mode has nothing to show.
    QTest::mouseDClick(window.find<QLabel>("LabInfo"), Qt::LeftButton);
    // Still one message: the second double-click showed nothing.
    QCOMPARE(window.port().messages.size(), size_t{1});
  }

  void fullNamesComeInPagesOfTen() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString folder = work_->path() + QStringLiteral("/many");
    for (int i = 0; i < 25; ++i) {
      // Names t00 to t24, two digits each.
      Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("t%1.mp3").arg(i, 2, 10, QLatin1Char('0')), folder);
    }
    SendDrop(&window.form(), {folder});
    QCOMPARE(window.form().Files().Count, 25);

    QTest::mouseDClick(window.find<QLabel>("LabFilename"), Qt::LeftButton);
    const auto& pages = window.port().messages;
    // 25 names at ten a page make three pages: 1-10, 11-20 and 21-25. Pages before the last end
    // with the continue prompt and use style 65, the last uses 64.
    QCOMPARE(pages.size(), size_t{3});
    QVERIFY(pages[0].text.rfind("DISPLAYING FULL FILENAMES 1-10 (of 25):", 0) == 0);
    QVERIFY(pages[0].text.ends_with("\r\n\nPRESS OK TO CONTINUE."));
    QCOMPARE(pages[0].style, uint16_t{65});
    QVERIFY(pages[2].text.rfind("DISPLAYING FULL FILENAMES 21-25 (of 25):", 0) == 0);
    QCOMPARE(pages[2].style, uint16_t{64});

    // Cancel on the first page ends the display.
    window.port().messages.clear();
    // The queued Cancel answers the first page, so the display stops after one message.
    window.port().answers.push_back(tarnwick::MessageAnswer::Cancel);
    QTest::mouseDClick(window.find<QLabel>("LabFilename"), Qt::LeftButton);
    QCOMPARE(window.port().messages.size(), size_t{1});
  }

  void trimBoxStepButtonsAndMethods() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("plain.mp3")));
    QVERIFY(window.form().Analysis().AnalysisOk);
    // Limit is 155 / 2 - 1 = 76 frames for this 155-frame file, and every typed value is clamped
    // to it, as the std::min below expects.
    QCOMPARE(window.form().Silence().Limit, 155 / 2 - 1);
    QLineEdit* box = window.find<QLineEdit>("TrimBox1");

    struct Typed {
      const char* text;
      int32_t frames;
      const char* shown;  // the box afterwards
      const char* total;  // the net trim label
    };
    // Each frame here is 1152 samples at 44,100 Hz, about 0.026122 s. "0.5" is 19.14 frames,
    // rounded to 19, shown as 0.496 s; "2" is 76.56, rounded to 77, clamped to 76, so the box is
    // rewritten to 1.985. Unreadable or negative text counts 0 frames, yet the box keeps what was
    // typed.
    for (const Typed& t : {Typed{"0.5", 19, "0.5", "trim:0.496 s"}, Typed{"2", 77, "1.985", "trim:1.985 s"},
                           Typed{"abc", 0, "abc", "trim:0 s"}, Typed{"-1", 0, "-1", "trim:0 s"}}) {
      box->setText(QString::fromLatin1(t.text));
      QCOMPARE(window.form().Trim().TrimFrames[0], std::min(t.frames, window.form().Silence().Limit));
      QCOMPARE(box->text(), QString::fromLatin1(t.shown));
      QCOMPARE(window.find<QLabel>("LabTotL")->text(), QString::fromLatin1(t.total));
      QVERIFY(window.find<QRadioButton>("Rmanual1")->isChecked());
    }

    // About one second from an unreadable text: "less" gives 0, "more" 38 frames.
    box->setText(QStringLiteral("abc"));
    // The step buttons start from the frames, not from the text: "abc" counts 0, so down stays at
    // 0 and up adds about one second, 38 frames (38 × 0.026122 = 0.993 s), and the box is
    // rewritten in both cases.
    QTest::mouseClick(window.find<QPushButton>("cmsecdn0"), Qt::LeftButton);
    QCOMPARE(window.form().Trim().TrimFrames[0], 0);
    QCOMPARE(box->text(), QStringLiteral("0"));
    box->setText(QStringLiteral("abc"));
    QTest::mouseClick(window.find<QPushButton>("cmsecup0"), Qt::LeftButton);
    QCOMPARE(window.form().Trim().TrimFrames[0], 38);
    QCOMPARE(box->text(), QStringLiteral("0.993"));
    // The frame buttons step by one frame, and the manual method's own value follows the box (39),
    // so Manual can give it back later.
    QTest::mouseClick(window.find<QPushButton>("cmfrup0"), Qt::LeftButton);
    QCOMPARE(window.form().Trim().TrimFrames[0], 39);
    QCOMPARE(window.form().Silence().At(tarnwick::Method::Manual, tarnwick::Side::Begin), 39);
    QTest::mouseClick(window.find<QPushButton>("cmfrdn0"), Qt::LeftButton);
    QCOMPARE(window.form().Trim().TrimFrames[0], 38);

    // A method takes its own frames; Manual gives back the hand-set value.
    QTest::mouseClick(window.find<QRadioButton>("Rmet12"), Qt::LeftButton);
    QCOMPARE(window.form().Trim().TrimFrames[1], window.form().Silence().At(tarnwick::Method::M1, tarnwick::Side::End));
    QCOMPARE(window.form().Trim().SelectedMethod[1], tarnwick::Method::M1);
    QTest::mouseClick(window.find<QRadioButton>("Rmanual1"), Qt::LeftButton);
    QCOMPARE(window.form().Trim().TrimFrames[0], 38);

    // Leave-silence frames: shown in seconds beside the spin edit and taken off the net trim.
    window.find<QSpinBox>("Spin1")->setValue(10);
    QCOMPARE(window.form().Options().LeaveFrames[0], 10);
    QCOMPARE(window.find<QLabel>("LabFraL")->text(), QStringLiteral("frames = 0.261 s"));
    QCOMPARE(window.find<QLabel>("LabTotL")->text(), QStringLiteral("trim:0.731 s"));
  }

  // The trim box holds six characters. Beyond 1000 s a step's seconds do not fit ("1000.02" shows
  // as "1000.0"), yet each step goes on from the frame the last one reached.
  void stepsGoOnBeyondWhatTheTrimBoxCanShow() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // Two files put the window in batch mode, where no file length clamps the trim (a single file
    // here stops at 76 frames), so 1000 s can be typed.
    const QString folder = work_->path() + QStringLiteral("/long");
    for (const char* name : {"a.mp3", "b.mp3"}) {
      Copy(QStringLiteral("cbr128_joint_44k.mp3"), QString::fromLatin1(name), folder);
    }
    SendDrop(&window.form(), {folder});
    QCOMPARE(window.form().Files().Count, 2);
    QLineEdit* box = window.find<QLineEdit>("TrimBox1");
    box->setText(QStringLiteral("1000"));
    // 1000 × 44,100 / 1152 = 38,281.25 frames, rounded to 38281.
    QCOMPARE(window.form().Trim().TrimFrames[0], 38281);  // 1000 s at 44.1 kHz
    for (int step = 1; step <= 3; ++step) {
      QTest::mouseClick(window.find<QPushButton>("cmfrup0"), Qt::LeftButton);
      QCOMPARE(window.form().Trim().TrimFrames[0], 38281 + step);
    }
    // The box still shows only six characters, while the rules hold the text of the full 38284
    // frames.
    QCOMPARE(box->text(), QStringLiteral("1000.0"));
    QCOMPARE(window.form().Session().Rules().TrimText(tarnwick::Side::Begin),
             tarnwick::FramesToSecondsText(38284, tarnwick::FrameTiming{}));
    QTest::mouseClick(window.find<QPushButton>("cmfrdn0"), Qt::LeftButton);
    // The down step starts from 38284, the frame the last up step reached, not from what the box
    // shows.
    QCOMPARE(window.form().Trim().TrimFrames[0], 38283);
  }

  void autoUseKeepsTheManualValueAcrossLoads() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("one.mp3")));
    // Cuse02 stores 0x10 in AutoUse, so the end side's manual value carries over to the next load.
    QTest::mouseClick(window.find<QCheckBox>("Cuse02"), Qt::LeftButton);
    QCOMPARE(window.form().Options().AutoUse, uint8_t{0x10});
    window.find<QLineEdit>("TrimBox2")->setText(QStringLiteral("1"));
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
    // "1" in the end box is 38.28 frames, rounded to 38.
    QCOMPARE(window.form().Trim().TrimFrames[1], 38);

    Open(window, Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("two.mp3")));
    QVERIFY(window.form().Analysis().AnalysisOk);
    // After the second load the end side keeps its 38 frames, rewritten as 0.993 in its box, while
    // the beginning starts from 0.
    QCOMPARE(window.form().Trim().TrimFrames[1], 38);
    QCOMPARE(window.find<QLineEdit>("TrimBox2")->text(), QStringLiteral("0.993"));
    QVERIFY(window.find<QRadioButton>("Rmanual2")->isChecked());
    QVERIFY(window.find<QCheckBox>("Cuse02")->isChecked());
    // The beginning has no auto-use: it starts again from 0.
    QCOMPARE(window.form().Trim().TrimFrames[0], 0);
    QCOMPARE(window.find<QLineEdit>("TrimBox1")->text(), QStringLiteral("0"));

    // A second Auto-use box of the same side replaces the first.
    QTest::mouseClick(window.find<QCheckBox>("Cuse22"), Qt::LeftButton);
    QVERIFY(!window.find<QCheckBox>("Cuse02")->isChecked());
    QCOMPARE(window.form().Options().AutoUse, uint8_t{0x30});
  }

  // The level method is the fifth choice of each side: it decodes the loaded file's ends when it is
  // chosen, its Auto-use box stores nibble 5, and its threshold comes from the settings' companion
  // file (written only for a threshold other than the default).
  void levelMethodIsAFifthChoiceWithARememberedThreshold() {
    {
      // A first window is made and destroyed, so the settings file exists while the default
      // threshold has written no companion file.
      WindowHarness first(data_);
      QVERIFY(first.ShowAndActivate());
    }
    QVERIFY(QFile::exists(data_ + QStringLiteral("/tarnwick.ini")));
    QVERIFY(!QFile::exists(data_ + QStringLiteral("/tarnwick-level.ini")));
    {
      // The companion is written by hand with -20, and the next window reads it at start.
      QFile companion(data_ + QStringLiteral("/tarnwick-level.ini"));
      QVERIFY(companion.open(QIODevice::WriteOnly));
      companion.write("threshold_db=-20\n");
    }
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    QCOMPARE(window.form().Options().LevelThresholdDb, -20);
    QCOMPARE(window.find<QAction>("MenuLevel")->text(), QStringLiteral(" &Level method threshold (-20 dBFS)..."));
    Open(window, Copy(QStringLiteral("speech_cbr128_44k.mp3"), QStringLiteral("speech.mp3")));
    QVERIFY(window.form().Analysis().AnalysisOk);
    // No level data until the method is chosen: LevelAt is null right after the load.
    QCOMPARE(window.form().Session().File()->LevelAt(tarnwick::Side::Begin), nullptr);

    // Choosing Rlevel1 decodes the beginning with the -20 dBFS threshold, and its frames become
    // the beginning's trim.
    QTest::mouseClick(window.find<QRadioButton>("Rlevel1"), Qt::LeftButton);
    QCOMPARE(window.form().Trim().SelectedMethod[0], tarnwick::Method::Level);
    QVERIFY(window.form().Session().File()->LevelAt(tarnwick::Side::Begin) != nullptr);
    QCOMPARE(window.form().Session().LevelThresholdDb(tarnwick::Side::Begin), -20.0);
    const int32_t frames = window.form().Silence().At(tarnwick::Method::Level, tarnwick::Side::Begin);
    QVERIFY(frames > 0);
    QCOMPARE(window.form().Trim().TrimFrames[0], frames);
    QVERIFY(window.find<QRadioButton>("Rlevel1")->isChecked());

    // Cuse42 stores 0x50, so the next file takes the level method at its end and decodes that end
    // by itself.
    QTest::mouseClick(window.find<QCheckBox>("Cuse42"), Qt::LeftButton);
    QCOMPARE(window.form().Options().AutoUse, uint8_t{0x50});
    // The next file takes the level method at the end by itself.
    Open(window, Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("two.mp3")));
    QCOMPARE(window.form().Trim().SelectedMethod[1], tarnwick::Method::Level);
    QVERIFY(window.form().Session().File()->LevelAt(tarnwick::Side::End) != nullptr);
    QVERIFY(window.find<QRadioButton>("Rlevel2")->isChecked());
  }

  void rememberLeaveNeverAndSession() {
    struct Case {
      const char* item;
      int spinAfterReload;
    };
    // With MenuRemNever the leave frames go back to 0 on reload; with MenuRemSession the 10 set by
    // hand stay.
    for (const Case& c : {Case{"MenuRemNever", 0}, Case{"MenuRemSession", 10}}) {
      WindowHarness window(data_);
      QVERIFY(window.ShowAndActivate());
      window.action(c.item)->trigger();
      Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("leave.mp3")));
      window.find<QSpinBox>("Spin1")->setValue(10);
      QTest::mouseClick(window.find<QPushButton>("reloadbut"), Qt::LeftButton);
      QVERIFY(window.form().Analysis().AnalysisOk);
      QCOMPARE(window.find<QSpinBox>("Spin1")->value(), c.spinAfterReload);
      QCOMPARE(window.form().Options().LeaveFrames[0], c.spinAfterReload);
    }
  }

  void closeKeepsReload() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("close.mp3")));
    // Closing empties the window and dims every control that needs a file, yet reload stays
    // enabled and brings the same file back.
    window.action("CloseMenu")->trigger();
    QCOMPARE(window.find<QLabel>("LabInfo")->text(), QStringLiteral("no file loaded"));
    QVERIFY(window.find<QLabel>("LabFilename")->text().isEmpty());
    QVERIFY(!window.find<QPushButton>("savebut")->isEnabled());
    QVERIFY(!window.action("CloseMenu")->isEnabled());
    QVERIFY(!window.find<QGroupBox>("BoxLeft")->isEnabled());
    QCOMPARE(window.find<QLabel>("LabTotL")->text(), QStringLiteral("trim:- s"));
    QVERIFY(window.find<QPushButton>("reloadbut")->isEnabled());

    QTest::mouseClick(window.find<QPushButton>("reloadbut"), Qt::LeftButton);
    QCOMPARE(window.find<QLabel>("LabInfo")->text(), QString::fromLatin1(kPlainInfo));
    QVERIFY(window.action("CloseMenu")->isEnabled());
  }

  void dropWhileBusyIsIgnored() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString first = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("first.mp3"));
    const QString second = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("second.mp3"));
    bool dropped = false;
    // The port calls this hook while work runs; the flag makes the drop happen once, on the first
    // call that finds Processing true.
    window.port().onProcessEvents = [&](int) {
      if (dropped || !window.form().Processing()) return;
      dropped = true;
      SendDrop(&window.form(), {second});
    };
    Open(window, first);
    QVERIFY(dropped);
    // The drop sent during the analysis was ignored: the first file stays current and its analysis
    // still succeeds.
    QCOMPARE(window.form().Files().Current, first.toStdString());
    QVERIFY(window.form().Analysis().AnalysisOk);

    // The same drop when nothing runs is taken.
    window.port().onProcessEvents = nullptr;
    SendDrop(&window.form(), {second});
    QCOMPARE(window.form().Files().Current, second.toStdString());
  }

  void escapeDuringAnalysisLeavesNoFileWithoutMessage() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    bool pressed = false;
    // Escape sent to the trim box during the analysis stops it, leaves no file loaded and shows no
    // message; the menus are enabled again.
    window.port().onProcessEvents = [&](int) {
      if (pressed || !window.form().Processing()) return;
      pressed = true;
      SendEscape(window.find<QLineEdit>("TrimBox1"));
    };
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("esc.mp3")));
    QVERIFY(pressed);
    QVERIFY(!window.form().Analysis().AnalysisOk);
    QVERIFY(window.port().messages.empty());
    QCOMPARE(window.find<QLabel>("LabInfo")->text(), QStringLiteral("no file loaded"));
    QVERIFY(!window.find<QPushButton>("savebut")->isEnabled());
    QVERIFY(!window.form().IsBusy());
    QVERIFY(window.find<QMenu>("filemenu")->menuAction()->isEnabled());
    QVERIFY(window.find<QMenu>("optmenu")->menuAction()->isEnabled());
  }

  void closingDuringAnalysisStopsItAndWritesTheSettings() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString settings = data_ + QStringLiteral("/tarnwick.ini");
    bool closed = false;
    window.port().onProcessEvents = [&](int) {
      if (closed || !window.form().Processing()) return;
      closed = true;
      // The settings file is removed inside the hook, so finding it afterwards shows that closing
      // during the analysis wrote it again.
      QFile::remove(settings);
      window.form().close();
    };
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("closing.mp3")));
    QVERIFY(closed);
    QVERIFY(!window.form().Analysis().AnalysisOk);
    QTRY_VERIFY(!window.form().isVisible());
    QVERIFY(QFile::exists(settings));
  }

  void damagedSettingsAreReportedOnce() {
    QFile damaged(data_ + QStringLiteral("/tarnwick.ini"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Five bytes the settings reader fails on, as the expected error below shows.
    damaged.write("\x05\x00/ho", 5);
    damaged.close();
    const QString path = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("args.mp3"));

    WindowHarness window(data_, {path});
    // StartupError is set when the window is built; the first activation shows it as one message
    // and resets it to 0, and the command-line file is loaded all the same.
    QCOMPARE(window.form().StartupError(), uint8_t{3});
    QVERIFY(window.ShowAndActivate());
    QTRY_COMPARE(window.port().messages.size(), size_t{1});
    const auto& shown = window.port().messages.front();
    QCOMPARE(shown.text, std::string("Error reading the configuration file.\r\nOptions reset."));
    QCOMPARE(shown.caption, std::string(" error"));
    QCOMPARE(shown.style, uint16_t{48});
    // The command-line file is still loaded, and activating again shows nothing more.
    QCOMPARE(window.form().Files().Current, path.toStdString());
    QVERIFY(window.form().Analysis().AnalysisOk);
    QCOMPARE(window.form().StartupError(), uint8_t{0});
    // The wait gives any second report time to appear; the count must stay at one.
    QTest::qWait(400);
    QCOMPARE(window.port().messages.size(), size_t{1});
  }

  void saveNameFolderChoiceCanBeCancelled() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // A new window starts with SaveName1 checked and the menu item reading "Save as".
    QVERIFY(window.action("SaveName1")->isChecked());
    QCOMPARE(window.action("savemenu")->text(), QStringLiteral("&Save as"));

    // No folder answer is queued, so the dialog counts as cancelled: the choice falls back to
    // SaveName1 and bits 0x0C stay clear.
    window.action("SaveName4")->trigger();
    QCOMPARE(window.dialogs().folderTitles.size(), size_t{1});
    QCOMPARE(window.dialogs().folderTitles.front(), QStringLiteral("choose same-named-files save folder"));
    QVERIFY(window.action("SaveName1")->isChecked());
    QVERIFY(!window.action("SaveName4")->isChecked());
    QCOMPARE(window.form().Options().OptFlags & 0x0C, 0);

    // With a folder answer SaveName4 sets both 0x0C bits, stores the folder as SameNameDir and the
    // save item drops its "as".
    window.dialogs().folderAnswers.push_back(work_->path());
    window.action("SaveName4")->trigger();
    QVERIFY(window.action("SaveName4")->isChecked());
    QVERIFY(!window.action("SaveName1")->isChecked());
    QCOMPARE(window.form().Options().OptFlags & 0x0C, 0x0C);
    QCOMPARE(window.form().Options().SameNameDir, work_->path().toStdString());
    QCOMPARE(window.action("savemenu")->text(), QStringLiteral("&Save"));
  }

  void optionItemsSetTheirBits() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // The default flags are 0x32, with MenuTry and MenuRemSession checked.
    const uint8_t start = window.form().Options().OptFlags;
    QCOMPARE(start, uint8_t{0x32});
    QVERIFY(window.action("MenuTry")->isChecked());
    QVERIFY(window.action("MenuRemSession")->isChecked());

    // Each item changes only its own bits: MenuPrompt sets the low two bits to 1 (unchecking
    // MenuTry), MenuAutoRem clears 0x10, MenuM3u sets 0x40, and MenuDefCall clears 0xC0 and
    // unchecks MenuM3u, so those two share the same bits.
    window.action("MenuPrompt")->trigger();
    QCOMPARE(window.form().Options().OptFlags & 0x03, 1);
    QVERIFY(!window.action("MenuTry")->isChecked());
    window.action("MenuAutoRem")->trigger();
    QCOMPARE(window.form().Options().OptFlags & 0x10, 0);
    QVERIFY(!window.action("MenuAutoRem")->isChecked());
    window.action("MenuM3u")->trigger();
    QCOMPARE(window.form().Options().OptFlags & 0x40, 0x40);
    window.action("MenuDefCall")->trigger();
    QCOMPARE(window.form().Options().OptFlags & 0xC0, 0);
    QVERIFY(window.action("MenuDefCall")->isChecked());
    QVERIFY(!window.action("MenuM3u")->isChecked());
  }

  // Sample-exact output lives in bit 2 of the leave-method byte; the other bits stay as read, and
  // a settings file of an older version (bit 2 clear) starts with the item off.
  void exactOutputItemKeepsItsOwnBit() {
    // 0x02 has bit 2 clear, as an older settings file would, and 0x86 has it set; two triggers
    // must give back the stored byte exactly, so no other bit is changed.
    for (const uint8_t stored : {uint8_t{0x02}, uint8_t{0x86}}) {
      tarnwick::AppOptions options;
      options.LeaveMethod = stored;
      // The settings are written before the window is built, so the window reads them at start.
      QVERIFY(tarnwick::WriteSettings(data_.toStdString() + "/" + tarnwick::kSettingsFileName, options).Ok());
      WindowHarness window(data_);
      QVERIFY(window.ShowAndActivate());
      QAction* item = window.action("MenuExact");
      QCOMPARE(item->text(), QStringLiteral(" Sample-e&xact output (gapless)"));
      QVERIFY(item->isCheckable());
      QVERIFY(!item->toolTip().isEmpty());
      QVERIFY(item->whatsThis().startsWith(QStringLiteral("Sample-exact output:\n")));
      QCOMPARE(item->isChecked(), (stored & 0x04) != 0);
      item->trigger();
      QCOMPARE(window.form().Options().LeaveMethod, uint8_t(stored ^ 0x04));
      item->trigger();
      QCOMPARE(window.form().Options().LeaveMethod, stored);
    }
  }

  void helpButtonsExplainTheirRow() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // The "?" buttons sit in boxes that are dimmed while nothing is loaded.
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("help.mp3")));
    struct Case {
      const char* button;
      const char* start;
    };
    // Each help text starts with its method's heading and is shown with caption "help" and style
    // 64.
    for (const Case& c : {Case{"ButWada1", "Method 0 (manual):\r\n\n"}, Case{"ButWada7", "Method 2:\r\n\n"},
                          Case{"ButWada8", "Method 3:\r\n\nAggressive"}}) {
      window.port().messages.clear();
      QTest::mouseClick(window.find<QPushButton>(c.button), Qt::LeftButton);
      QCOMPARE(window.port().messages.size(), size_t{1});
      QVERIFY2(window.port().messages[0].text.rfind(c.start, 0) == 0, c.button);
      QCOMPARE(window.port().messages[0].caption, std::string("help"));
      QCOMPARE(window.port().messages[0].style, uint16_t{64});
    }
  }

  void informationLineDoubleClick() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // With nothing loaded a double-click on the information line shows nothing; once a file is
    // loaded it shows the same line as a message.
    QTest::mouseDClick(window.find<QLabel>("LabInfo"), Qt::LeftButton);
    QVERIFY(window.port().messages.empty());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("info.mp3")));
    QTest::mouseDClick(window.find<QLabel>("LabInfo"), Qt::LeftButton);
    QCOMPARE(window.port().messages.size(), size_t{1});
    QCOMPARE(window.port().messages[0].text, std::string(kPlainInfo));
    QCOMPARE(window.port().messages[0].caption, std::string("source file information:"));
  }

  void failedLoadShowsTheErrorAndKeepsReload() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString path = work_->path() + QStringLiteral("/missing.mp3");
    // A drop of a missing file shows one "Warning!" message with style 48, and reload stays
    // enabled though nothing is loaded.
    SendDrop(&window.form(), {path});
    QCOMPARE(window.port().messages.size(), size_t{1});
    QVERIFY(window.port().messages[0].text.rfind("Error processing file:\r\n ", 0) == 0);
    QCOMPARE(window.port().messages[0].caption, std::string("Warning!"));
    QCOMPARE(window.port().messages[0].style, uint16_t{48});
    QCOMPARE(window.find<QLabel>("LabInfo")->text(), QStringLiteral("no file loaded"));
    QVERIFY(window.find<QPushButton>("reloadbut")->isEnabled());
    QVERIFY(!window.find<QPushButton>("savebut")->isEnabled());
  }

  void closingWhileTheErrorIsShownStillCloses() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // The hook closes the window while the error message is being shown; the window must still end
    // up hidden.
    window.port().onMessage = [&] { window.form().close(); };
    SendDrop(&window.form(), {work_->path() + QStringLiteral("/missing.mp3")});
    QCOMPARE(window.port().messages.size(), size_t{1});
    QTRY_VERIFY(!window.form().isVisible());
  }

  void heldStepButtonRepeatsFasterAndStops() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("repeat.mp3")));
    QPushButton* up = window.find<QPushButton>("cmfrup1");
    auto* timer = window.form().findChild<QTimer*>(QStringLiteral("ButtonTimer"));
    // Pressing starts ButtonTimer; while held the frames rise by at least three and the interval
    // drops below 220 ms. Release stops the timer and sets it back to 220.
    QTest::mousePress(up, Qt::LeftButton);
    QVERIFY(timer->isActive());
    QTRY_VERIFY(window.form().Trim().TrimFrames[1] >= 3);
    QVERIFY(timer->interval() < 220);
    QTest::mouseRelease(up, Qt::LeftButton);
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->interval(), 220);
    const int32_t frames = window.form().Trim().TrimFrames[1];
    // The box shows the seconds text of the frame the repeats reached, and the manual choice stays
    // checked.
    QCOMPARE(window.find<QLineEdit>("TrimBox2")->text(),
             QString::fromStdString(tarnwick::FramesToSecondsText(frames, tarnwick::FrameTiming{})));
    QVERIFY(window.find<QRadioButton>("Rmanual2")->isChecked());
    // The wait is longer than one full interval; no step may come after the release.
    QTest::qWait(300);
    QCOMPARE(window.form().Trim().TrimFrames[1], frames);
  }

  void longPathIsShortenedFromTheFront() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    QString folder = work_->path();
    // Six long folder names make a path wider than the label, so the front of it is cut to "..."
    // while the file name stays whole and the text fits the label's width.
    for (int i = 0; i < 6; ++i) folder += QStringLiteral("/a-rather-long-folder-name-%1").arg(i);
    const QString path = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("deep.mp3"), folder);
    Open(window, path);
    QLabel* label = window.find<QLabel>("LabFilename");
    QVERIFY(label->text().startsWith(QStringLiteral("...")));
    QVERIFY(label->text().endsWith(QStringLiteral("/deep.mp3")));
    QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
    QCOMPARE(label->toolTip(), QStringLiteral("source filename (double-click to see it full)"));
    // The double-click shows the full path in one message.
    QTest::mouseDClick(label, Qt::LeftButton);
    QCOMPARE(window.port().messages.size(), size_t{1});
    QCOMPARE(window.port().messages[0].text, path.toStdString());
    QCOMPARE(window.port().messages[0].caption, std::string("full filename:"));
  }

  void recentListKeepsFiveAndMovesAFileToTheHead() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // Names that do not exist still enter the list; their analysis reports the error.
    auto name = [this](const QString& base) { return work_->path() + QLatin1Char('/') + base; };
    // Six opens with room for five: x1 falls off, x6 is at the head and x2 last. The names need
    // not exist; their analysis reports an error, yet they still enter the list.
    for (int i = 1; i <= 6; ++i) Open(window, name(QStringLiteral("x%1.mp3").arg(i)));
    const auto& recent = window.form().Options().RecentFiles;
    QCOMPARE(recent[0], name(QStringLiteral("x6.mp3")).toStdString());
    QCOMPARE(recent[4], name(QStringLiteral("x2.mp3")).toStdString());

    // X4.MP3 matches x4.mp3 whatever the case; that entry moves to the head with its stored
    // spelling, and the entries before it shift down one place.
    Open(window, name(QStringLiteral("X4.MP3")));
    QCOMPARE(recent[0], name(QStringLiteral("x4.mp3")).toStdString());
    QCOMPARE(recent[1], name(QStringLiteral("x6.mp3")).toStdString());
    QCOMPARE(recent[2], name(QStringLiteral("x5.mp3")).toStdString());
    QCOMPARE(recent[3], name(QStringLiteral("x3.mp3")).toStdString());
    QCOMPARE(window.action("N11")->text(), QStringLiteral(" &1. x4"));

    // Recalling an entry loads that one file and leaves the order alone.
    window.action("N31")->trigger();
    QCOMPARE(window.form().Files().Current, recent[2]);
    QCOMPARE(recent[0], name(QStringLiteral("x4.mp3")).toStdString());
    // Opening the File menu disables entries whose file is gone.
    emit window.find<QMenu>("filemenu")->aboutToShow();
    QVERIFY(!window.action("N11")->isEnabled());
  }

  void commandLineNamesLoadOnFirstActivation() {
    const QString one = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("one.mp3"));
    const QString two = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("two.mp3"));
    // Names given to the harness wait for the first activation; two names load as multi mode.
    WindowHarness window(data_, {one, two});
    QCOMPARE(window.form().Files().Count, 0);
    QVERIFY(window.ShowAndActivate());
    QCOMPARE(window.form().Files().Count, 2);
    QVERIFY(window.form().Files().Multi);
    QCOMPARE(window.find<QLabel>("LabFilename")->text(), QStringLiteral("2 files loaded"));
    // Later activations load nothing again.
    window.form().activateWindow();
    QCOMPARE(window.form().Files().Loaded.size(), size_t{2});
    // The command line does not feed the recent list.
    QVERIFY(window.form().Options().RecentFiles[0].empty());
  }

  void escapeNeverReachesTheFocusedControl() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    Open(window, Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("keys.mp3")));
    QLineEdit* box = window.find<QLineEdit>("TrimBox1");
    // Counts key presses that reach the box's filters and returns false so each goes on as usual.
    // Escape never reaches it while the digit does, so the escape is taken before the box sees it;
    // with nothing running it asks for no cancel either.
    struct KeyCounter : QObject {
      int escapes = 0;
      int others = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
          ++(static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape ? escapes : others);
        }
        return false;
      }
    } counter;
    box->installEventFilter(&counter);
    SendEscape(box);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(box, &digit);
    box->removeEventFilter(&counter);
    QCOMPARE(counter.escapes, 0);
    QCOMPARE(counter.others, 1);
    QVERIFY(!window.form().Flags().CancelRequested);
  }

  void clientSizeFollowsTheButtons() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    window.action("MenuPicture")->trigger();  // without the gain picture the window has its fixed size
    QWidget* client = window.find<QWidget>("client");
    // The client is five open buttons wide.
    QCOMPARE(client->width(), 5 * window.find<QPushButton>("openbut")->width());
    QGroupBox* remove = window.find<QGroupBox>("BoxRemove");
    // The space below BoxRemove equals its side margin, half of what is left of the width, plus
    // one pixel.
    QCOMPARE(client->height(),
             (client->width() - remove->width()) / 2 + 1 + remove->geometry().top() + remove->height());
    QCOMPARE(window.find<QGroupBox>("BoxLeft")->y(), window.find<QGroupBox>("BoxRight")->y());
    QCOMPARE(window.form().windowTitle(), QStringLiteral(" Tarnwick"));
    QCOMPARE(window.form().objectName(), QStringLiteral("mainform"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
