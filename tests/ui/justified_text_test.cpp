// SPDX-License-Identifier: GPL-3.0-or-later
// The about paragraph's line breaking and justification, measured with a fixed 10 pixels a
// character so every place can be worked out by hand.
#include <QTest>

#include "ui/justified_text.h"

using tarnwick::ui::JustifiedLayout;
using tarnwick::ui::JustifiedPiece;
using tarnwick::ui::LayoutJustifiedText;
using tarnwick::ui::SplitJustifiedWords;

namespace {

int TenPerChar(const std::u32string& text) { return static_cast<int>(text.size()) * 10; }

JustifiedLayout Layout(const std::u32string& text, int width) {
  return LayoutJustifiedText(text, 8, 64, width, 20, TenPerChar);
}

}  // namespace

class JustifiedTextTest : public QObject {
  Q_OBJECT
 private slots:
  void splitsWordsByTheCharacterRules() {
    struct Case {
      std::u32string text;
      std::vector<std::u32string> words;
    };
    const std::vector<Case> cases = {
        {U"ab cd", {U"ab", U"cd"}},
        {U"ab\r\ncd", {U"ab\r", U"cd"}},  // the line feed after the return is dropped
        {U"ab\ncd", {U"ab\n", U"cd"}},
        {U" \r\nab", {U"ab"}},  // a break with no pending word is dropped
        {U"a\x01"
         U"b\x1f"
         U"c",
         {U"abc"}},                  // control characters vanish
        {U"\tab\x0100", {U"\tab"}},  // beyond 255 too
        {std::u32string(U"ab") + char32_t(0) + U"cd" + char32_t(255) + U"e", {U"ab", U"cd", U"e"}},
        {U"caf\u00e9!", {U"caf\u00e9!"}},
    };
    for (const Case& c : cases) QCOMPARE(SplitJustifiedWords(c.text), c.words);
  }

  void justifiesOnlyWithOneTo64PixelsToSpare() {
    // Two lines: the first holds "aaaa bbbb" (90 px), the third word does not fit.
    struct Case {
      int width;
      bool justified;
    };
    const std::vector<Case> cases = {{154, true}, {155, false}, {91, true}, {90, false}};
    for (const Case& c : cases) {
      const JustifiedLayout layout = Layout(U"aaaa bbbb " + std::u32string(16, U'c'), c.width);
      QVERIFY(layout.pieces.size() >= 2);
      if (c.justified) {
        QCOMPARE(layout.pieces[0], (JustifiedPiece{U"aaaa ", 8, 64}));
        // The second word sits after the first and the whole spare width.
        QCOMPARE(layout.pieces[1], (JustifiedPiece{U"bbbb", 8 + (c.width - 90) + 50, 64}));
      } else {
        QCOMPARE(layout.pieces[0], (JustifiedPiece{U"aaaa bbbb", 8, 64}));
      }
    }
  }

  void spreadsTheGapsWithHalfToEvenRounding() {
    // "aa bb cc dd" is 110 wide; width 115 leaves 5 over three gaps: 1.667 -> 2, 3.333 -> 3, 5.
    const JustifiedLayout layout = Layout(U"aa bb cc dd", 115);
    QCOMPARE(layout.pieces.size(), size_t{4});
    QCOMPARE(layout.pieces[1].x, 8 + 2 + 30);
    QCOMPARE(layout.pieces[2].x, 8 + 3 + 60);
    QCOMPARE(layout.pieces[3].x, 8 + 5 + 90);
    QCOMPARE(layout.pieces[3].text, std::u32string(U"dd"));
    // Spare 3 over two gaps: 1.5 rounds to 2, 3 stays 3.
    const JustifiedLayout even = Layout(U"aa bb cc", 83);
    QCOMPARE(even.pieces[1].x, 8 + 2 + 30);
    // Spare 5 over two gaps: 2.5 rounds to 2 (half to even), 5.
    const JustifiedLayout tie = Layout(U"aa bb cc", 85);
    QCOMPARE(tie.pieces[1].x, 8 + 2 + 30);
    QCOMPARE(tie.pieces[2].x, 8 + 5 + 60);
  }

  void oneShortLineStaysLeftAligned() {
    const JustifiedLayout layout = Layout(U"short line", 425);
    QCOMPARE(layout.pieces.size(), size_t{1});
    QCOMPARE(layout.pieces[0], (JustifiedPiece{U"short line", 8, 64}));
    QCOMPARE(layout.bottom, 64 + 20);
  }

  void tabIndentsTheFirstLineAndNarrowsIt() {
    // With the indent only "aaaa" fits in 100 - 24 = 76; without it "bbbb cccc" fits in 100.
    const JustifiedLayout layout = Layout(U"\taaaa bbbb cccc", 100);
    QCOMPARE(layout.pieces[0], (JustifiedPiece{U"aaaa", 8 + 24, 64}));
    QCOMPARE(layout.pieces[1].y, 84);
    QCOMPARE(layout.pieces[1].x, 8);
    QCOMPARE(layout.bottom, 64 + 40);
  }

  void breaksEndLinesAndALineFeedAddsHalfALine() {
    struct Case {
      std::u32string text;
      int bottom;
      size_t lines;
    };
    const std::vector<Case> cases = {
        {U"ab\r\ncd", 64 + 40, 2},     // return then line feed: one break, no extra space
        {U"ab\ncd", 64 + 40 + 10, 2},  // a line feed adds half a line
        {U"ab\n\n\ncd", 64 + 40 + 10, 2},
        {U"", 64, 0},
    };
    for (const Case& c : cases) {
      const JustifiedLayout layout = Layout(c.text, 400);
      QCOMPARE(layout.bottom, c.bottom);
      QCOMPARE(layout.pieces.size(), c.lines);
    }
  }

  void aWordWiderThanTheLineKeepsItsOwnLine() {
    const JustifiedLayout layout = Layout(U"aaaaaaaaaaaa bb", 50);
    QCOMPARE(layout.pieces.size(), size_t{2});
    QCOMPARE(layout.pieces[0].text, std::u32string(U"aaaaaaaaaaaa"));
    QCOMPARE(layout.pieces[1], (JustifiedPiece{U"bb", 8, 84}));
  }
};

QTEST_APPLESS_MAIN(JustifiedTextTest)
#include "justified_text_test.moc"
