// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a Linux desktop: "frames = … s" labels that fit at 96 and 120 dpi, recent
// entries that keep the File menu narrow.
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

#include "ui/about_form.h"
#include "ui/multi_save_form.h"
#include "ui/secondary_forms.h"
#include "window_harness.h"

using tarnwick::MessageAnswer::Yes;
using tarnwick::ui::testing::WindowHarness;

namespace {

const QString kFixtures = QStringLiteral(TARNWICK_FIXTURE_DIR);

}  // namespace

class WindowDesktopTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> work_;
  QString data_;

  QString Copy(const QString& fixture, const QString& name) {
    const QString target = work_->path() + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(kFixtures + QLatin1Char('/') + fixture, target);
    return target;
  }

  static void Open(WindowHarness& window, const QStringList& paths) {
    window.dialogs().openAnswers.push_back(paths);
    QTest::mouseClick(window.find<QPushButton>("openbut"), Qt::LeftButton);
  }

  static void Save(WindowHarness& window) { QTest::mouseClick(window.find<QPushButton>("savebut"), Qt::LeftButton); }

  static void SetSaveAsMode(WindowHarness& window, uint8_t bits) {
    auto& flags = window.form().Options().OptFlags;
    flags = static_cast<uint8_t>((flags & ~0x0C) | bits);
  }

 private slots:
  void init() {
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    data_ = work_->path() + QStringLiteral("/data");
    QDir().mkpath(data_);
  }
  void cleanup() { work_.reset(); }

  void leaveSecondsFitAt96And120Dpi() {
    const QFont original = QApplication::font();
    for (const double dpi : {96.0, 120.0}) {
      QFont font = original;
      font.setPointSizeF(original.pointSizeF() * dpi / 96.0);
      QApplication::setFont(font);
      {
        WindowHarness window(data_);
        QVERIFY(window.ShowAndActivate());
        Open(window, {Copy(QStringLiteral("cbr64_mono_32k.mp3"), QStringLiteral("song.mp3"))});
        for (const auto& [spinName, labelName, boxName] : {std::tuple{"Spin1", "LabFraL", "BoxLeft"},
                                                           std::tuple{"Spin2", "LabFraR", "BoxRight"}}) {
          auto* spin = window.find<QSpinBox>(spinName);
          auto* label = window.find<QLabel>(labelName);
          auto* box = window.find<QGroupBox>(boxName);
          spin->setValue(9999);  // the longest text: 9999 frames at 32 kHz
          QCOMPARE(label->text(), QStringLiteral("frames = 359.964 s"));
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
    WindowHarness window(data_);
    QVERIFY(window.ShowAndActivate());
    const QString stem = QStringLiteral("Live at the Hall, second night, encore: ") + QString(150, QLatin1Char('x')) +
                         QStringLiteral(" (remastered & extended)");
    const QString longPath = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), stem + QStringLiteral(".mp3"));
    const QString shortPath = Copy(QStringLiteral("cbr96_stereo_44k.mp3"), QStringLiteral("short.mp3"));
    window.form().Options().RecentFiles = {longPath.toStdString(), shortPath.toStdString(), "", "", ""};
    auto* menu = window.find<QMenu>("filemenu");
    emit menu->aboutToShow();

    QVERIFY(menu->sizeHint().width() <= window.form().width());
    const QString caption = window.action("N11")->text();
    QVERIFY(caption.startsWith(QStringLiteral(" &1. Live at the")));
    QVERIFY(caption.endsWith(QStringLiteral("(remastered && extended)")));
    QVERIFY(caption.contains(QChar(0x2026)));
    QCOMPARE(window.action("N11")->statusTip(), longPath);
    QCOMPARE(window.action("N11")->toolTip(), longPath);
    QCOMPARE(window.action("N21")->text(), QStringLiteral(" &2. short"));
    QCOMPARE(window.action("N21")->statusTip(), shortPath);
    QVERIFY(window.action("N11")->isEnabled());
  }
};

QTEST_MAIN(WindowDesktopTest)
#include "window_desktop_test.moc"
