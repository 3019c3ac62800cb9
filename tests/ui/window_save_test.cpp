// SPDX-License-Identifier: GPL-3.0-or-later
// Saving from the main window: each save-as mode on a real file (every output decoded by ffmpeg),
// the "No changes" question, and a batch with a bad file that ends in the error list.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <cmath>
#include <memory>

#include "app/settings_file.h"
#include "decoded_output.h"
#include "private_home.h"
#include "ui/result_list_form.h"
#include "ui/secondary_forms.h"
#include "window_harness.h"

using tarnwick::MessageAnswer::No;
using tarnwick::MessageAnswer::Yes;
using tarnwick::ui::testing::DecodesCleanly;
using tarnwick::ui::testing::WindowHarness;

namespace {

// Fixture folder fixed at build time; the tests copy from it and write only into their temporary
// folder.
const QString kFixtures = QStringLiteral(TARNWICK_FIXTURE_DIR);

// QFileInfo::size gives 0 for a missing file, so the size checks here follow an existence check.
qint64 SizeOf(const QString& path) { return QFileInfo(path).size(); }

// The question asked before a save that would trim nothing; several tests compare message text
// against it.
const char* const kNothingTrimmed = "Nothing will be trimmed: both ends are set to 0 s. Save anyway?";

}  // namespace

// Drives WindowHarness saves. Some slots plug real TMultiSaveForm and TMerrorForm objects in
// through SetSecondaryForms; questions are answered from the harness's queued answers, and prompts
// from zero-delay timers set before Save.
class WindowSaveTest : public QObject {
  Q_OBJECT

 public:
  // Runs before the application object exists, so the private home is set before anything reads
  // settings.
  static void initMain() { tarnwick::ui::testing::UsePrivateHome(); }

 private:
  // Fresh per test; cleanup removes it along with everything written into it.
  std::unique_ptr<QTemporaryDir> work_;
  QString data_;

  // QFile::copy does not overwrite, so each name must be free in the work folder; the returned
  // path is used whether or not the copy happened.
  QString Copy(const QString& fixture, const QString& name) {
    const QString target = work_->path() + QLatin1Char('/') + name;
    QFile::copy(kFixtures + QLatin1Char('/') + fixture, target);
    return target;
  }

  // The answer must be queued before the click, because the click asks the open dialog at once.
  static void Open(WindowHarness& window, const QStringList& paths) {
    window.dialogs().openAnswers.push_back(paths);
    QTest::mouseClick(window.find<QPushButton>("openbut"), Qt::LeftButton);
  }

  // The tests check results right after this call, so the save, including any prompt and batch,
  // has run by the time the click returns.
  static void Save(WindowHarness& window) { QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton); }

  // A folder of two copies of a file without a seek-header frame (so ffprobe's frame count is the
  // batch's), dropped on the window.
  QString DropTwoCopies(WindowHarness& window, const QString& folderName) {
    // A folder rather than files is dropped, so the window loads its two copies as a batch.
    const QString folder = work_->path() + QLatin1Char('/') + folderName;
    QDir().mkpath(folder);
    for (const char* name : {"/a.mp3", "/b.mp3"}) {
      QFile::copy(kFixtures + QStringLiteral("/speech_notag96_44k.mp3"), folder + QString::fromLatin1(name));
    }
    window.form().DropFiles({folder});
    return folder;
  }

  // Saves the loaded batch, pressing OK in the prompt should it come up; true when it came up.
  static bool SaveThroughPrompt(WindowHarness& window, tarnwick::ui::TMultiSaveForm& prompt) {
    // Shared, so the flag lives as long as the timer's lambda, which holds a copy of the pointer,
    // even if that lambda ran after this function returned.
    const auto promptSeen = std::make_shared<bool>(false);
    // A zero-delay timer fires in the first event loop that runs: inside the prompt's modal loop
    // if the prompt opens, otherwise in the processEvents call below. With the prompt as context,
    // the timer is dropped if the prompt is destroyed.
    QTimer::singleShot(0, &prompt, [&prompt, promptSeen] {
      // Prompt not shown: there is nothing to press, and the flag stays false.
      if (!prompt.isVisible()) return;
      *promptSeen = true;
      QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    Save(window);
    QCoreApplication::processEvents();  // the timer has run, whether the prompt came or not
    return *promptSeen;
  }

 private slots:
  void init() {
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    // Data folder handed to each harness; the settings file is later read from the form's DataDir.
    data_ = work_->path() + QStringLiteral("/data");
    QDir().mkpath(data_);
  }
  void cleanup() { work_.reset(); }

  // Four save-as cases on one source, each in a fresh window. The output must exist, be smaller
  // than the source, decode, and be remembered as the last target, while the source stays
  // unchanged.
  void eachSaveAsModeWritesAPlayableTrimmedFile() {
    const QString sameNameDir = work_->path() + QStringLiteral("/same");
    const QString chosen = work_->path() + QStringLiteral("/picked/out.mp3");
    QDir().mkpath(sameNameDir);
    QDir().mkpath(work_->path() + QStringLiteral("/picked"));
    struct Case {
      uint8_t flags;  // save-as bits
      QString expected;
    };
    // The expected paths show the cases: 4 writes " (1)" beside the source, 8 a " trimmed" name
    // beside it, 12 the same name in SameNameDir, and 0 asks for the target in a save dialog.
    const std::vector<Case> cases = {
        {4, work_->path() + QStringLiteral("/song (1).mp3")},
        {8, work_->path() + QStringLiteral("/song trimmed.mp3")},
        {12, sameNameDir + QStringLiteral("/song.mp3")},
        {0, chosen},
    };
    const QString source = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("song.mp3"));
    const qint64 sourceSize = SizeOf(source);
    for (const Case& c : cases) {
      WindowHarness window(data_);
      QVERIFY(window.ShowAndActivate());
      Open(window, {source});
      QVERIFY(window.form().Analysis().AnalysisOk);
      window.form().Options().OptFlags = c.flags;
      // Stored with a trailing slash, as the other folder options are kept.
      window.form().Options().SameNameDir = sameNameDir.toStdString() + "/";
      window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
      // Nothing is saved yet in this window, so Play target starts off.
      QVERIFY(!window.find<QPushButton>("playbut")->isEnabled());
      // Only the dialog case gets a queued answer.
      if (c.flags == 0) window.dialogs().saveAnswers.push_back(chosen);
      Save(window);

      QVERIFY2(QFileInfo::exists(c.expected), qPrintable(c.expected));
      QVERIFY(SizeOf(c.expected) < sourceSize);  // a second of frames is gone
      QVERIFY(DecodesCleanly(c.expected));
      QCOMPARE(window.form().LastSavedTarget(), c.expected.toStdString());
      QVERIFY(window.find<QPushButton>("playbut")->isEnabled());
      QVERIFY(window.port().messages.empty());
      // The source keeps its size: every mode writes a separate file.
      QCOMPARE(SizeOf(source), sourceSize);
      if (c.flags == 0) {
        const auto& request = window.dialogs().saveRequests.at(0);
        QCOMPARE(request.title, QStringLiteral(" - choose target file - "));
        QCOMPARE(request.defaultSuffix, QStringLiteral("mp3"));
        // No save folder remembered yet: the source's folder, with a name that is not the source's.
        QCOMPARE(request.folder, work_->path());
        // The suggested name is the source's name with " (1)", so accepting it would not overwrite
        // the source.
        QCOMPARE(window.dialogs().saveSuggestions.at(0), QStringLiteral("song (1).mp3"));
        // Choosing a file in the dialog remembers its folder, with a trailing slash.
        QCOMPARE(window.form().Options().LastSaveDir, work_->path().toStdString() + "/picked/");
        // The new folder is in the settings file at once.
        tarnwick::AppOptions stored;
        const std::string settingsPath = window.form().DataDir() + tarnwick::kSettingsFileName;
        // The settings file is read back from disk into a fresh AppOptions, so the check sees what
        // was written rather than the window's memory.
        QCOMPARE(tarnwick::ReadSettings(settingsPath, stored, {1920, 1080}, "/"), tarnwick::StartupCode::None);
        QCOMPARE(stored.LastSaveDir, work_->path().toStdString() + "/picked/");
      }
      // The output is removed, so each case starts with only the source in the work folder.
      QFile::remove(c.expected);
    }
  }

  void cancelledDialogWritesNothing() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString source = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("song.mp3"));
    Open(window, {source});
    // Flags 0 open the save dialog; with no answer queued, it returns as cancelled.
    window.form().Options().OptFlags = 0;
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
    // Folder listing taken before the save and compared after it: nothing new may appear.
    const auto before = QDir(work_->path()).entryList(QDir::Files);
    Save(window);  // no answer scripted: cancelled
    QCOMPARE(window.dialogs().saveRequests.size(), size_t{1});
    QCOMPARE(QDir(work_->path()).entryList(QDir::Files), before);
    // Play target stays off, because a cancelled dialog sets no target.
    QVERIFY(!window.find<QPushButton>("playbut")->isEnabled());
  }

  // No trim is set, so the save would change nothing, and the window asks first.
  void noChangesAsksBeforeSaving() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString source = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("song.mp3"));
    const QString target = work_->path() + QStringLiteral("/song (1).mp3");
    Open(window, {source});
    window.form().Options().OptFlags = 4;
    // Answers are used one per question, in order. No must leave the target unwritten.
    window.port().answers = {No};
    Save(window);
    QCOMPARE(window.port().messages.size(), size_t{1});
    QCOMPARE(window.port().messages[0].text, std::string("No changes - do you still want to save?"));
    QCOMPARE(window.port().messages[0].caption, std::string("prompt"));
    QCOMPARE(window.port().messages[0].style, uint16_t{36});
    QVERIFY(!QFileInfo::exists(target));

    // The same question answered Yes; this time the target is written.
    window.port().answers = {Yes};
    Save(window);
    QVERIFY(QFileInfo::exists(target));
    // Every audio frame is kept; only the source's own seek-header frame (417 bytes) is left out.
    QVERIFY(SizeOf(source) - SizeOf(target) <= 417);
    // Sizes are integers, so less than size + 1 means the target is at most as large as the
    // source.
    QVERIFY(SizeOf(target) < SizeOf(source) + 1);
    QVERIFY(DecodesCleanly(target));
  }

  // A tag edited in another program between the load and Save: the window writes nothing from the
  // old analysis, analyses the file again and says so; the next Save writes the edited file.
  void aSourceEditedAfterTheLoadIsAnalysedAgain() {
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString source = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("song.mp3"));
    const QString target = work_->path() + QStringLiteral("/song (1).mp3");
    Open(window, {source});
    window.form().Options().OptFlags = 4;
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
    const qint64 before = SizeOf(source);
    // eyeD3 must be on the PATH. QProcess::execute returns the exit code, and -2 when the program
    // cannot start, so only a run that succeeded gives 0.
    QCOMPARE(QProcess::execute(QStringLiteral("eyeD3"),
                               {QStringLiteral("-Q"), QStringLiteral("--no-color"), QStringLiteral("--comment"),
                                QStringLiteral("edited meanwhile"), source}),
             0);
    // The added comment changes the file size, which shows the edit reached the file.
    QVERIFY(SizeOf(source) != before);
    Save(window);
    // This Save writes nothing and shows one message instead.
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(window.port().messages.size(), size_t{1});
    QCOMPARE(
        window.port().messages[0].text,
        std::string("The file changed since it was loaded and was analysed again; check the trim and save again."));
    QVERIFY(window.form().Analysis().AnalysisOk);
    // The new analysis saw the edited file: its recorded size is the size now on disk.
    QCOMPARE(window.form().Analysis().Layout.FileSize, SizeOf(source));

    // The trim is set again, as the message asks, before the next Save writes.
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
    Save(window);
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(DecodesCleanly(target));
  }

  void batchWithABadFileListsItInTheErrorList() {
    WindowHarness window(data_);
    // Real prompt and error forms, wired in before the window is shown; the third slot is left
    // empty.
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    tarnwick::ui::TMerrorForm errors(window.form().Options());
    window.form().SetSecondaryForms(&prompt, &errors, nullptr);
    QVERIFY(window.ShowAndActivate());
    const QString first = Copy(QStringLiteral("cbr128_joint_44k.mp3"), QStringLiteral("a.mp3"));
    const QString bad = work_->path() + QStringLiteral("/b.mp3");
    {
      QFile file(bad);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // 20,000 bytes of 'x' hold no MPEG frame sync, so b.mp3 cannot be processed and has to land
      // in the error list.
      file.write(QByteArray(20000, 'x'));
    }
    const QString third = Copy(QStringLiteral("vbr_joint_48k.mp3"), QStringLiteral("c.mp3"));
    Open(window, {first, bad, third});
    QVERIFY(window.form().Files().Multi);
    // Batch mode 1 gives " (1)" outputs beside each source, as the output paths below expect.
    window.form().Options().BatchSaveMode = 1;
    window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("0.5"));

    // The prompt comes up while the window waits; OK takes the " (1)" choice.
    bool promptSeen = false;
    // Runs once the prompt's modal loop spins. It records that the prompt is open while the main
    // window is disabled, then presses OK.
    QTimer::singleShot(0, &prompt, [&] {
      promptSeen = prompt.isVisible() && prompt.PromptOpen() && !window.form().isEnabled();
      QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    // Queued for the question that follows the run; Yes opens the error form.
    window.port().answers = {Yes};  // "Show details?"
    Save(window);
    QVERIFY(promptSeen);
    QVERIFY(window.form().isEnabled());

    const QString out1 = work_->path() + QStringLiteral("/a (1).mp3");
    const QString out3 = work_->path() + QStringLiteral("/c (1).mp3");
    QVERIFY(DecodesCleanly(out1));
    QVERIFY(DecodesCleanly(out3));
    QVERIFY(SizeOf(out1) < SizeOf(first));
    // The bad file has no output.
    QVERIFY(!QFileInfo::exists(work_->path() + QStringLiteral("/b (1).mp3")));
    QCOMPARE(window.find<QLabel>("LabFilename")->text(),
             QStringLiteral("3 files loaded, 3 files processed, 2 files saved."));
    // The button reads &Stop while a batch runs and &Save again once it ends.
    QCOMPARE(window.find<QPushButton>("savebut")->text(), QStringLiteral("&Save"));
    QVERIFY(!window.form().Processing());

    QCOMPARE(window.port().messages.back().text, std::string("There were errors during the process.\r\nShow details?"));
    QVERIFY(errors.isVisible());
    auto* list = errors.findChild<QListWidget*>(QStringLiteral("Lbox"));
    // One entry: only the bad file failed.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), bad);
    // Selecting the row fills the labels with that file's error.
    list->setCurrentRow(0);
    QCOMPARE(errors.findChild<QLabel*>(QStringLiteral("Lab1"))->text(), QStringLiteral("processing error:"));
    QVERIFY(!errors.findChild<QLabel*>(QStringLiteral("LabInfo"))->text().isEmpty());

    // The prompt closed with Esc: no batch runs and nothing more is written.
    QFile::remove(out1);
    // Esc closes the prompt without pressing OK.
    QTimer::singleShot(0, &prompt, [&] { QTest::keyClick(&prompt, Qt::Key_Escape); });
    const size_t shown = window.port().messages.size();
    Save(window);
    // After Esc the batch mode is back to 0: no run was chosen.
    QCOMPARE(window.form().Options().BatchSaveMode, uint8_t{0});
    // out1 was removed beforehand, so its absence shows no batch ran.
    QVERIFY(!QFileInfo::exists(out1));
    // No new message came either.
    QCOMPARE(window.port().messages.size(), shown);
  }

  // The commands that play several files follow the work: a batch's loaded files while it is
  // loaded, its saved files once it saved some; Close, another batch or one file end them.
  void multiplePlayCommandsFollowTheLoadedWork() {
    WindowHarness window(data_);
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    window.form().SetSecondaryForms(&prompt, nullptr, nullptr);
    QVERIFY(window.ShowAndActivate());
    // True only when every named action is enabled; the lambda below is its mirror, true only when
    // every named action is disabled.
    const auto enabled = [&window](std::initializer_list<const char*> names) {
      bool all = true;
      for (const char* name : names) all = all && window.action(name)->isEnabled();
      return all;
    };
    const auto disabled = [&window](std::initializer_list<const char*> names) {
      bool none = true;
      for (const char* name : names) none = none && !window.action(name)->isEnabled();
      return none;
    };
    QStringList files;
    for (const char* name : {"a.mp3", "b.mp3"}) {
      files.push_back(Copy(QStringLiteral("vbr_joint_48k.mp3"), QString::fromLatin1(name)));
    }
    // Two rounds on one window: the first ends the batch with Close, the second by opening a
    // single file.
    for (const bool close : {true, false}) {
      Open(window, files);
      // A loaded batch enables the load-side commands; the save-side ones stay off until a save.
      QVERIFY(enabled({"PlayMulLoadMenu", "MenuQue1", "CloseMenu"}));
      QVERIFY(disabled({"PlayMulSaveMenu", "MenuQue2"}));
      // Mode 2 writes ".trimmed" outputs, the names the stop test looks for.
      window.form().Options().BatchSaveMode = 2;
      window.port().answers = {Yes};  // "Nothing will be trimmed: ... Save anyway?"
      QVERIFY(SaveThroughPrompt(window, prompt));
      // Both files saved, so the save-side commands turn on.
      QCOMPARE(window.form().Batch().SavedCount, int64_t{2});
      QVERIFY(enabled({"PlayMulLoadMenu", "MenuQue1", "PlayMulSaveMenu", "MenuQue2"}));
      if (close) {
        window.action("CloseMenu")->trigger();
      } else {
        Open(window, {files[0]});  // one file
      }
      QVERIFY(disabled({"PlayMulLoadMenu", "MenuQue1", "PlayMulSaveMenu", "MenuQue2"}));
      // After Close nothing is loaded; after opening one file, its source can be played.
      QCOMPARE(window.find<QPushButton>("playsrcbut")->isEnabled(), !close);
    }
  }

  void stopEndsTheBatchAndKeepsNoPartialFile() {
    WindowHarness window(data_);
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    tarnwick::ui::TMerrorForm errors(window.form().Options());
    window.form().SetSecondaryForms(&prompt, &errors, nullptr);
    QVERIFY(window.ShowAndActivate());
    QStringList files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
      files.push_back(Copy(QStringLiteral("vbr_joint_48k.mp3"), QString::fromLatin1(name)));
    }
    Open(window, files);
    window.form().Options().BatchSaveMode = 2;
    // OK is pressed as soon as the prompt's loop runs.
    QTimer::singleShot(0, &prompt, [&] {
      QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    window.port().answers = {Yes};  // "Nothing will be trimmed: ... Save anyway?"
    // The first time the run lets events through, the user presses Stop.
    auto* savebut = window.find<QPushButton>("savebut");
    bool stopped = false;
    // The harness calls this hook whenever the run lets events through. It presses Stop once, and
    // only while the button reads &Stop, that is, while the batch runs.
    window.port().onProcessEvents = [&](int) {
      if (stopped || savebut->text() != QStringLiteral("&Stop")) return;
      stopped = true;
      QTest::mouseClick(savebut, Qt::LeftButton);
    };
    Save(window);
    QVERIFY(stopped);
    QVERIFY(window.form().Batch().Cancelled);
    // Fewer than three files saved: the stop took effect before the batch ended.
    QVERIFY(window.form().Batch().SavedCount < 3);
    QCOMPARE(savebut->text(), QStringLiteral("&Save"));
    QVERIFY(!window.form().Processing());
    // Only the question before the run: a stop is no error, so no "Show details?".
    QCOMPARE(window.port().messages.size(), size_t{1});
    QCOMPARE(window.port().messages[0].text, std::string(kNothingTrimmed));
    int written = 0;
    // Outputs are found by name, and each one that exists must decode, so none was left half
    // written.
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
      const QString out = work_->path() + QLatin1Char('/') + name + QStringLiteral(".trimmed.mp3");
      if (!QFileInfo::exists(out)) continue;
      ++written;
      QVERIFY(DecodesCleanly(out));
    }
    // The files on disk match the batch's own saved count.
    QCOMPARE(written, static_cast<int>(window.form().Batch().SavedCount));
    // No file with the temporary extension is left after the stop.
    QVERIFY(QDir(work_->path()).entryList({QStringLiteral("*.mmtmpmp3")}, QDir::Files).isEmpty());
  }

  // After a batch with a detection method at both ends, the next folder starts both ends at
  // Manual 0 s while the leave values stay: such a batch would only write copies of its sources,
  // so Save asks first, and No writes nothing.
  void aBatchThatTrimsNothingIsAskedAbout() {
    WindowHarness window(data_);
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    tarnwick::ui::TMerrorForm errors(window.form().Options());
    window.form().SetSecondaryForms(&prompt, &errors, nullptr);
    QVERIFY(window.ShowAndActivate());
    // Leave values are remembered across loads: 5 frames at each end.
    window.form().Options().RememberLeave = 1;
    window.form().Options().LeaveFrames = {5, 5};
    window.form().Options().BatchSaveMode = 2;
    const QString first = DropTwoCopies(window, QStringLiteral("first"));
    QVERIFY(window.form().Files().Multi);
    // Rmet21 and Rmet22 pick a detection method for the start and for the end, so the first batch
    // cuts.
    QTest::mouseClick(window.find<QRadioButton>("Rmet21"), Qt::LeftButton);
    QTest::mouseClick(window.find<QRadioButton>("Rmet22"), Qt::LeftButton);
    QVERIFY(SaveThroughPrompt(window, prompt));
    QVERIFY(window.port().messages.empty());  // the methods cut: nothing to ask
    // This fixture has no seek-header frame, so the frame count read here matches the batch's
    // count.
    const int sourceFrames = tarnwick::ui::testing::FramesIn(first + QStringLiteral("/a.mp3"));
    QVERIFY(sourceFrames > 0);
    for (const char* name : {"/a.trimmed.mp3", "/b.trimmed.mp3"}) {
      QVERIFY(DecodesCleanly(first + QString::fromLatin1(name)));
      QVERIFY(tarnwick::ui::testing::FramesIn(first + QString::fromLatin1(name)) < sourceFrames);
    }

    // In the second folder, both ends start at Manual 0 s while the leave values are kept.
    const QString second = DropTwoCopies(window, QStringLiteral("second"));
    QVERIFY(window.find<QRadioButton>("Rmanual1")->isChecked());
    QVERIFY(window.find<QRadioButton>("Rmanual2")->isChecked());
    QCOMPARE(window.form().Options().LeaveFrames, (std::array<int32_t, 2>{5, 5}));
    const QStringList sources{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};

    window.port().answers = {No};
    // On No, the batch never starts, so the prompt never shows and the helper returns false.
    QVERIFY(!SaveThroughPrompt(window, prompt));
    QCOMPARE(window.port().messages.size(), size_t{1});
    QCOMPARE(window.port().messages[0].text, std::string(kNothingTrimmed));
    QCOMPARE(window.port().messages[0].style, tarnwick::MessageStyle::DiscouragedQuestion);
    // Only the two sources are in the folder: nothing was written.
    QCOMPARE(QDir(second).entryList(QDir::Files, QDir::Name), sources);
    QCOMPARE(window.find<QPushButton>("savebut")->text(), QStringLiteral("&Save"));
    QVERIFY(window.form().isEnabled());
    QVERIFY(!window.form().Processing());

    // Yes: the batch runs as chosen, and its outputs hold all of their sources' frames.
    window.port().answers = {Yes};
    QVERIFY(SaveThroughPrompt(window, prompt));
    // The count reaches 2 only through this second question; the run itself showed no message.
    QCOMPARE(window.port().messages.size(), size_t{2});
    for (const char* name : {"/a.trimmed.mp3", "/b.trimmed.mp3"}) {
      QVERIFY(DecodesCleanly(second + QString::fromLatin1(name)));
      // Nothing was trimmed, so each output holds exactly its source's frame count.
      QCOMPARE(tarnwick::ui::testing::FramesIn(second + QString::fromLatin1(name)), sourceFrames);
    }
  }

  // File > Batch results lists every loaded file with what the batch cut and added at each end;
  // the frames it names are the frames the outputs lack.
  void resultsListNamesEveryFileWithItsCutFrames() {
    WindowHarness window(data_);
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    tarnwick::ui::TMerrorForm errors(window.form().Options());
    window.form().SetSecondaryForms(&prompt, &errors, nullptr);
    QVERIFY(window.ShowAndActivate());
    // No batch has run yet, so there are no results to show.
    QVERIFY(!window.action("ResultsMenu")->isEnabled());
    const QString good1 = Copy(QStringLiteral("speech_notag96_44k.mp3"), QStringLiteral("a.mp3"));
    const QString bad = work_->path() + QStringLiteral("/b.mp3");
    {
      QFile file(bad);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(20000, 'x'));
    }
    const QString good2 = Copy(QStringLiteral("speech_notag96_44k.mp3"), QStringLiteral("c.mp3"));
    Open(window, {good1, bad, good2});
    window.form().Options().BatchSaveMode = 2;
    QTest::mouseClick(window.find<QRadioButton>("Rmet21"), Qt::LeftButton);
    QTest::mouseClick(window.find<QRadioButton>("Rmet22"), Qt::LeftButton);
    // No to the details question, so the error form stays closed while the results are checked.
    window.port().answers = {No};  // "Show details?"
    QVERIFY(SaveThroughPrompt(window, prompt));
    QVERIFY(window.action("ResultsMenu")->isEnabled());
    window.action("ResultsMenu")->trigger();

    // Found by object name among the main form's children.
    auto* form = window.form().findChild<tarnwick::ui::TMresultForm*>(QStringLiteral("MresultForm"));
    QVERIFY(form != nullptr);
    QVERIFY(form->isVisible());
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("ResultList"));
    QCOMPARE(list->topLevelItemCount(), 3);
    const QStringList loaded{good1, bad, good2};
    const int sourceFrames = tarnwick::ui::testing::FramesIn(good1);
    const int sampleRate = tarnwick::ui::testing::ProbeAudio(good1, QStringLiteral("sample_rate"));
    QVERIFY(sampleRate > 0);
    // "N (S s)": N frames and their seconds at the file's sample rate; -1 when they disagree.
    const auto frames = [sampleRate](const QString& text) {
      // Example at a rate of 44,100: "38 (0.993 s)" splits into count 38 and seconds 0.993, and 38
      // × 1152 / 44,100 ≈ 0.99265 lies within the tolerance, so 38 is returned.
      const QStringList parts = text.split(QLatin1Char(' '));
      const double seconds = parts.value(1).mid(1).toDouble();
      const int count = parts.value(0).toInt();
      // The tolerance covers the three decimals shown. A text that does not parse gives 0 for the
      // count and 0 for the seconds, and so reads as 0 frames.
      return std::abs(seconds - count * 1152.0 / sampleRate) < 0.0006 ? count : -1;
    };
    for (int row = 0; row < 3; ++row) {
      const QTreeWidgetItem* item = list->topLevelItem(row);
      QCOMPARE(item->text(0), loaded[row]);
      // The bad file's frame columns hold "-", which the lambda would read as 0, so its row is
      // checked on its own.
      if (loaded[row] == bad) {
        QVERIFY(item->text(5).startsWith(QStringLiteral("processing failed")));
        QCOMPARE(item->text(1), QStringLiteral("-"));
        continue;
      }
      // chopped(4) drops ".mp3", so a.mp3 gives a.trimmed.mp3.
      const QString out = loaded[row].chopped(4) + QStringLiteral(".trimmed.mp3");
      QCOMPARE(item->text(5), QStringLiteral("saved: ") + out);
      const int cutBegin = frames(item->text(1));
      const int cutEnd = frames(item->text(3));
      // The detection method must cut at the start; the end may cut nothing.
      QVERIFY2(cutBegin > 0 && cutEnd >= 0, qPrintable(item->text(1) + QLatin1Char('/') + item->text(3)));
      // Columns 2 and 4 give the frames added at each end; none are added.
      QCOMPARE(frames(item->text(2)), 0);
      QCOMPARE(frames(item->text(4)), 0);
      // Example: 300 source frames with 40 cut at the start and 12 at the end must leave 248.
      QCOMPARE(tarnwick::ui::testing::FramesIn(out), sourceFrames - cutBegin - cutEnd);
    }
  }

  void oneFolderTargetsWarnAboutSubfolders() {
    WindowHarness window(data_);
    tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
    tarnwick::ui::TMerrorForm errors(window.form().Options());
    window.form().SetSecondaryForms(&prompt, &errors, nullptr);
    QVERIFY(window.ShowAndActivate());
    const QString album = work_->path() + QStringLiteral("/album");
    const QString out = work_->path() + QStringLiteral("/out");
    // A subfolder with its own file, so the loaded folder has subfolders.
    QDir().mkpath(album + QStringLiteral("/disc2"));
    QDir().mkpath(out);
    QFile::copy(kFixtures + QStringLiteral("/cbr128_joint_44k.mp3"), album + QStringLiteral("/a.mp3"));
    QFile::copy(kFixtures + QStringLiteral("/cbr96_stereo_44k.mp3"), album + QStringLiteral("/disc2/b.mp3"));
    window.form().Options().OptFlags |= 0x20;  // subfolders are loaded too
    window.form().DropFiles({album});
    QVERIFY(window.form().Files().Multi);
    // Mode 4 with LastSaveDir set sends the batch to the single out folder that is checked below.
    window.form().Options().LastSaveDir = out.toStdString() + "/";
    window.form().Options().BatchSaveMode = 4;
    // OK is pressed on the prompt as soon as its loop runs.
    QTimer::singleShot(0, &prompt, [&] {
      QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    window.port().answers = {Yes, No};  // "Nothing will be trimmed: ...", then the warning
    Save(window);
    // Two questions came: the nothing-trimmed one, then the subfolder warning.
    QCOMPARE(window.port().messages.size(), size_t{2});
    QVERIFY(window.port().messages[1].text.starts_with("Subfolders exist in the loaded folder.\r\n"));
    QCOMPARE(window.port().messages[1].style, uint16_t{52});
    // No to the warning leaves out empty.
    QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    QCOMPARE(window.find<QPushButton>("savebut")->text(), QStringLiteral("&Save"));
  }
};

// QTEST_MAIN builds the application, calling initMain first, and runs each private slot as a test,
// with init before it and cleanup after it.
QTEST_MAIN(WindowSaveTest)
#include "window_save_test.moc"
