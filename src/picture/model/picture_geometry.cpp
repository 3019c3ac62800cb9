// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/model/picture_geometry.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"

namespace tarnwick {
namespace {

// Computes the gain picture's pixel geometry without any toolkit. LayOutPicture splits a width and
// height into two equal strips, each with stacked rows, and a legend line under them. The view
// helpers keep a StripView's first frame and span inside a strip's frame count: FitView, CutView
// and ZoomView pass their result through ClampView, while DefaultView returns the strip's default
// span as it is. StripScale maps between frame positions and x in a plot, measured leftward from
// the plot's right edge on the end strip. AxisTicks and WaveformColumns both rely on a StripScale.
constexpr int kMargin = 4;
constexpr int kStripGap = 14;
constexpr int kTitleHeight = 15;
constexpr int kMarksHeight = 13;
constexpr int kAddedHeight = 12;
constexpr int kAxisHeight = 16;
constexpr int kLegendHeight = 14;
constexpr int kSilentPixels = 2;

// Round steps of the time axis, in seconds.
constexpr std::array<double, 18> kTickSteps = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,   2,    5,
                                               10,   15,   30,   60,  120, 300, 600, 1800, 3600};

}  // namespace

PictureLayout LayOutPicture(int width, int height) {
  PictureLayout layout;
  layout.whole = {0, 0, std::max(width, 0), std::max(height, 0)};
  // The two strips share what is left after both outer margins and the gap, and integer division
  // drops an odd pixel; a width of 960 gives (960 - 8 - 14) / 2 = 469.
  const int stripWidth = std::max(0, (width - 2 * kMargin - kStripGap) / 2);
  const int stripHeight = std::max(0, height - 2 * kMargin - kLegendHeight);
  layout.legend = {kMargin, kMargin + stripHeight, std::max(0, width - 2 * kMargin), kLegendHeight};
  for (const Side side : kSides) {
    StripLayout& s = layout.strips[Index(side)];
    // The end strip is right-aligned, so at width 960 it starts at 960 - 4 - 469 = 487; the max
    // stops a very narrow picture from pushing it left of the margin.
    const int left = side == Side::Begin ? kMargin : std::max(kMargin, width - kMargin - stripWidth);
    s.whole = {left, kMargin, stripWidth, stripHeight};
    int y = kMargin;
    s.title = {left, y, stripWidth, kTitleHeight};
    y += kTitleHeight;
    s.marks = {left, y, stripWidth, kMarksHeight};
    y += kMarksHeight;
    s.added = {left, y, stripWidth, kAddedHeight};
    y += kAddedHeight;
    // The plot takes whatever height the fixed rows leave: a height of 240 gives a strip 218 high
    // ending at 222, rows ending at y = 44, a plot of 222 - 16 - 44 = 162 and the axis from 206 to
    // 222.
    const int plotHeight = std::max(0, s.whole.Bottom() - kAxisHeight - y);
    s.plot = {left, y, stripWidth, plotHeight};
    s.axis = {left, y + plotHeight, stripWidth, kAxisHeight};
  }
  return layout;
}

std::optional<Side> StripWithPlotAt(const PictureLayout& layout, int x, int y) {
  for (const Side side : kSides) {
    if (layout.strips[Index(side)].plot.Contains(x, y)) return side;
  }
  return std::nullopt;
}

// Not clamped, unlike the other view helpers, so the span is exactly the strip's defaultSpan.
StripView DefaultView(const GainStrip& strip) { return {0, strip.defaultSpan}; }

StripView FitView(const GainStrip& strip) { return ClampView({0, strip.frames}, strip); }

StripView CutView(const GainStrip& strip, int32_t contextFrames) {
  // Works in 64 bits so that subtracting contextFrames cannot overflow, and is floored at frame 0.
  const int64_t first = std::max<int64_t>(0, int64_t{std::min(strip.cut, strip.trim)} - contextFrames);
  const int64_t last = int64_t{std::max(strip.cut, strip.trim)} + contextFrames;
  // With cut 100, trim 120 and context 50, first is 50, last is 170 and span is 120; a shorter
  // range is widened to kMinimumViewFrames.
  const auto span = static_cast<int32_t>(std::clamp<int64_t>(last - first, kMinimumViewFrames, strip.frames));
  return ClampView({static_cast<int32_t>(first), span}, strip);
}

StripView ClampView(StripView view, const GainStrip& strip) {
  // A strip shorter than kMinimumViewFrames lets the span shrink to its own length, so the clamp
  // bounds stay ordered; the span is fixed before first because first's upper bound depends on it,
  // e.g. {950, 100} in 1000 frames becomes {900, 100}.
  const int32_t least = std::min(kMinimumViewFrames, strip.frames);
  view.span = std::clamp(view.span, least, strip.frames);
  view.first = std::clamp(view.first, 0, strip.frames - view.span);
  return view;
}

StripView ZoomView(StripView view, const GainStrip& strip, double factor, double anchor) {
  view = ClampView(view, strip);
  // The negated test also rejects a NaN factor, which would otherwise pass a plain factor <= 0
  // check.
  if (view.span <= 0 || !(factor > 0)) return view;
  const int32_t least = std::min(kMinimumViewFrames, strip.frames);
  const auto span = static_cast<int32_t>(std::clamp<double>(std::round(view.span * factor), least, strip.frames));
  // The anchor keeps its share of the span on either side.
  const double share = std::clamp((anchor - view.first) / view.span, 0.0, 1.0);
  // With view {100, 200}, anchor 150 and factor 0.5, share is 0.25, span becomes 100 and first
  // becomes 150 - 25 = 125.
  const auto first = static_cast<int32_t>(std::lround(anchor - share * span));
  return ClampView({first, span}, strip);
}

double StripScale::BorderX(double k) const {
  // With plot left 0, width 400 and view {100, 200}, a frame is 2 pixels wide and k = 150 lies at
  // x = 100 on the beginning strip and at 400 - 100 = 300 on the end strip.
  const double offset = (k - view_.first) * FrameWidth();
  return side_ == Side::Begin ? plot_.left + offset : plot_.Right() - offset;
}

double StripScale::PositionAt(double x) const {
  // A zero frame width would divide by zero, so every x maps to the view's first frame.
  if (FrameWidth() <= 0) return view_.first;
  const double offset = side_ == Side::Begin ? x - plot_.left : plot_.Right() - x;
  return view_.first + offset / FrameWidth();
}

int32_t StripScale::FrameAt(double x) const { return static_cast<int32_t>(std::floor(PositionAt(x))); }

int32_t StripScale::BorderNear(double x) const { return static_cast<int32_t>(std::lround(PositionAt(x))); }

int StripScale::BorderColumn(double k) const {
  // k equal to the view's end is still inside; the clamp moves x == Right(), reached by that
  // border on the beginning strip and by k = first on the end strip, into the last column.
  if (k < view_.first || k > view_.first + view_.span || plot_.width <= 0) return -1;
  return std::clamp(static_cast<int>(std::floor(BorderX(k))), plot_.left, plot_.Right() - 1);
}

HandleColumns HandleGrip(const StripScale& scale, double trim) {
  const int column = scale.BorderColumn(trim);
  const PixelRect& plot = scale.Plot();
  if (column < 0) return {};
  const int width = std::min(kHandleGripWidth, plot.width);
  // Backs off half the grip width from the border column, then clamps so that the whole grip stays
  // in the plot; a border at plot.left puts the grip's left edge there.
  return {std::clamp(column - kHandleGripWidth / 2, plot.left, plot.Right() - width), width};
}

int GainY(const PixelRect& plot, int gain) {
  const int reach = std::max(plot.height - 1, 0);
  // reach is height - 1 so that kLoudestGain lands on the plot's top row; adding kLoudestGain / 2
  // rounds. At height 101, gain 0 maps to Bottom() - 1 and gain 103 maps to Bottom() - 1 - 50.
  return plot.Bottom() - 1 - (std::clamp(gain, 0, kLoudestGain) * reach + kLoudestGain / 2) / kLoudestGain;
}

// Two pixels above the bottom, or one when the plot is shorter than that, including an empty plot.
int SilentY(const PixelRect& plot) { return plot.Bottom() - std::min(kSilentPixels, std::max(plot.height, 1)); }

std::vector<AxisTick> AxisTicks(const StripScale& scale, double frameSeconds, int minimumGap) {
  std::vector<AxisTick> ticks;
  const double pixelsPerSecond = scale.FrameWidth() / frameSeconds;
  // The negated test also catches a NaN rate.
  if (!(pixelsPerSecond > 0)) return ticks;
  double step = kTickSteps.back();
  // Picks the first step whose ticks are at least minimumGap apart, or 3600 s if none is; at 20
  // pixels per second and a gap of 48 the step is 5 s.
  for (const double candidate : kTickSteps) {
    if (candidate * pixelsPerSecond >= minimumGap) {
      step = candidate;
      break;
    }
  }
  const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
  const StripView& view = scale.View();
  const double from = view.first * frameSeconds;
  const double to = (view.first + view.span) * frameSeconds;
  // Ticks are whole multiples of the step, so no error accumulates; the 1e-9 slack keeps ticks
  // that fall exactly on the view's edges. A view of 500 frames of 0.02 s from frame 0 at step 5
  // gives ticks at 0, 5 and 10 s.
  for (auto n = static_cast<int64_t>(std::ceil(from / step - 1e-9)); n * step <= to + 1e-9; ++n) {
    const double seconds = static_cast<double>(n) * step;
    // On the end strip, BorderX runs right to left, so ticks come out in falling x.
    const int x = static_cast<int>(std::lround(scale.BorderX(seconds / frameSeconds)));
    ticks.push_back({x, FormatFixed(seconds, decimals, true) + " s"});
  }
  return ticks;
}

std::vector<PeakColumn> WaveformColumns(const GainStrip& strip, const StripScale& scale) {
  const PixelRect& plot = scale.Plot();
  if (strip.waveform == nullptr || strip.samplesPerFrame <= 0 || plot.width <= 0) return {};
  const auto sampleAt = [&](double x) {
    const double samples = scale.PositionAt(x) * strip.samplesPerFrame;
    // The end strip counts frames from the file's end, so its positions are mirrored against
    // totalSamples; this keeps from below to in file order on both strips.
    return std::llround(scale.StripSide() == Side::Begin ? samples : static_cast<double>(strip.totalSamples) - samples);
  };
  const int64_t from = sampleAt(plot.left), to = sampleAt(plot.Right());
  // An empty or inverted sample range yields no columns.
  if (to <= from) return {};
  return PeaksPerColumn(*strip.waveform, from, to, plot.width);
}

}  // namespace tarnwick
