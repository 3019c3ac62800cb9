// SPDX-License-Identifier: GPL-3.0-or-later
// Unknown data that is exactly APEv2 or ID3v2 tags in the main window: the option that checks the
// unknown-data boxes leaves such a box unchecked, and a batch keeps each file's tags unless the
// user clicked the box himself.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/secondary_forms.h"
#include "window_harness.h"

using tarnwick::ui::testing::WindowHarness;
using tarnwick::ui::testing::WorkFolder;

namespace {

constexpr uint8_t kAutoRemove = 0x10;       // "Automatically check Remove RIFF && unknown data"
constexpr uint8_t kSaveAsAppendOne = 0x04;  // " (1)" behind the name, no dialog
constexpr int kApeTagBytes = 290;           // mp3gain's tag in tags/ape_mp3gain.mp3

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class WindowKnownTagsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<WorkFolder> work_;

  // The plain tone with 300 bytes of junk behind its last frame.
  QString JunkFile(const QString& name) {
    const QString path = work_->Copy(QStringLiteral("cbr128_joint_44k.mp3"), name);
    QFile file(path);
    if (file.open(QIODevice::Append)) file.write(QByteArray(300, 'A'));
    return path;
  }

 private slots:
  void init() {
    work_ = std::make_unique<WorkFolder>();
    QVERIFY(work_->IsValid());
  }
  void cleanup() { work_.reset(); }

  void theOptionDoesNotCheckABoxWhoseDataIsTags() {
    struct Case {
      const char* fixture;
      const char* box;
      const char* viewButton;
      bool checked;
    };
    const Case cases[] = {
        {"tags/ape_mp3gain.mp3", "UfootCheck", "ButVuf", false},
        {"tags/ape_mp3gain_id3v1.mp3", "UfootCheck", "ButVuf", false},
        {"tags/id3v2_at_end.mp3", "UfootCheck", "ButVuf", false},
        {"tags/id3v2_twice.mp3", "UheadCheck", "ButVuh", false},
        {nullptr, "UfootCheck", "ButVuf", true},  // junk behind the audio
    };
    for (const Case& c : cases) {
      WindowHarness window(work_->data());
      QVERIFY(window.ShowAndActivate());
      window.form().Options().OptFlags = kAutoRemove | kSaveAsAppendOne;
      const QString source = c.fixture ? work_->Copy(QString::fromLatin1(c.fixture), QStringLiteral("song.mp3"))
                                       : JunkFile(QStringLiteral("song.mp3"));
      window.Open({source});
      QVERIFY(window.form().Analysis().AnalysisOk);
      auto* box = window.find<QCheckBox>(c.box);
      QVERIFY2(box->isEnabled(), c.box);
      QVERIFY2(box->isChecked() == c.checked, c.fixture ? c.fixture : "junk");
      QVERIFY(window.find<QPushButton>(c.viewButton)->isEnabled());
      QFile::remove(source);
    }
  }

  void aSingleSaveKeepsTheTagAndAClickedBoxDropsIt() {
    const QString source = work_->Copy(QStringLiteral("tags/ape_mp3gain.mp3"), QStringLiteral("song.mp3"));
    const QByteArray tag = ReadAll(source).right(kApeTagBytes);
    const QString target = work_->path() + QStringLiteral("/song (1).mp3");
    for (const bool clicked : {false, true}) {
      WindowHarness window(work_->data());
      QVERIFY(window.ShowAndActivate());
      window.form().Options().OptFlags = kAutoRemove | kSaveAsAppendOne;
      window.Open({source});
      window.find<QLineEdit>("TrimBox1")->setText(QStringLiteral("1"));
      if (clicked) QTest::mouseClick(window.find<QCheckBox>("UfootCheck"), Qt::LeftButton);
      QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton);
      const QByteArray written = ReadAll(target);
      QVERIFY(!written.isEmpty());
      QCOMPARE(written.right(kApeTagBytes) == tag, !clicked);
      QFile::remove(target);
    }
  }

  // The batch applies the boxes to every file: a box the option checked removes junk but spares
  // tags; once the user has clicked it, it removes the tags too.
  void aBatchKeepsTagsUnlessTheUserChoseTheBox() {
    const QString tagged = work_->Copy(QStringLiteral("tags/ape_mp3gain.mp3"), QStringLiteral("tagged.mp3"));
    const QString junk = JunkFile(QStringLiteral("junk.mp3"));
    const QByteArray tag = ReadAll(tagged).right(kApeTagBytes);
    const QByteArray junkTail = ReadAll(junk).right(300);
    const QString taggedOut = work_->path() + QStringLiteral("/tagged.trimmed.mp3");
    const QString junkOut = work_->path() + QStringLiteral("/junk.trimmed.mp3");
    for (const int clicks : {0, 2}) {
      WindowHarness window(work_->data());
      tarnwick::ui::TMultiSaveForm prompt(window.form().Options());
      tarnwick::ui::TMerrorForm errors(window.form().Options());
      window.form().SetSecondaryForms(&prompt, &errors, nullptr);
      QVERIFY(window.ShowAndActivate());
      window.form().Options().OptFlags = kAutoRemove;
      window.Open({tagged, junk});
      QVERIFY(window.form().Files().Multi);
      auto* box = window.find<QCheckBox>("UfootCheck");
      QVERIFY(box->isChecked());
      for (int k = 0; k < clicks; ++k) QTest::mouseClick(box, Qt::LeftButton);
      QVERIFY(box->isChecked());
      window.form().Options().BatchSaveMode = 2;
      QTimer::singleShot(0, &prompt, [&] {
        QTest::mouseClick(prompt.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
      });
      // Both ends are at 0 s: removing blocks alone changes no audio, which the window asks about.
      window.port().answers = {tarnwick::MessageAnswer::Yes};
      QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton);
      QCOMPARE(window.form().Batch().SavedCount, int64_t{2});
      QCOMPARE(ReadAll(taggedOut).right(kApeTagBytes) == tag, clicks == 0);
      QVERIFY(ReadAll(junkOut).right(300) != junkTail);
      QFile::remove(taggedOut);
      QFile::remove(junkOut);
    }
  }
};

QTEST_MAIN(WindowKnownTagsTest)
#include "window_known_tags_test.moc"
