// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the about window's paragraph: words, line breaks and the places of the
// justified words. No drawing here, so the rules can be checked with any width measure.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnwick::ui {

// One piece of text to draw, with its left edge and the top of its line.
struct JustifiedPiece {
  std::u32string text;
  int x = 0;
  int y = 0;
  friend bool operator==(const JustifiedPiece&, const JustifiedPiece&) = default;
};

struct JustifiedLayout {
  std::vector<JustifiedPiece> pieces;
  int bottom = 0;  // the y just below the last line
};

// Width in pixels of a text in the font the paragraph is drawn with.
using TextWidth = std::function<int(const std::u32string&)>;

inline constexpr int kParagraphIndent = 24;  // first-line indent of a word that starts with a tab
inline constexpr int kMaxJustifySpare = 64;  // a line with more spare width stays left-aligned

// Blank, 0 and 255 end a word; 13 or 10 ends a word and stays on its end (dropped when no word is
// pending); tab and 33..254 belong to words; everything else is dropped.
std::vector<std::u32string> SplitJustifiedWords(const std::u32string& text);

// Breaks `text` into lines no wider than `width` (a single long word keeps its own line) and
// places each line's words so that they fill the width, unless the line has one word or its
// spare width is below 1 or above kMaxJustifySpare.
JustifiedLayout LayoutJustifiedText(const std::u32string& text, int left, int top, int width, int lineHeight,
                                    const TextWidth& measure);

}  // namespace tarnwick::ui
