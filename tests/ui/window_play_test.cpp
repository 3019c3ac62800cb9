// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer buttons and the play commands of the main window. The player is a stand-in registered
// as the default mp3 player of the test's own desktop folders; it records the arguments it gets.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "decoded_output.h"
#include "private_home.h"
#include "support/standin_desktop.h"
#include "window_harness.h"

using tarnwick::testing::StandInDesktop;
using tarnwick::ui::testing::DecodesCleanly;
using tarnwick::ui::testing::WindowHarness;

namespace {

// Folder of the source fixtures, fixed at build time by the TARNWICK_FIXTURE_DIR macro; tests copy
// from it into their own temporary folder and never write into it.
const QString kFixtures = QStringLiteral(TARNWICK_FIXTURE_DIR);

}  // namespace

class WindowPlayTest : public QObject {
  Q_OBJECT

 public:
  // QTest calls initMain before it creates the application object, so the private home is in place
  // before any Qt code reads the user's folders.
  static void initMain() { tarnwick::ui::testing::UsePrivateHome(); }

 private:
  std::unique_ptr<QTemporaryDir> work_;
  // Rebuilt for each test, so a record left by one test can never be taken by the next.
  std::unique_ptr<StandInDesktop> desktop_;
  // Data folder handed to every WindowHarness; the preview, cut and list files are then looked for
  // under the form's DataDir.
  QString data_;

  // Copies a fixture into the work folder under a new name and returns the new path. QFile::copy
  // does not overwrite, so the name must be free; the loops that reuse names remove their files
  // before the next round.
  QString Copy(const QString& fixture, const QString& name) {
    const QString target = work_->path() + QLatin1Char('/') + name;
    QFile::copy(kFixtures + QLatin1Char('/') + fixture, target);
    return target;
  }

  // Queues the paths as the answer of the next open dialog, then clicks Open. The answer has to be
  // queued first, because the click asks the dialog at once.
  static void Open(WindowHarness& window, const QStringList& paths) {
    window.dialogs().openAnswers.push_back(paths);
    QTest::mouseClick(window.find<QPushButton>("openbut"), Qt::LeftButton);
  }

  // The arguments of the stand-in's run (it runs detached); a marker when no player came.
  QStringList TakeRecord() {
    // Taking the record empties it, so each play command is checked against its own run only. With
    // nothing recorded, the marker fills the list and a QCOMPARE prints that no player ran.
    const auto record = desktop_->TakeRecord();
    if (!record) return {QStringLiteral("<no player came>")};
    QStringList arguments;
    for (const std::string& argument : *record) arguments.push_back(QString::fromStdString(argument));
    return arguments;
  }

  // A file that cannot be opened yields the marker text rather than an empty array, so a missing
  // list fails the comparison visibly.
  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

 private slots:
  void init() {
    // isValid is false when the temporary folder could not be made, and the test stops there.
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    data_ = work_->path() + QStringLiteral("/data");
    QDir().mkpath(data_);
    const QString desktopRoot = work_->path() + QStringLiteral("/desktop");
    desktop_ = std::make_unique<StandInDesktop>(QFile::encodeName(desktopRoot).toStdString(), true);
  }
  void cleanup() {
    // The desktop is released first, while the folder that holds its root still exists; the
    // temporary folder goes after it.
    desktop_.reset();
    work_.reset();
  }

  // Loads a file with both ID3v2 and ID3v1 tags and clicks each tag viewer. Each click must give
  // exactly one message, with the tag's caption and text taken from that tag.
  void viewerButtonsShowTheTagsOfTheLoadedFile() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    Open(window, {Copy(QStringLiteral("tagged_id3v2_id3v1_44k.mp3"), QStringLiteral("tagged.mp3"))});
    QVERIFY(window.form().Analysis().AnalysisOk);
    struct Case {
      const char* button;
      const char* caption;
      const char* expectedText;
    };
    for (const Case& c : {Case{"ButVht", "ID3v2 (header) TAG CONTENT", "Tone"},
                          Case{"ButVft", "ID3v1 (footer) TAG CONTENT", "Tarnwick tests"}}) {
      auto* button = window.find<QPushButton>(c.button);
      QVERIFY(button->isEnabled());
      // Cleared before each click, so a count of one means this button's message alone.
      window.port().messages.clear();
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(window.port().messages.size(), size_t{1});
      QCOMPARE(window.port().messages[0].caption, std::string(c.caption));
      QVERIFY2(window.port().messages[0].text.find(c.expectedText) != std::string::npos,
               window.port().messages[0].text.c_str());
      // Both tags of this fixture hold this word, so each viewer must show more than the field
      // named in its case.
      QVERIFY(window.port().messages[0].text.find("Fixtures") != std::string::npos);
    }
    // No Lyrics3 tag or unknown data in this file: those buttons stay off.
    for (const char* name : {"ButVly", "ButVuh", "ButVuf"}) QVERIFY(!window.find<QPushButton>(name)->isEnabled());
  }

  void sourceTargetAndPreviewReachThePlayer() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    // The name holds a quote and $(...), so any shell quoting or expansion between the window and
    // the player would change the recorded argument.
    const QString source = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("it's a $(song).mp3"));
    Open(window, {source});
    QVERIFY(window.form().Analysis().AnalysisOk);

    QTest::mouseClick(window.find<QPushButton>("playsrcbut"), Qt::LeftButton);
    QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), source, QStringLiteral("--after")}));

    // With flags 4 the save writes beside the source under a " (1)" name, as the expected target
    // below shows. The 1 s trim at the start makes the save a real change.
    window.form().Options().OptFlags = 4;
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
    QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton);
    const QString target = work_->path() + QStringLiteral("/it's a $(song) (1).mp3");
    QVERIFY(QFileInfo::exists(target));
    QTest::mouseClick(window.find<QPushButton>("playbut"), Qt::LeftButton);
    QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), target, QStringLiteral("--after")}));

    window.action("PlayPreviewMenu")->trigger();
    // DataDir ends with its separator, as this plain concatenation relies on.
    const QString preview = QString::fromStdString(window.form().DataDir()) + QStringLiteral("tarnwick.Preview.mp3");
    QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), preview, QStringLiteral("--after")}));
    QVERIFY(DecodesCleanly(preview));
    QCOMPARE(QFileInfo(preview).size(), QFileInfo(target).size());  // the same trim as the save
    // No message box came at any step: each command went straight to the player.
    QVERIFY(window.port().messages.empty());
    QVERIFY(!window.form().IsBusy());
  }

  // The saved target belongs to the file it was written from: loading another file or Close forgets
  // it, and the play commands are enabled only for what is there to play.
  // "Play the cut" hands the player a file of the frames around each cut (their exact samples are
  // checked in the writer's tests); the window's close deletes them.
  void playTheCutHandsTheFramesAroundEachCut() {
    // Twelve back-to-back copies of one fixture give a source long enough for a 10 s trim at each
    // end.
    const QString source = work_->path() + QStringLiteral("/long.mp3");
    {
      QFile one(kFixtures + QStringLiteral("/speech_notag96_44k.mp3"));
      QVERIFY(one.open(QIODevice::ReadOnly));
      const QByteArray bytes = one.readAll();
      // The block closes both files, so all the bytes are on disk before the window loads the
      // source.
      QFile out(source);
      QVERIFY(out.open(QIODevice::WriteOnly));
      for (int k = 0; k < 12; ++k) out.write(bytes);  // about 40 s, back to back
    }
    QStringList cuts;
    {
      WindowHarness window(data_);
      QVERIFY(window.ShowAndActivate());
      // With nothing loaded there is nothing to cut, so the command starts disabled.
      QVERIFY(!window.action("PlayCutMenu")->isEnabled());
      Open(window, {source});
      QVERIFY(window.action("PlayCutMenu")->isEnabled());
      window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("10"));
      window.find<QLineEdit>("TrimBox2")->setText(QStringLiteral("10"));
      // A 10 s trim at the start and one at the end make two cuts, so two cut files are expected,
      // listed in cut order.
      window.action("PlayCutMenu")->trigger();
      const QString dataDir = QString::fromStdString(window.form().DataDir());
      cuts = {dataDir + QStringLiteral("tarnwick.Cut1.mp3"), dataDir + QStringLiteral("tarnwick.Cut2.mp3")};
      QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), cuts[0], cuts[1], QStringLiteral("--after")}));
      for (const QString& cut : cuts) {
        QVERIFY(DecodesCleanly(cut));
        // 3 s either side of the cut: about 6 s.
        const double seconds =
            tarnwick::ui::testing::ProbeAudio(cut, QStringLiteral("nb_read_packets"), true) * 1152.0 / 32000;
        // Packets times 1152 over 32000 gives seconds. 6 s is 6 × 32000 / 1152 ≈ 166.7 packets, so
        // the 5.9 to 6.1 s window accepts 164 to 169 packets.
        QVERIFY2(seconds > 5.9 && seconds < 6.1, qPrintable(QString::number(seconds)));
      }
      QVERIFY(window.port().messages.empty());
      // Closing the form is what removes the cut files. The block end then destroys the harness
      // before the files are checked.
      window.form().close();
    }
    for (const QString& cut : cuts) QVERIFY2(!QFileInfo::exists(cut), qPrintable(cut));
  }

  // Runs twice. One round opens a second file over the first; the other closes the first and
  // reloads it. In both, the saved target must be dropped.
  void theTargetIsForgottenWithItsFile() {
    struct Case {
      const char* name;
      bool closeFirst;  // Close, then reload the same file; else open another file
    };
    for (const Case& c : {Case{"another file", false}, Case{"close and reload", true}}) {
      WindowHarness window(data_);
      QVERIFY(window.ShowAndActivate());
      // Both copies are made in each round; the removal at the end of the round frees the names
      // for the next.
      const QString first = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("first.mp3"));
      const QString second = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("second.mp3"));
      Open(window, {first});
      window.form().Options().OptFlags = 4;
      window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
      QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton);
      QVERIFY(QFileInfo::exists(work_->path() + QStringLiteral("/first (1).mp3")));
      // After a save, Play target is enabled both as a button and as a menu item.
      QVERIFY(window.find<QPushButton>("playbut")->isEnabled());
      QVERIFY(window.action("playmenu")->isEnabled());

      // Every play command; after Close, none of them may stay enabled.
      const char* const playCommands[] = {"playsrcmenu", "playmenu",  "PlayPreviewMenu",
                                          "PlayCutMenu", "MenuPrev1", "MenuPrev2"};
      if (c.closeFirst) {
        window.action("CloseMenu")->trigger();
        QVERIFY2(window.form().LastSavedTarget().empty(), c.name);
        for (const char* button : {"playsrcbut", "playbut"}) {
          QVERIFY2(!window.find<QPushButton>(button)->isEnabled(), button);
        }
        for (const char* item : playCommands) QVERIFY2(!window.action(item)->isEnabled(), item);
        // Reload loads the closed file again, which is why the reload round's target is named
        // after the first file.
        QTest::mouseClick(window.find<QPushButton>("reloadbut"), Qt::LeftButton);
      } else {
        Open(window, {second});
      }
      QVERIFY2(window.form().Analysis().AnalysisOk, c.name);
      QVERIFY2(window.form().LastSavedTarget().empty(), c.name);
      QVERIFY2(window.find<QPushButton>("playsrcbut")->isEnabled(), c.name);
      QVERIFY2(!window.find<QPushButton>("playbut")->isEnabled(), c.name);
      QVERIFY2(!window.action("playmenu")->isEnabled(), c.name);
      // Triggered anyway to show that the disabled command starts no player: the record comes back
      // empty.
      window.action("playmenu")->trigger();
      QCOMPARE(TakeRecord(), QStringList({QStringLiteral("<no player came>")}));

      // A save of the file now loaded is what Play target plays.
      window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
      QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton);
      // The target follows the file loaded now: the first file in the reload round, the second
      // otherwise.
      const QString target =
          work_->path() + (c.closeFirst ? QStringLiteral("/first (1).mp3") : QStringLiteral("/second (1).mp3"));
      QVERIFY2(QFileInfo::exists(target), qPrintable(target));
      QVERIFY(window.find<QPushButton>("playbut")->isEnabled());
      QTest::mouseClick(window.find<QPushButton>("playbut"), Qt::LeftButton);
      QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), target, QStringLiteral("--after")}));
      QVERIFY(window.port().messages.empty());
      // Sources and outputs alike are removed. The next round's Copy can then write first.mp3 and
      // second.mp3 again, and it starts from a folder with no mp3 in it.
      for (const QString& name : QDir(work_->path()).entryList({QStringLiteral("*.mp3")}, QDir::Files)) {
        QFile::remove(work_->path() + QLatin1Char('/') + name);
      }
    }
  }

  // With sample-exact output on, the save tells the gapless play length, and the preview is the
  // very file the save wrote.
  void exactSaveTellsThePlayLengthAndThePreviewIsExactToo() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString source = Copy(QStringLiteral("speech_cbr128_44k.mp3"), QStringLiteral("speech.mp3"));
    Open(window, {source});
    QVERIFY(window.form().Analysis().AnalysisOk);
    // Turns sample-exact output on; from here on, the trim boxes take milliseconds.
    window.action("MenuExact")->trigger();
    window.form().Options().OptFlags = 4;
    // With exact output the boxes hold milliseconds: those of 38 and 19 frames.
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("992.65"));
    window.find<QLineEdit>("TrimBox2")->setText(QStringLiteral("496.33"));
    QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton);
    const QString target = work_->path() + QStringLiteral("/speech (1).mp3");
    QVERIFY(DecodesCleanly(target));
    // An exact output that needed no note is told in the status line alone.
    QVERIFY(window.port().messages.empty());
    // 126 frames, 38 and 19 of them cut.
    QCOMPARE(window.form().findChild<QLabel*>(QStringLiteral("LabSaved"))->text(),
             QStringLiteral("Saved: speech (1).mp3 \u2014 gapless 79,488 samples, 1.802 s"));

    window.action("PlayPreviewMenu")->trigger();
    const QString preview = QString::fromStdString(window.form().DataDir()) + QStringLiteral("tarnwick.Preview.mp3");
    QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), preview, QStringLiteral("--after")}));
    QFile saved(target);
    QFile previewed(preview);
    QVERIFY(saved.open(QIODevice::ReadOnly) && previewed.open(QIODevice::ReadOnly));
    // The preview matches the saved file byte for byte, not only in size as in the non-exact
    // preview test.
    QCOMPARE(previewed.readAll(), saved.readAll());
    QVERIFY(window.port().messages.empty());
  }

  // Two rounds: ASCII names first, then a name with ü. The first round writes the list
  // tarnwick.m3u, the second tarnwick.m3u8.
  void severalFilesGoThroughTheM3uOrM3u8List() {
    struct Case {
      QString secondName;
      const char* listName;
    };
    for (const Case& c :
         {Case{QStringLiteral("b.mp3"), "tarnwick.m3u"}, Case{QStringLiteral("M\u00fcller.mp3"), "tarnwick.m3u8"}}) {
      WindowHarness window(data_);
      QVERIFY(window.ShowAndActivate());
      const QString a = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("a.mp3"));
      const QString b = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), c.secondName);
      Open(window, {a, b});
      // Two loaded files make a batch, so Play source plays every loaded file.
      QVERIFY(window.form().Files().Multi);
      // With bit 64 set, the loaded files reach the player through a list in the data folder; the
      // other flag bits are kept.
      window.form().Options().OptFlags |= 64;
      QTest::mouseClick(window.find<QPushButton>("playsrcbut"), Qt::LeftButton);
      const QString list = QString::fromStdString(window.form().DataDir()) + QLatin1String(c.listName);
      QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), list, QStringLiteral("--after")}));
      // The list holds the #EXTM3U header, then each path in UTF-8, every line ended by CRLF.
      QCOMPARE(ReadAll(list), ("#EXTM3U\r\n" + a.toUtf8() + "\r\n" + b.toUtf8() + "\r\n"));

      // Without the list the player gets the files themselves.
      window.form().Options().OptFlags &= static_cast<uint8_t>(~64);
      window.action("PlayMulLoadMenu")->trigger();
      // Without the list, the loaded files come as separate arguments, in load order.
      QCOMPARE(TakeRecord(), QStringList({QStringLiteral("--before"), a, b, QStringLiteral("--after")}));
      // Removed so the next round can copy under a.mp3 again.
      QFile::remove(a);
      QFile::remove(b);
    }
  }
};

// QTEST_MAIN builds the application, calling initMain first, then runs every private slot as a
// test, with init before it and cleanup after it.
QTEST_MAIN(WindowPlayTest)
#include "window_play_test.moc"
