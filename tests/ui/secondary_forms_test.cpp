// SPDX-License-Identifier: GPL-3.0-or-later
// The batch prompt, the batch error list and the about window, driven by object name.
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "private_home.h"
#include "ui/click_label.h"
#include "ui/result_list_form.h"
#include "ui/secondary_forms.h"
#include "window_harness.h"

using tarnwick::AppOptions;
using tarnwick::BatchResult;
using tarnwick::RunFlags;
using tarnwick::ui::ErrorListEntry;
using tarnwick::ui::MultiSaveServices;
using tarnwick::ui::TMerrorForm;
using tarnwick::ui::TMultiSaveForm;
using tarnwick::ui::TReadmeF;
using tarnwick::ui::testing::ScriptedDialogs;
using tarnwick::ui::testing::ScriptedPort;
namespace MessageAnswer = tarnwick::MessageAnswer;

namespace {

// A prompt with a scripted port and dialogs, its folders inside a temporary folder.
struct PromptRig {
  // The prompt is given the rig's own port, dialogs and settings counter before any test opens it.
  explicit PromptRig(AppOptions& options) : port(flags), form(options) {
    MultiSaveServices services;
    services.port = &port;
    services.dialogs = &dialogs;
    // Counts settings writes instead of saving, so a test can check that a cancelled folder choice
    // writes nothing and a chosen one writes once.
    services.writeSettings = [this] { ++settingsWrites; };
    form.SetServices(std::move(services));
  }
  template <typename T>
  T* find(const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
  }
  // The radio buttons are named Rb1 to Rb6, so rb(4) looks up "Rb4"; the temporary Latin-1 bytes
  // live until find has returned.
  QRadioButton* rb(int number) { return find<QRadioButton>(QStringLiteral("Rb%1").arg(number).toLatin1().data()); }
  // Setup always runs before the prompt opens; tests that show the prompt a second time call
  // open() again rather than OpenPrompt alone.
  void open() {
    form.RequestSetup();
    form.OpenPrompt();
  }

  // Declaration order matters: flags is built before the port that takes it, and the form comes
  // last, after everything SetServices points it at.
  RunFlags flags;
  ScriptedPort port;
  ScriptedDialogs dialogs;
  int settingsWrites = 0;
  TMultiSaveForm form;
};

// Steps the about window's fade by hand: the timer is stopped and its tick sent directly.
void Tick(TReadmeF& about) {
  // A failed QVERIFY returns from Tick only; the test is marked failed, but the caller's following
  // lines still run.
  auto* timer = about.findChild<QTimer*>(QStringLiteral("BlendTimer"));
  QVERIFY(timer != nullptr);
  // Invoking the timeout signal with a direct connection runs the tick's slots at once, in this
  // thread; tests stop the timer first so no real tick lands in between.
  QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

}  // namespace

// Each window is driven through its children's object names and its own query methods, with
// scripted answers in place of real message boxes and folder dialogs.
class SecondaryFormsTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { tarnwick::ui::testing::UsePrivateHome(); }

 private slots:
  // The last manual folder exists, the same-name folder is empty and the batch folder is missing,
  // so opening disables Rb3 and Rb5, keeps Rb4, drops mode 5 to 0 and brings the no-change mode 9
  // back as 1.
  void promptDisablesMissingFoldersAndDropsTheirChoice() {
    QTemporaryDir last;
    AppOptions options;
    // The trailing slash is kept, and LabDirOld has to show LastSaveDir exactly as stored.
    options.LastSaveDir = last.path().toStdString() + "/";
    options.SameNameDir.clear();
    options.BatchSaveDir = last.path().toStdString() + "/gone";
    options.BatchSaveMode = 5;
    options.NoChangeMode = 9;
    PromptRig rig(options);
    rig.open();
    QVERIFY(rig.form.PromptOpen());
    QCOMPARE(options.BatchSaveMode, uint8_t{0});  // its folder is undefined: no choice
    QCOMPARE(options.NoChangeMode, uint8_t{1});
    QVERIFY(rig.find<QRadioButton>("rg1Item1")->isChecked());
    QVERIFY(!rig.rb(5)->isEnabled());
    QVERIFY(!rig.rb(3)->isEnabled());
    QVERIFY(rig.rb(4)->isEnabled());
    // With mode 0 no radio button is checked, which is why OK starts disabled.
    for (int n = 1; n <= 6; ++n) QVERIFY(!rig.rb(n)->isChecked());
    QVERIFY(!rig.find<QPushButton>("ButOk")->isEnabled());
    QCOMPARE(rig.find<QLabel>("LabSameDir")->text(), QStringLiteral("- undefined, disabled -"));
    QCOMPARE(rig.find<QLabel>("LabDirNew")->text(), QStringLiteral("- NOT SPECIFIED YET -"));
    QCOMPARE(rig.find<QLabel>("LabDirOld")->text(), QString::fromStdString(options.LastSaveDir));
    QVERIFY(!rig.find<QLabel>("LabSameDir")->isEnabled());
    // The prompt's actual size must equal the client size it reports it should have.
    QCOMPARE(rig.form.size(), rig.form.ExpectedClientSize());

    // Choosing the last manual folder enables OK; Esc then drops the choice.
    QTest::mouseClick(rig.rb(4), Qt::LeftButton);
    QCOMPARE(options.BatchSaveMode, uint8_t{4});
    QVERIFY(rig.find<QPushButton>("ButOk")->isEnabled());
    // Moving it first lets the check below see that closing stores the window's left edge in
    // MultiSaveLeft.
    rig.form.move(40, 50);
    QTest::keyClick(&rig.form, Qt::Key_Escape);
    QVERIFY(!rig.form.PromptOpen());
    QVERIFY(!rig.form.PromptConfirmed());
    // Esc closes the prompt unconfirmed and sets the mode chosen while it was open back to 0.
    QCOMPARE(options.BatchSaveMode, uint8_t{0});
    QCOMPARE(options.MultiSaveLeft, rig.form.x());
  }

  // Each hint belongs to its own control: the folder button has none of its own.
  void promptCaptionsAndHints() {
    AppOptions options;
    PromptRig rig(options);
    // The title begins with a space, and the comparison is exact.
    QCOMPARE(rig.form.windowTitle(), QStringLiteral(" Batch processing \"save as\" prompt"));
    struct Case {
      const char* name;
      const char* caption;  // nullptr: the control shows a folder, not a fixed text
      const char* hint;
    };
    // Captions keep their "&" mnemonic marks as literal text, and Rb6's caption has two of them.
    // An empty hint means no tooltip, so ButDir must have none, while the label beside it carries
    // "batch save folder".
    const Case cases[] = {
        {"Rb1", "s&ave to the same folder appending \" (&1)\" to filename", ""},
        {"Rb2", "save &to the same folder appending \".&trimmed\" to filename", ""},
        {"Rb3", "&save to:", "click the folder button to choose batch save folder"},
        {"ButDir", nullptr, ""},
        {"LabDirNew", nullptr, "batch save folder"},
        {"Rb4", "s&ave to the folder:", "last known manual save folder"},
        {"LabDirOld", nullptr, "last known manual save folder"},
        {"Rb5", "sa&ve to the folder:", "the predefined same-name save folder"},
        {"LabSameDir", nullptr, "the predefined same-name save folder"},
        {"Rb6", "&over&write existing files", ""},
        {"ButOk", "O&K", ""},
        {"ButCancel", "cancel", ""},
    };
    for (const Case& c : cases) {
      auto* widget = rig.find<QWidget>(c.name);
      QVERIFY2(widget != nullptr, c.name);
      QVERIFY2(widget->toolTip() == QString::fromUtf8(c.hint), c.name);
      // Only controls listed with a caption are cast to buttons. A captioned name that turns out
      // not to be a button fails the check instead of being skipped.
      if (c.caption == nullptr) continue;
      auto* button = qobject_cast<QAbstractButton*>(widget);
      QVERIFY2(button != nullptr && button->text() == QString::fromUtf8(c.caption), c.name);
    }
    // The group box title has a leading and a trailing space.
    QCOMPARE(rig.find<QGroupBox>("rg1")->title(), QStringLiteral(" If no changes to a file should be made: "));
  }

  // Starting from mode 2, clicking Rb6 asks first with style 308 and the caption Warning. A No
  // keeps mode 2 and moves the check back from Rb6 to Rb2. A Yes sets mode 6, and clicking Rb6
  // again asks nothing, so the message count stays at 2.
  void overwritingNeedsAYesAndARefusalRestoresTheChoice() {
    AppOptions options;
    options.BatchSaveMode = 2;
    PromptRig rig(options);
    rig.open();
    QVERIFY(rig.rb(2)->isChecked());

    // The port answers each message it is shown with the next queued answer.
    rig.port.answers = {MessageAnswer::No};
    QTest::mouseClick(rig.rb(6), Qt::LeftButton);
    QCOMPARE(rig.port.messages.size(), size_t{1});
    QCOMPARE(rig.port.messages[0].style, uint16_t{308});
    QCOMPARE(rig.port.messages[0].caption, std::string("Warning"));
    QVERIFY(rig.port.messages[0].text.starts_with("HIGHLY NOT RECOMMENDED\r\n\nAre you sure"));
    QCOMPARE(options.BatchSaveMode, uint8_t{2});
    QVERIFY(rig.rb(2)->isChecked());
    QVERIFY(!rig.rb(6)->isChecked());

    rig.port.answers = {MessageAnswer::Yes};
    QTest::mouseClick(rig.rb(6), Qt::LeftButton);
    QCOMPARE(options.BatchSaveMode, uint8_t{6});
    QVERIFY(rig.rb(6)->isChecked());
    QTest::mouseClick(rig.rb(6), Qt::LeftButton);  // already the mode: nothing asked
    QCOMPARE(rig.port.messages.size(), size_t{2});
    QCOMPARE(options.BatchSaveMode, uint8_t{6});
  }

  // Choosing rg1Item0 and pressing OK stores no-change mode 0 and keeps batch mode 1. On the next
  // showing rg1Item0 is still checked and the confirmation is reset.
  void okKeepsTheNoChangeChoiceForTheNextShowing() {
    AppOptions options;
    options.BatchSaveMode = 1;
    options.NoChangeMode = 2;
    PromptRig rig(options);
    rig.open();
    QTest::mouseClick(rig.find<QRadioButton>("rg1Item0"), Qt::LeftButton);
    QTest::mouseClick(rig.find<QPushButton>("ButOk"), Qt::LeftButton);
    QVERIFY(rig.form.PromptConfirmed());
    QVERIFY(!rig.form.PromptOpen());
    QCOMPARE(options.NoChangeMode, uint8_t{0});
    QCOMPARE(options.BatchSaveMode, uint8_t{1});

    rig.open();
    QVERIFY(!rig.form.PromptConfirmed());
    QVERIFY(rig.find<QRadioButton>("rg1Item0")->isChecked());
    QTest::mouseClick(rig.find<QPushButton>("ButCancel"), Qt::LeftButton);
    // Cancel sets the batch mode to 0 even though it was 1 when the prompt opened, as Esc did in
    // the first test.
    QCOMPARE(options.BatchSaveMode, uint8_t{0});
  }

  void folderButtonChoosesTheBatchFolder() {
    QTemporaryDir chosen;
    AppOptions options;
    options.BatchSaveMode = 1;
    PromptRig rig(options);
    rig.open();
    rig.dialogs.folderAnswers = {QString()};  // cancelled: nothing changes
    QTest::mouseClick(rig.find<QPushButton>("ButDir"), Qt::LeftButton);
    QCOMPARE(options.BatchSaveMode, uint8_t{1});
    QCOMPARE(rig.settingsWrites, 0);

    // A chosen folder is stored in BatchSaveDir, switches the mode to 3, checks and enables Rb3,
    // shows the path in LabDirNew and writes the settings exactly once.
    rig.dialogs.folderAnswers = {chosen.path()};
    QTest::mouseClick(rig.find<QPushButton>("ButDir"), Qt::LeftButton);
    // folderTitles records the title each folder dialog was opened with.
    QCOMPARE(rig.dialogs.folderTitles.back(), QStringLiteral("folder dialog"));
    QCOMPARE(options.BatchSaveDir, chosen.path().toStdString());
    QCOMPARE(options.BatchSaveMode, uint8_t{3});
    QVERIFY(rig.rb(3)->isChecked() && rig.rb(3)->isEnabled());
    QCOMPARE(rig.find<QLabel>("LabDirNew")->text(), chosen.path());
    QCOMPARE(rig.settingsWrites, 1);

    // A long folder keeps its end visible; a double click shows it whole.
    QTest::mouseDClick(rig.find<QLabel>("LabDirNew"), Qt::LeftButton);
    // The double click sends the port a message whose caption is the label's hint and whose text
    // is the whole path.
    QCOMPARE(rig.port.messages.back().caption, std::string("batch save folder"));
    QCOMPARE(rig.port.messages.back().text, chosen.path().toStdString());
  }

  // Each file's row says what became of it, with its counts in its own sample rate's seconds.
  void resultRowsTellEveryFileItsCountsAndOutcome() {
    using tarnwick::BatchFileReport;
    using tarnwick::BatchFileStatus;
    // Six files are loaded but only five have reports. The sixth, with no report, is listed as not
    // processed because the batch was stopped.
    const std::vector<std::string> loaded = {"/m/0.mp3", "/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3", "/m/5.mp3"};
    const auto report = [](size_t index, BatchFileStatus status, bool analysed, std::string target, std::string error) {
      BatchFileReport r;
      r.index = index;
      r.status = status;
      r.analysed = analysed;
      r.target = std::move(target);
      r.errorText = std::move(error);
      return r;
    };
    std::vector<BatchFileReport> reports = {
        report(0, BatchFileStatus::Saved, true, "/out/0.mp3", ""),
        report(1, BatchFileStatus::Unchanged, true, "", ""),
        report(2, BatchFileStatus::TargetKept, true, "/out/2.mp3", "The target file exists and was not replaced."),
        report(3, BatchFileStatus::Failed, false, "", "Not an MP3 file.\r\n"),
        report(4, BatchFileStatus::Failed, true, "/out/4.mp3", "Disk error."),
    };
    // Since 3 frames give 0.072 s, one frame is 0.024 s at this rate. That makes 125 frames 3 s
    // and 2 frames 0.048 s.
    reports[0].plan.CutFrames = {3, 125};  // at 48 kHz: 0.072 s and 3 s
    reports[0].plan.AddFrames = {0, 2};
    reports[0].timing = tarnwick::FrameTiming{.rateIndex = 1};
    // There is one row per loaded file, in loaded order, whether or not that file has a report.
    const std::vector<tarnwick::ui::ResultListRow> rows = tarnwick::ui::BatchResultRows(loaded, reports);
    // A file that was not analysed shows "-" for its counts, while an analysed file with no plan
    // shows "0 (0 s)". The trailing "\r\n" of an error is dropped. A kept target shows its error
    // text after "not written:".
    const std::vector<tarnwick::ui::ResultListRow> expected = {
        {"/m/0.mp3", {"3 (0.072 s)", "125 (3 s)"}, {"0 (0 s)", "2 (0.048 s)"}, "saved: /out/0.mp3"},
        {"/m/1.mp3", {"0 (0 s)", "0 (0 s)"}, {"0 (0 s)", "0 (0 s)"}, "not written: nothing to change"},
        {"/m/2.mp3",
         {"0 (0 s)", "0 (0 s)"},
         {"0 (0 s)", "0 (0 s)"},
         "not written: The target file exists and was not replaced."},
        {"/m/3.mp3", {"-", "-"}, {"-", "-"}, "processing failed: Not an MP3 file."},
        {"/m/4.mp3", {"0 (0 s)", "0 (0 s)"}, {"0 (0 s)", "0 (0 s)"}, "saving failed: Disk error."},
        {"/m/5.mp3", {"-", "-"}, {"-", "-"}, "not processed: the batch was stopped"},
    };
    QCOMPARE(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      QCOMPARE(rows[i].name, expected[i].name);
      QCOMPARE(rows[i].cut, expected[i].cut);
      QCOMPARE(rows[i].added, expected[i].added);
      QCOMPARE(rows[i].outcome, expected[i].outcome);
    }
  }

  // File 2 was never analysed, and files 5 and 7 were analysed but not written. Each entry's text
  // starts with a letter, L or S, for its kind, and the labels checked below read "processing
  // error:" for the L entry and "saving error:" for the S ones.
  void errorListShowsFailedFilesInBatchOrder() {
    std::vector<std::string> loaded;
    BatchResult result;
    for (int i = 0; i < 10; ++i) {
      loaded.push_back("/music/" + std::to_string(i) + ".mp3");
      result.BatchAnalysed.push_back(i != 2);
      result.BatchWritten.push_back(i != 2 && i != 5 && i != 7);
      result.BatchErrors.push_back(i == 2 ? "Not an MP3 file." : (i == 5 || i == 7) ? "Disk error." : "");
    }
    result.ProcessedCount = 10;
    const std::vector<ErrorListEntry> expected = {{"/music/2.mp3", "LNot an MP3 file."},
                                                  {"/music/5.mp3", "SDisk error."},
                                                  {"/music/7.mp3", "SDisk error."}};
    QCOMPARE(tarnwick::ui::BatchErrorEntries(loaded, result), expected);
    // Six processed files cover indices 0 to 5, so files 2 and 5 are listed and 7 is not; with
    // three processed only file 2 remains.
    result.ProcessedCount = 6;  // a stopped batch lists only what it reached
    QCOMPARE(tarnwick::ui::BatchErrorEntries(loaded, result).size(), size_t{2});
    result.ProcessedCount = 10;

    AppOptions options;
    // The stored 200 by 100 is not used as it stands: the window opens at 353 by 256.
    options.ErrorWidth = 200;
    options.ErrorHeight = 100;
    TMerrorForm form(options);
    form.RequestSetup(loaded, result);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.width(), 353);
    QCOMPARE(form.height(), 256);
    auto* list = form.findChild<QListWidget*>(QStringLiteral("Lbox"));
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("/music/2.mp3"));
    // No row is selected on opening; selecting one fills Lab1 and LabInfo with that file's kind
    // and message.
    QVERIFY(list->selectedItems().isEmpty());
    // The list spans the window's width less 16 pixels.
    QCOMPARE(list->width(), form.width() - 16);

    list->setCurrentRow(1);
    auto* lab1 = form.findChild<QLabel*>(QStringLiteral("Lab1"));
    auto* info = form.findChild<QLabel*>(QStringLiteral("LabInfo"));
    QCOMPARE(lab1->text(), QStringLiteral("saving error:"));
    QCOMPARE(info->text(), QStringLiteral("Disk error."));
    list->setCurrentRow(0);
    QCOMPARE(lab1->text(), QStringLiteral("processing error:"));
    QCOMPARE(info->text(), QStringLiteral("Not an MP3 file."));

    // The next batch's errors replace the list that is still open.
    result.ProcessedCount = 3;
    // A second setup on the open form rebuilds the list and resets Lab1 to its prompt text,
    // leaving LabInfo empty.
    form.RequestSetup(loaded, result);
    QCOMPARE(list->count(), 1);
    QCOMPARE(lab1->text(), QStringLiteral("Select a file from the above list to view error info"));
    QVERIFY(info->text().isEmpty());
    result.ProcessedCount = 10;

    // OK hides the window and stores its current size, with ErrorMaximized 0 because it is not
    // maximised.
    form.resize(500, 400);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(options.ErrorWidth, 500);
    QCOMPARE(options.ErrorHeight, 400);
    QCOMPARE(options.ErrorMaximized, uint8_t{0});
  }

  // Alpha moves 15 per tick, so five ticks reach 75. Esc reverses the fade from there and disables
  // the window, and five more ticks bring it back to 0. The window stays shown at 0 and hides only
  // on the following tick, which also stores its position.
  void aboutFadesInAndOutIn15Steps() {
    AppOptions options;
    TReadmeF about(options);
    auto* version = about.findChild<QLabel*>(QStringLiteral("LabVer"));
    QCOMPARE(version->text(), QStringLiteral("- Tarnwick ") + tarnwick::ui::ProgramVersion() + QStringLiteral(" -"));
    QVERIFY(!tarnwick::ui::ProgramVersion().isEmpty());
    about.show();
    // Stopping the timer right after show leaves alpha at 0 and hands every step to Tick.
    about.findChild<QTimer*>(QStringLiteral("BlendTimer"))->stop();
    QCOMPARE(about.Alpha(), 0);
    QVERIFY(about.FadingIn());
    // The window is 441 wide, and OK sits at x 183, which is (441 - 75) / 2. OK is placed 99 below
    // the paragraph, and the window ends 40 below OK's top.
    QCOMPARE(about.width(), 441);
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("ButOk"));
    QCOMPARE(ok->y(), about.ParagraphBottom() + 99);
    QCOMPARE(about.height(), ok->y() + 40);
    QCOMPARE(ok->x(), (441 - 75) / 2);
    // The paragraph's bottom depends on the font: it must lie below 64 plus two lines of the
    // window's font.
    QVERIFY(about.ParagraphBottom() > 64 + 2 * QFontMetrics(about.font()).height());

    for (int step = 1; step <= 5; ++step) {
      Tick(about);
      QCOMPARE(about.Alpha(), 15 * step);
    }
    // Esc while fading in turns the fade round from where it is.
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(about.isVisible());
    QVERIFY(!about.FadingIn());
    QVERIFY(!about.isEnabled());
    for (int step = 4; step >= 0; --step) {
      Tick(about);
      QCOMPARE(about.Alpha(), 15 * step);
    }
    QVERIFY(about.isVisible());
    // Moving it before the last tick lets the check see that hiding stores this new place.
    about.move(120, 130);
    Tick(about);
    QVERIFY(!about.isVisible());
    QCOMPARE(options.AboutLeft, about.x());
    QCOMPARE(options.AboutTop, about.y());

    // A second showing fades all the way in: 17 steps to 255, then the timer stops.
    about.show();
    auto* timer = about.findChild<QTimer*>(QStringLiteral("BlendTimer"));
    timer->stop();
    QCOMPARE(about.Alpha(), 0);
    // 17 steps of 15 make exactly 255. FadingIn stays true until one more tick ends the fade and
    // stops the timer.
    for (int step = 1; step <= 17; ++step) Tick(about);
    QCOMPARE(about.Alpha(), 255);
    QVERIFY(about.FadingIn());
    Tick(about);
    QVERIFY(!about.FadingIn());
    QVERIFY(!timer->isActive());
  }

  void aboutMenuOpensTheAboutWindow() {
    QTemporaryDir data;
    tarnwick::ui::testing::WindowHarness window(data.path());
    TReadmeF about(window.form().Options());
    // Only the about window is handed over; the two other secondary forms are left null.
    window.form().SetSecondaryForms(nullptr, nullptr, &about);
    QVERIFY(window.ShowAndActivate());
    QVERIFY(!about.isVisible());
    window.action("MenuAbout")->trigger();
    QVERIFY(about.isVisible());
    QVERIFY(about.FadingIn());
    // The timer runs unstopped here, and the check polls for up to 60 seconds for it to reach full
    // opacity.
    QTRY_COMPARE_WITH_TIMEOUT(about.Alpha(), 255, 60000);  // the timer runs the fade by itself
  }

  void aboutBackgroundIsAPicture() {
    // The background is generated at the requested size, and two far-apart pixels must differ.
    const QImage picture = tarnwick::ui::MakeAboutBackground(441, 300);
    QCOMPARE(picture.size(), QSize(441, 300));
    QVERIFY(picture.pixel(5, 5) != picture.pixel(220, 290));  // not one flat colour
  }
};

QTEST_MAIN(SecondaryFormsTest)
#include "secondary_forms_test.moc"
