// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/painter/gain_picture_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "picture/painter/picture_colours.h"

namespace tarnwick::picture {
namespace {

// Draws a GainPicture onto a QPainter from a PictureLayout and the two strips' views.
// PaintGainPicture fills the background and then draws either the picture's message, or the
// caption, each strip clipped to its own rectangle, and the legend. Each strip is painted in
// layers, later over earlier: title, plot background, gain columns, the kept-silence tint and the
// veil over cut frames, then the added-silence block, the waveform, the trim handle, the marks and
// the axis. Labels in the mark and axis rows go left to right, each pushed right of the last
// through a running takenUntil. ColoursFor derives the colour scheme from a palette.
constexpr int kTitlePixels = 11;
constexpr int kLabelPixels = 10;
constexpr int kMessagePixels = 12;
constexpr int kTickGap = 48;  // pixels at least between two labelled seconds
constexpr int kHandleWidth = 3;
constexpr int kGripHeight = 14;
constexpr int kUnequalTick = 3;
constexpr int kLeastAddedWidth = 4;
constexpr int kCaptionGap = 12;
constexpr int kSwatchWidth = 8;
constexpr int kLegendGap = 10;

// rgb is 0xRRGGBB; the explicit setAlpha sets the opacity, which is full by default.
QColor Colour(uint32_t rgb, int alpha = 255) {
  QColor colour = QColor::fromRgb(static_cast<QRgb>(rgb));
  colour.setAlpha(alpha);
  return colour;
}

QRect ToRect(const PixelRect& r) { return {r.left, r.top, r.width, r.height}; }

// Pixel sizes rather than point sizes keep text inside the fixed-pixel rows of the layout.
QFont SizedFont(const QFont& base, int pixels, bool bold = false) {
  QFont font(base);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Fills the plot's columns of frames [from, to).
void FillFrames(QPainter& painter, const StripScale& scale, int32_t from, int32_t to, const QColor& colour) {
  if (to <= from) return;
  const PixelRect& plot = scale.Plot();
  // On the end strip a lies right of b, hence the min and max.
  const double a = scale.BorderX(from);
  const double b = scale.BorderX(to);
  // Clamping to the plot means frames outside the view draw nothing; if both borders lie past one
  // edge, left equals right.
  const int left = std::clamp(static_cast<int>(std::lround(std::min(a, b))), plot.left, plot.Right());
  const int right = std::clamp(static_cast<int>(std::lround(std::max(a, b))), plot.left, plot.Right());
  if (right > left) painter.fillRect(left, plot.top, right - left, plot.height, colour);
}

void PaintGains(QPainter& painter, const PixelRect& plot, const std::vector<GainColumn>& columns,
                const PictureColours& colours) {
  // Lines are gathered per colour, so each colour needs one drawLines call; column c sits at x =
  // plot.left + c.
  std::vector<QLine> range, below, silent, unequal;
  range.reserve(columns.size());
  below.reserve(columns.size());
  const int bottom = plot.Bottom() - 1;
  for (size_t c = 0; c < columns.size(); ++c) {
    const GainColumn& column = columns[c];
    if (!column.hasFrames) continue;
    const int x = plot.left + static_cast<int>(c);
    const int high = GainY(plot, column.high);
    const int low = GainY(plot, column.low);
    if (column.silent) {
      // A silent column is a short stub from SilentY to the bottom, whatever its gains.
      silent.emplace_back(x, SilentY(plot), x, bottom);
    } else {
      range.emplace_back(x, high, x, low);
      // A lighter fill runs under the low gain to the bottom, so the column reads as a solid bar.
      if (low < bottom) below.emplace_back(x, low + 1, x, bottom);
    }
    // A 3-pixel tick at the foot of the column, drawn over whatever is there.
    if (column.unequal) unequal.emplace_back(x, bottom - kUnequalTick + 1, x, bottom);
  }
  const auto draw = [&painter](const std::vector<QLine>& lines, uint32_t rgb) {
    if (lines.empty()) return;
    painter.setPen(QPen(Colour(rgb), 1));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  };
  // The drawing order sets the layers: fill first, then the gain range, silent stubs and unequal
  // ticks on top.
  draw(below, colours.gainBelow);
  draw(range, colours.gainRange);
  draw(silent, colours.extremeGain);
  draw(unequal, colours.unequalGains);
}

// Half the height a sample of magnitude `peak` reaches from the plot's middle line: on a dB scale
// from -90 dBFS (nothing) to full scale, so that a threshold of -50 dBFS stands clear of zero.
int WaveformReach(const PixelRect& plot, float peak) {
  constexpr double kFloorDb = -90.0;
  if (peak <= 0) return 0;
  // A peak at or below 0 draws nothing and one above full scale clamps to 0 dB.
  const double db = std::clamp(20.0 * std::log10(static_cast<double>(peak)), kFloorDb, 0.0);
  // The top and bottom rows stay the gains' own.
  return static_cast<int>(std::lround((db - kFloorDb) / -kFloorDb * std::max(plot.height / 2 - 2, 0)));
}

// The waveform of the level method (peak per column, mirrored about the middle), its threshold as
// two lines and an "L" at the border where the sound starts (ends).
void PaintWaveform(QPainter& painter, const StripLayout& rows, const StripScale& scale, const GainStrip& strip,
                   const PictureColours& colours) {
  const std::vector<PeakColumn> columns = WaveformColumns(strip, scale);
  // No waveform means no threshold lines and no level mark either.
  if (columns.empty()) return;
  const PixelRect& plot = scale.Plot();
  const int middle = plot.top + plot.height / 2;
  std::vector<QLine> lines;
  lines.reserve(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    // Undecoded columns leave a gap rather than a zero-height line.
    if (!columns[c].decoded) continue;
    const int reach = WaveformReach(plot, std::max(std::fabs(columns[c].low), std::fabs(columns[c].high)));
    if (reach == 0) continue;
    const int x = plot.left + static_cast<int>(c);
    lines.emplace_back(x, middle - reach, x, middle + reach);
  }
  painter.setPen(QPen(Colour(colours.waveform, colour::kWaveformAlpha), 1));
  if (!lines.empty()) painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  // The dashed threshold lines are drawn even when every column was too quiet to show.
  const int reach = WaveformReach(plot, strip.threshold);
  painter.setPen(QPen(Colour(colours.level), 1, Qt::DashLine));
  painter.drawLine(plot.left, middle - reach, plot.Right() - 1, middle - reach);
  painter.drawLine(plot.left, middle + reach, plot.Right() - 1, middle + reach);
  // A negative levelMark means there is no level border to draw.
  if (strip.levelMark < 0) return;
  const double x = scale.BorderX(strip.levelMark);
  // x == Right() still counts, and the clamp puts it in the last column.
  if (x < plot.left || x > plot.Right()) return;
  const int column = std::clamp(static_cast<int>(std::lround(x)), plot.left, plot.Right() - 1);
  painter.setPen(QPen(Colour(colours.level), 1));
  painter.drawLine(column, plot.top, column, plot.Bottom() - 1);
  const QString text = QStringLiteral("L");
  const int width = painter.fontMetrics().horizontalAdvance(text);
  // The "L" goes in the added row, above the plot, centred on the level line.
  painter.drawText(QRect(column - width / 2, rows.added.top, width + 1, rows.added.height), Qt::AlignCenter, text);
}

// A label centred on x in `row`, kept inside the strip and right of `takenUntil`.
int PlaceLabel(QPainter& painter, const PixelRect& row, int x, const QString& text, int takenUntil) {
  const int width = painter.fontMetrics().horizontalAdvance(text);
  // The inner max keeps the clamp bounds ordered when the text is wider than the row; after that,
  // the label may run past the row's right edge when pushed by takenUntil.
  int left = std::clamp(x - width / 2, row.left, std::max(row.left, row.Right() - width));
  left = std::max(left, takenUntil);
  painter.drawText(QRect(left, row.top, width + 1, row.height), Qt::AlignLeft | Qt::AlignVCenter, text);
  // Returns the next free x with a 4-pixel gap; in a row from 4 with x = 10 and a width of 20, the
  // label starts at 4 and the next is free from 28.
  return left + width + 4;
}

// Labels of borders that lie outside the view point the way to them from the plot's edge.
QString OffViewText(const StripScale& scale, int32_t k, const QString& text) {
  const double x = scale.BorderX(k);
  // The arrow points left when the border lies left of the plot, and right otherwise.
  return x < scale.Plot().left ? QStringLiteral("\u2039 ") + text : text + QStringLiteral(" \u203A");
}

int OffViewX(const StripScale& scale, int32_t k) {
  // An off-view label sits against the plot's edge nearest its border.
  return scale.BorderX(k) < scale.Plot().left ? scale.Plot().left : scale.Plot().Right();
}

// The handle's line and grip stay whole inside the plot, also at the plot's edges (a trim of 0),
// where the widget takes a press on them as a grab.
void PaintHandle(QPainter& painter, const StripLayout& rows, const StripScale& scale, double trim,
                 const PictureColours& colours) {
  const HandleColumns grip = HandleGrip(scale, trim);
  // A zero-width grip means the trim's border is outside the view.
  if (grip.width <= 0) return;
  const PixelRect& plot = scale.Plot();
  const int line =
      std::clamp(scale.BorderColumn(trim) - kHandleWidth / 2, grip.left, grip.left + grip.width - kHandleWidth);
  // The line starts at the added row so that it reaches above the plot, and it is slightly
  // translucent so the marks under it still show.
  painter.fillRect(line, rows.added.top, kHandleWidth, plot.Bottom() - rows.added.top, Colour(colours.handle, 200));
  painter.fillRect(grip.left, plot.top + plot.height / 2 - kGripHeight / 2, grip.width, kGripHeight,
                   Colour(colours.handle));
}

void PaintMarks(QPainter& painter, const StripLayout& rows, const StripScale& scale, const GainStrip& strip,
                const PictureColours& colours) {
  painter.setPen(QPen(Colour(colours.mark), 1));
  int takenUntil = rows.marks.left;
  // A copy is sorted and deduplicated so that marks sharing a border draw one line with one
  // combined label, such as "M1 M3".
  std::vector<int32_t> borders(strip.marks.begin(), strip.marks.end());
  std::sort(borders.begin(), borders.end());
  borders.erase(std::unique(borders.begin(), borders.end()), borders.end());
  // Left to right on screen, so that labels can give way to the right.
  if (scale.StripSide() == Side::End) std::reverse(borders.begin(), borders.end());
  for (const int32_t k : borders) {
    QString text;
    for (size_t m = 0; m < strip.marks.size(); ++m) {
      if (strip.marks[m] != k) continue;
      if (!text.isEmpty()) text += QLatin1Char(' ');
      // Marks are numbered from 1 in their order within strip.marks.
      text += QStringLiteral("M%1").arg(m + 1);
    }
    const int column = scale.BorderColumn(k);
    // A mark outside the view gets only an arrowed label, with no line.
    if (column < 0) {
      takenUntil = PlaceLabel(painter, rows.marks, OffViewX(scale, k), OffViewText(scale, k, text), takenUntil);
      continue;
    }
    painter.drawLine(column, scale.Plot().top, column, scale.Plot().Bottom() - 1);
    takenUntil = PlaceLabel(painter, rows.marks, column, text, takenUntil);
  }
}

void PaintAdded(QPainter& painter, const StripLayout& rows, const StripScale& scale, const GainStrip& strip,
                const PictureColours& colours) {
  if (strip.add <= 0) return;
  const PixelRect& lane = rows.added;
  // The block is as wide as the added frames at the current zoom, between 4 pixels and a third of
  // the lane; 25 frames at 2 pixels each give 50.
  const int width = std::clamp(static_cast<int>(std::lround(strip.add * scale.FrameWidth())), kLeastAddedWidth,
                               std::max(kLeastAddedWidth, lane.width / 3));
  const bool begin = scale.StripSide() == Side::Begin;
  const int left = begin ? lane.left : lane.Right() - width;
  painter.fillRect(left, lane.top + 1, width, lane.height - 2, Colour(colours.added));
  const QString text = QStringLiteral("+%1 silent").arg(strip.add);
  const int textWidth = painter.fontMetrics().horizontalAdvance(text);
  // The text goes on the block's inner side: right of it on the beginning strip and left of it on
  // the end strip.
  const int textLeft = begin ? left + width + 3 : left - 3 - textWidth;
  painter.setPen(Colour(colours.added));
  painter.drawText(QRect(textLeft, lane.top, textWidth + 1, lane.height), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void PaintAxis(QPainter& painter, const StripLayout& rows, const StripScale& scale, double frameSeconds,
               const PictureColours& colours) {
  const PixelRect& axis = rows.axis;
  painter.setPen(QPen(Colour(colours.axis), 1));
  painter.drawLine(axis.left, axis.top, axis.Right() - 1, axis.top);
  int takenUntil = axis.left;
  std::vector<AxisTick> ticks = AxisTicks(scale, frameSeconds, kTickGap);
  // The end strip yields ticks from right to left, and PlaceLabel needs them in rising x to avoid
  // overlaps.
  std::sort(ticks.begin(), ticks.end(), [](const AxisTick& a, const AxisTick& b) { return a.x < b.x; });
  // Labels sit below the 3-pixel tick marks.
  const PixelRect labels{axis.left, axis.top + 3, axis.width, axis.height - 3};
  for (const AxisTick& tick : ticks) {
    painter.drawLine(tick.x, axis.top, tick.x, axis.top + 2);
    takenUntil = PlaceLabel(painter, labels, tick.x, QString::fromStdString(tick.label), takenUntil);
  }
}

void PaintStrip(QPainter& painter, const StripLayout& rows, const GainPicture& picture, Side side, StripView view,
                GainColumnCache& cache, const QFont& font, const PictureColours& colours) {
  const GainStrip& strip = picture.strips[Index(side)];
  const StripScale scale(rows.plot, view, side);

  painter.setFont(SizedFont(font, kTitlePixels, true));
  painter.setPen(Colour(colours.text));
  painter.drawText(ToRect(rows.title), (side == Side::Begin ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                   side == Side::Begin ? QStringLiteral("Beginning") : QStringLiteral("End"));

  painter.fillRect(ToRect(rows.plot), Colour(colours.plot));
  // The gain columns come from the cache for this scale, one for each plot pixel column.
  PaintGains(painter, rows.plot, cache.Columns(picture, side, scale), colours);
  // The translucent kept-silence tint [cut, cut + stay) and the background-coloured veil over the
  // cut frames [0, cut) both go over the gains, so the gains stay faintly visible.
  FillFrames(painter, scale, strip.cut, strip.cut + strip.stay, Colour(colours.stay, colour::kStayAlpha));
  FillFrames(painter, scale, 0, strip.cut, Colour(colours.background, colour::kCutVeilAlpha));

  painter.setFont(SizedFont(font, kLabelPixels));
  PaintAdded(painter, rows, scale, strip, colours);
  PaintWaveform(painter, rows, scale, strip, colours);
  PaintHandle(painter, rows, scale, strip.handle, colours);
  PaintMarks(painter, rows, scale, strip, colours);
  PaintAxis(painter, rows, scale, picture.FrameSeconds(), colours);
}

// The caption between the two strips' titles, shortened in the middle when it does not fit.
void PaintCaption(QPainter& painter, const PictureLayout& layout, const std::string& caption, const QFont& font,
                  const PictureColours& colours) {
  if (caption.empty()) return;
  painter.setFont(SizedFont(font, kTitlePixels));
  painter.setPen(Colour(colours.text));
  // The caption's room is symmetric, with the width of "Beginning" reserved on both sides; at
  // width 960, left 4 and a title 60 wide, that is 960 - 2 * 88 = 784.
  const QFontMetrics metrics = painter.fontMetrics();
  const PixelRect& row = layout.strips[Index(Side::Begin)].title;
  const int titles = metrics.horizontalAdvance(QStringLiteral("Beginning")) + 2 * kCaptionGap;
  const int room = layout.whole.width - 2 * (row.left + titles);
  // When the titles leave no room, no caption is drawn.
  if (room <= 0) return;
  const QString text = metrics.elidedText(QString::fromStdString(caption), Qt::ElideMiddle, room);
  painter.drawText(QRect(row.left + titles, row.top, room, row.height), Qt::AlignCenter, text);
}

// One line under the strips: a swatch or a mark for each thing drawn, with its meaning, as many
// as fit from the left.
void PaintLegend(QPainter& painter, const PixelRect& row, const QFont& font, const PictureColours& colours) {
  if (row.height <= 0 || row.width <= 0) return;
  struct Entry {
    uint32_t rgb;
    bool line;  // drawn as a thin line, as the marks are
    const char* text;
  };
  const std::array<Entry, 7> entries = {{
      {colours.gainRange, false, "gain (taller is louder)"},
      {colours.extremeGain, false, "silent by gain"},
      {colours.unequalGains, true, "unequal gains"},
      {colours.mark, true, "M1-M3 method cuts"},
      {colours.handle, false, "trim"},
      {colours.stay, false, "silence kept"},
      {colours.added, false, "silence added"},
  }};
  painter.setFont(SizedFont(font, kLabelPixels));
  const QFontMetrics metrics = painter.fontMetrics();
  int x = row.left;
  for (const Entry& entry : entries) {
    const QString text = QString::fromLatin1(entry.text);
    const int width = kSwatchWidth + 3 + metrics.horizontalAdvance(text);
    // Stops at the first entry that does not fit, so a shorter later entry is dropped too.
    if (x + width > row.Right()) break;
    const int middle = row.top + row.height / 2;
    if (entry.line) {
      // Line entries get a 2-pixel vertical bar like a mark, and the others get a square.
      painter.fillRect(x + kSwatchWidth / 2 - 1, row.top + 2, 2, row.height - 4, Colour(entry.rgb));
    } else {
      painter.fillRect(x, middle - kSwatchWidth / 2, kSwatchWidth, kSwatchWidth, Colour(entry.rgb));
    }
    painter.setPen(Colour(colours.text));
    painter.drawText(QRect(x + kSwatchWidth + 3, row.top, width, row.height), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += width + kLegendGap;
  }
}

}  // namespace

PictureColours ColoursFor(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  // A base lightness under 128 picks the dark scheme; the background, text, plot and axis colours
  // are then overridden from the palette.
  PictureColours colours = base.lightness() < 128 ? kDarkColours : kLightColours;
  // A share of 0 is the base colour and 1 is the text colour; base 255 and text 0 at 0.06 give 240
  // per channel. The mask drops the alpha byte that qRgb sets.
  const auto mix = [&base, &text](double share) {
    const auto channel = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return static_cast<uint32_t>(qRgb(channel(base.red(), text.red()), channel(base.green(), text.green()),
                                      channel(base.blue(), text.blue()))) &
           0xFFFFFF;
  };
  colours.background = base.rgb() & 0xFFFFFF;
  colours.text = text.rgb() & 0xFFFFFF;
  colours.plot = mix(0.06);
  colours.axis = mix(0.5);
  return colours;
}

void PaintGainPicture(QPainter& painter, const PictureLayout& layout, const GainPicture& picture,
                      const std::array<StripView, 2>& views, GainColumnCache& columns, const QFont& font,
                      const PictureColours& colours) {
  // The outer save and restore leave the caller's painter state as it was; antialiasing is off so
  // that 1-pixel lines land on whole columns.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(ToRect(layout.whole), Colour(colours.background));
  // Without strips, only the message is shown, wrapped and centred.
  if (!picture.HasStrips()) {
    painter.setFont(SizedFont(font, kMessagePixels));
    painter.setPen(Colour(colours.text));
    painter.drawText(ToRect(layout.whole), Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(picture.message));
  } else {
    PaintCaption(painter, layout, picture.caption, font, colours);
    for (const Side side : kSides) {
      const StripLayout& rows = layout.strips[Index(side)];
      // Each strip saves and restores so that its clip does not carry over into the other strip or
      // the legend.
      painter.save();
      painter.setClipRect(ToRect(rows.whole));
      PaintStrip(painter, rows, picture, side, views[Index(side)], columns, font, colours);
      painter.restore();
    }
    PaintLegend(painter, layout.legend, font, colours);
  }
  painter.restore();
}

}  // namespace tarnwick::picture
