// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/justified_text.h"

#include <cmath>
#include <cstddef>

namespace tarnwick::ui {
namespace {

bool EndsWithBreak(const std::u32string& word) {
  // Checks for a line break kept at the word's end by SplitJustifiedWords.
  return !word.empty() && (word.back() == U'\r' || word.back() == U'\n');
}

std::u32string Joined(const std::vector<std::u32string>& words, size_t count) {
  // Joins the first count words with single blanks. The result is what gets measured for the line
  // width.
  std::u32string line;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) line += U' ';
    line += words[i];
  }
  return line;
}

// Rounds half to even, as the gap arithmetic of the paragraph expects.
int RoundHalfEven(double value) {
  // Gives 2.5 → 2, 3.5 → 4, 2.4 → 2 and 2.6 → 3. Only an exact half looks at evenness.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return static_cast<int>(floor) + 1;
  if (fraction < 0.5) return static_cast<int>(floor);
  const auto whole = static_cast<long long>(floor);
  return static_cast<int>(whole % 2 == 0 ? whole : whole + 1);
}

}  // namespace

std::vector<std::u32string> SplitJustifiedWords(const std::u32string& text) {
  std::vector<std::u32string> words;
  std::u32string pending;
  for (const char32_t c : text) {
    // Blank, NUL and 255 separate words. CR or LF is attached to the word before it, so a break
    // with no word before it is dropped and empty lines collapse. Tab and codes 33 to 254 are
    // kept, and every other character is left out. For example, "\ta b\n" gives "\ta" and "b\n".
    if (c == U' ' || c == 0 || c == 255) {
      if (!pending.empty()) words.push_back(std::move(pending));
      pending.clear();
    } else if (c == U'\r' || c == U'\n') {
      if (!pending.empty()) {
        pending += c;
        words.push_back(std::move(pending));
        pending.clear();
      }
    } else if (c == U'\t' || (c >= 33 && c <= 254)) {
      pending += c;
    }
  }
  if (!pending.empty()) words.push_back(std::move(pending));
  return words;
}

JustifiedLayout LayoutJustifiedText(const std::u32string& text, int left, int top, int width, int lineHeight,
                                    const TextWidth& measure) {
  const std::vector<std::u32string> words = SplitJustifiedWords(text);
  JustifiedLayout layout;
  int y = 0;
  size_t next = 0;
  while (next < words.size()) {
    // Fill one line.
    std::vector<std::u32string> line;
    int indent = 0;
    int available = width;
    int lineWidth = 0;
    char32_t ending = 0;
    while (next < words.size()) {
      std::u32string word = words[next];
      // Only the first word of a line can start the indent, by a leading tab, which narrows the
      // room by kParagraphIndent.
      if (line.empty() && !word.empty() && word.front() == U'\t') {
        word.erase(0, 1);
        indent = kParagraphIndent;
        available = width - kParagraphIndent;
      }
      const bool breaks = EndsWithBreak(word);
      const char32_t breakChar = breaks ? word.back() : 0;
      if (breaks) word.pop_back();
      line.push_back(std::move(word));
      const int candidate = measure(Joined(line, line.size()));
      // A word that overflows goes to the next line. A single word too wide for the line stays
      // where it is, and the line ends at the check below.
      if (candidate > available && line.size() > 1) {
        line.pop_back();  // the word starts the next line, with its break
        break;
      }
      lineWidth = candidate;
      ++next;
      if (breaks) {
        ending = breakChar;
        break;
      }
      if (candidate > available) break;
    }

    // Draw it.
    const int spare = available - lineWidth;
    // The line is drawn as one piece when it has no spare room, only one word, or more spare than
    // kMaxJustifySpare.
    if (spare < 1 || line.size() < 2 || spare > kMaxJustifySpare) {
      layout.pieces.push_back({Joined(line, line.size()), left + indent, top + y});
    } else {
      // With 10 spare pixels and 4 words, gap is 3.33, and words 1 to 3 are shifted by 3, 7 and 10
      // pixels past the measured width of the text before them. That puts the last word's end at
      // the right edge.
      const double gap = static_cast<double>(spare) / static_cast<double>(line.size() - 1);
      std::u32string drawn = line[0] + U" ";
      layout.pieces.push_back({drawn, left + indent, top + y});
      for (size_t i = 1; i < line.size(); ++i) {
        std::u32string piece = line[i];
        if (i + 1 < line.size()) piece += U' ';
        const int x = left + RoundHalfEven(static_cast<double>(i) * gap) + indent + measure(drawn);
        layout.pieces.push_back({piece, x, top + y});
        drawn += piece;
      }
    }
    y += lineHeight;
    // A line ended by LF adds half a line of space after the paragraph, while CR does not. Empty
    // text gives no pieces and a bottom equal to top.
    if (ending == U'\n') y += lineHeight / 2;
  }
  layout.bottom = top + y;
  return layout;
}

}  // namespace tarnwick::ui
