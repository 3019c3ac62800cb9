// SPDX-License-Identifier: GPL-3.0-or-later
// Where the gain picture puts things, in pixels, without any toolkit: the two strips side by side
// (the beginning left, the end right, as the group boxes above them), the rows of a strip, the
// frames a strip shows (its view, which the wheel zooms), the mapping between frames and x, and
// the seconds on the time axis. The painter, the widget's mouse and the tests share it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/model/gain_picture.h"

namespace tarnwick {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int Right() const { return left + width; }  // one past the last column
  int Bottom() const { return top + height; }
  bool Contains(int x, int y) const { return x >= left && x < Right() && y >= top && y < Bottom(); }
};

// The rows of one strip, top to bottom.
struct StripLayout {
  PixelRect whole;
  PixelRect title;  // "Beginning" / "End"
  PixelRect marks;  // the labels M1, M2, M3 above their lines
  PixelRect added;  // the block of artificial silent frames
  PixelRect plot;   // one column per pixel: the gains, the regions, the marks and the handle
  PixelRect axis;   // seconds from the strip's end of the file
};

struct PictureLayout {
  PixelRect whole;
  std::array<StripLayout, 2> strips;
  PixelRect legend;  // one line under the strips saying what the colours and marks are
};

// The smallest picture whose plots still hold a few pixels; callers keep to it.
inline constexpr int kPictureMinimumWidth = 160;
inline constexpr int kPictureMinimumHeight = 100;
// The width and height `tarnwick-cli picture` uses when none is given.
inline constexpr int kPictureDefaultWidth = 960;
inline constexpr int kPictureDefaultHeight = 240;

PictureLayout LayOutPicture(int width, int height);
// The strip whose plot holds (x, y), if any.
std::optional<Side> StripWithPlotAt(const PictureLayout& layout, int x, int y);

// The frames a strip shows: `span` frames from `first`, counted from its end of the file.
struct StripView {
  int32_t first = 0;
  int32_t span = 0;
  friend bool operator==(const StripView&, const StripView&) = default;
};

inline constexpr int32_t kMinimumViewFrames = 10;  // the closest zoom

StripView DefaultView(const GainStrip& strip);
// The whole strip: its half of the file.
StripView FitView(const GainStrip& strip);
// The frames around the cut: from `contextFrames` before the first of the cut and the handle to
// `contextFrames` after the last of them.
StripView CutView(const GainStrip& strip, int32_t contextFrames);
// `view` kept inside the strip (after the strip changed under it).
StripView ClampView(StripView view, const GainStrip& strip);
// `view` with its span times `factor` (below 1 zooms in), between kMinimumViewFrames and the
// whole half; the frame position `anchor` stays where it was on the screen.
StripView ZoomView(StripView view, const GainStrip& strip, double factor, double anchor);

// Frames and x of one strip's plot. The beginning runs left to right from the file's start; the
// end runs right to left from the file's end, so time goes left to right in both.
class StripScale {
 public:
  StripScale(const PixelRect& plot, StripView view, Side side) : plot_(plot), view_(view), side_(side) {}

  double FrameWidth() const { return view_.span > 0 ? plot_.width / static_cast<double>(view_.span) : 0.0; }
  // x of the border k frames from the edge (k may be fractional: a time on the axis).
  double BorderX(double k) const;
  // The frame position under x, fractional: 2.5 is the middle of frame 2.
  double PositionAt(double x) const;
  // The frame under x (may lie outside the view).
  int32_t FrameAt(double x) const;
  // The border between frames nearest to x.
  int32_t BorderNear(double x) const;
  // The pixel column a line at border k is drawn in: inside the plot, or -1 outside the view (k
  // may be fractional: a trim to the sample).
  int BorderColumn(double k) const;

  const PixelRect& Plot() const { return plot_; }
  const StripView& View() const { return view_; }
  Side StripSide() const { return side_; }

 private:
  PixelRect plot_;
  StripView view_;
  Side side_;
};

// The level method's waveform under each column of the strip's plot, left to right; empty when the
// strip has none (columns where nothing was decoded are marked so).
std::vector<PeakColumn> WaveformColumns(const GainStrip& strip, const StripScale& scale);

// The loudest gain a sounding frame can have: above it (and at 3 or less) a frame is silent by
// its gain alone, so the plot's height spans the gains up to it.
inline constexpr int kLoudestGain = 207;
// The columns the trim handle's grip takes for a trim of `trim` frames: centred on its border, but
// kept whole inside the plot, so that at a trim of 0 it is seen and grabbed at the plot's edge.
// Empty (width 0) when the border is outside the view.
struct HandleColumns {
  int left = 0;
  int width = 0;
};
inline constexpr int kHandleGripWidth = 7;
HandleColumns HandleGrip(const StripScale& scale, double trim);

// y of the top of a column that reaches `gain` in the plot: louder is taller, kLoudestGain reaches
// the top.
int GainY(const PixelRect& plot, int gain);
// The top of a column of frames silent by their gain alone, whatever that gain: lower than any
// sounding frame's.
int SilentY(const PixelRect& plot);

struct AxisTick {
  int x = 0;
  std::string label;  // seconds from the strip's end of the file, "2 s"
};
// Ticks at a round step of seconds, at least `minimumGap` pixels apart.
std::vector<AxisTick> AxisTicks(const StripScale& scale, double frameSeconds, int minimumGap);

}  // namespace tarnwick
