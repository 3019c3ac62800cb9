// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's message boxes show for each style, and the texts of the information line.
#include <QMessageBox>
#include <QTest>

#include "ui/info_line.h"
#include "ui/qt_user_port.h"

using tarnwick::FileSummary;
using tarnwick::ui::LayoutForStyle;

class UserPortTest : public QObject {
  Q_OBJECT

 private slots:
  void stylesGiveButtonsIconAndDefault() {
    struct Case {
      uint16_t style;
      int buttons;
      int defaultButton;
      int icon;
    };
    const Case cases[] = {
        {16, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical},
        {36, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question},
        {48, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning},
        {52, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Warning},
        {64, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information},
        {65, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Information},
        {308, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Warning},
    };
    for (const Case& c : cases) {
      const auto layout = LayoutForStyle(c.style);
      QCOMPARE(layout.buttons, c.buttons);
      QCOMPARE(layout.defaultButton, c.defaultButton);
      QCOMPARE(layout.icon, c.icon);
    }
  }

  void lineBreaksBecomeOne() {
    // MessageBoxText turns each "\r\n" pair into one "\n" and keeps a lone "\n", so "\r\n\n"
    // becomes two breaks, not three.
    QCOMPARE(tarnwick::ui::MessageBoxText("a\r\nb\r\n\nc"), QStringLiteral("a\nb\n\nc"));
  }

  void bitrateTexts() {
    struct Case {
      uint8_t index;
      const char* text;
    };
    // Index 0 and index 255 both expect "var.kbps". Index 15 and index 254 both expect "? kbps".
    // So the indexes outside 1 to 14 fall into these two groups rather than failing.
    for (const Case& c : {Case{0, "var.kbps"}, Case{1, "32 kbps"}, Case{9, "128 kbps"}, Case{14, "320 kbps"},
                          Case{15, "? kbps"}, Case{254, "? kbps"}, Case{255, "var.kbps"}}) {
      QCOMPARE(tarnwick::ui::BitrateText(c.index), std::string(c.text));
    }
  }

  void playTimeSplitsMinutesFirst() {
    struct Case {
      std::array<int32_t, 3> frames;  // per sample-rate index: 44.1, 48, 32 kHz
      const char* text;
    };
    const Case cases[] = {
        {{1000, 0, 0}, "26.122 sec"},        // 1000 x 1152 / 44100
        {{0, 3125, 0}, "1 min 15 sec"},      // 3125 x 0.024
        {{0, 0, 2500}, "1 min 30 sec"},      // 2500 x 0.036
        {{1000, 1000, 0}, "50.122 sec"},     // frames of two rates, each timed by its own length
        {{0, 155000, 0}, "62 min 0 sec"},    // no hours
        {{0, 2499, 1}, "1 min 0.012 sec"},   // 59.976 + 0.036 = 60.012 s
    };
    // Each case expects the total time as seconds with decimals below one minute, and as minutes
    // plus seconds from there on. Whole seconds show no decimals, as in "1 min 15 sec". There is
    // never an hours part.
    for (const Case& c : cases) {
      FileSummary summary;
      // Only the per-rate frame counts are set; every other field keeps its default, so the time
      // comes from the counts alone.
      summary.FrequencyCounts = c.frames;
      QCOMPARE(tarnwick::ui::PlayTimeText(summary), std::string(c.text));
    }
  }

  void informationLineJoinsItsParts() {
    FileSummary summary;
    // 100 frames at the 32 kHz index take 100 × 0.036 = 3.6 s. Index 3 and mode 4 expect the
    // "var.freq" and "MIXED STEREO" texts.
    summary.FrequencyIndex = 3;
    summary.ChannelMode = 4;
    summary.BitrateIndex = 0;
    summary.FrequencyCounts = {0, 0, 100};
    QCOMPARE(tarnwick::ui::InformationLine(summary), std::string("var.freq, MIXED STEREO, var.kbps, 3.6 sec"));
    // The counts are unchanged, so the time stays 3.6 sec even though FrequencyIndex now says 48
    // KHz. The time follows the counts, not FrequencyIndex.
    summary.FrequencyIndex = 1;
    summary.ChannelMode = 3;
    summary.BitrateIndex = 5;
    QCOMPARE(tarnwick::ui::InformationLine(summary), std::string("48 KHz, MONO, 64 kbps, 3.6 sec"));
  }
};

QTEST_MAIN(UserPortTest)
#include "user_port_test.moc"
