// SPDX-License-Identifier: GPL-3.0-or-later
// The gain picture's model: what it shows for each kind of input, the regions of the plan, the
// marks and the handle, the strips' spans, the folded columns and the hints.
#include "picture/model/gain_picture.h"

#include <gtest/gtest.h>

#include "picture/model/gain_columns.h"
#include "picture/model/picture_geometry.h"

namespace tarnwick {
namespace {

// `count` frames of gain 150 (equal gains), or the gains given, at `frequency`.
AnalysisState Analysed(int32_t count, uint8_t frequency = 0, const std::vector<int>& gains = {}) {
  AnalysisState state;
  state.AnalysisOk = true;
  state.Summary.MainFrequencyIndex = frequency;
  for (int32_t k = 0; k < count; ++k) {
    frametype f;
    f.freqb = frequency;
    f.stereo = 1;
    f.amplify0 = static_cast<uint8_t>(k < static_cast<int32_t>(gains.size()) ? gains[static_cast<size_t>(k)] : 150);
    f.amplify1 = {f.amplify0, f.amplify0, f.amplify0, f.amplify0};
    state.Frames.Frames.push_back(f);
  }
  state.Frames.Count = count;
  return state;
}

SilenceResult Silence(int32_t count, std::array<int32_t, 6> methods = {}) {
  SilenceResult silence;
  silence.Limit = count >= 4 ? count / 2 - 1 : 0;
  for (size_t m = 0; m < kGainMethods.size(); ++m) {
    silence.At(kGainMethods[m], Side::Begin) = methods[2 * m];
    silence.At(kGainMethods[m], Side::End) = methods[2 * m + 1];
  }
  return silence;
}

GainPicture Picture(const AnalysisState& state, const SilenceResult& silence, std::array<int32_t, 2> trim = {},
                    TrimChoices choices = {}, PictureSubject subject = PictureSubject::OneFile) {
  TrimSettings settings;
  settings.TrimFrames = trim;
  return BuildGainPicture(subject, state, silence, settings, choices, 1);
}

TEST(GainPicture, ShowsATextInsteadOfStripsForEveryInputWithoutOneFile) {
  AnalysisState failed = Analysed(500);
  failed.AnalysisOk = false;
  struct Case {
    const char* name;
    PictureSubject subject;
    AnalysisState state;
    const char* text;  // empty: strips
  } cases[] = {
      {"nothing loaded", PictureSubject::NoFile, Analysed(500), kPictureNoFileText},
      {"analysing", PictureSubject::Analysing, Analysed(500), kPictureAnalysingText},
      {"batch", PictureSubject::SeveralFiles, Analysed(500), kPictureSeveralFilesText},
      {"failed analysis", PictureSubject::FailedFile, Analysed(500), kPictureFailedText},
      {"analysis not ok", PictureSubject::OneFile, failed, kPictureFailedText},
      {"no frames", PictureSubject::OneFile, Analysed(0), kPictureNoFramesText},
      {"0.966 s at 44.1 kHz", PictureSubject::OneFile, Analysed(37, 0), kPictureTooShortText},
      {"0.984 s at 48 kHz", PictureSubject::OneFile, Analysed(41, 1), kPictureTooShortText},
      {"0.993 s at 44.1 kHz", PictureSubject::OneFile, Analysed(38, 0), kPictureTooShortText},
      {"1.008 s at 48 kHz", PictureSubject::OneFile, Analysed(42, 1), ""},
      {"1.008 s at 32 kHz", PictureSubject::OneFile, Analysed(28, 2), ""},
  };
  for (const Case& c : cases) {
    const GainPicture picture = Picture(c.state, Silence(c.state.Frames.Count, {9, 9, 9, 9, 9, 9}), {}, {}, c.subject);
    EXPECT_EQ(picture.message, c.text) << c.name;
    EXPECT_EQ(picture.HasStrips(), std::string(c.text).empty()) << c.name;
    // Without strips nothing of a file may be drawn: no frames to read, no marks.
    if (!picture.HasStrips()) {
      EXPECT_EQ(picture.frames, nullptr) << c.name;
    }
  }
}

TEST(GainPicture, StripsShowFifteenSecondsOrHalfTheFile) {
  struct Case {
    int32_t count;
    uint8_t frequency;
    int32_t frames;  // the half each strip can reach
    int32_t span;    // shown before any zoom
  } cases[] = {
      {155, 0, 77, 77},         // 4 s: each strip shows its half
      {1147, 0, 573, 573},      // just under 30 s
      {100000, 0, 50000, 574},  // 15 s at 44.1 kHz: 574.2 frames
      {100000, 1, 50000, 625},  // at 48 kHz
      {100000, 2, 50000, 417},  // at 32 kHz: 416.7 frames
  };
  for (const Case& c : cases) {
    const AnalysisState state = Analysed(c.count, c.frequency);
    const GainPicture picture = Picture(state, Silence(c.count));
    for (const GainStrip& strip : picture.strips) {
      EXPECT_EQ(strip.frames, c.frames) << c.count;
      EXPECT_EQ(strip.defaultSpan, c.span) << c.count;
      EXPECT_EQ(DefaultView(strip), (StripView{0, c.span})) << c.count;
    }
  }
}

TEST(GainPicture, RegionsFollowTheTrimTheLeaveFramesAndTheLeaveMethod) {
  struct Case {
    int32_t trim, leave;
    uint8_t method;
    int32_t cut, stay, add;
  } cases[] = {
      {40, 10, LeaveMethod::JustLeave, 30, 10, 0}, {40, 10, LeaveMethod::Fill, 30, 10, 0},
      {40, 10, LeaveMethod::Replace, 40, 0, 10},   {4, 10, LeaveMethod::JustLeave, 0, 4, 0},
      {4, 10, LeaveMethod::Fill, 0, 4, 6},         {4, 10, LeaveMethod::Replace, 4, 0, 10},
      {0, 5, LeaveMethod::Fill, 0, 0, 5},          {25, 0, LeaveMethod::JustLeave, 25, 0, 0},
  };
  const AnalysisState state = Analysed(1000);
  for (const Case& c : cases) {
    for (const Side side : kSides) {
      // The choice on one side only: the other end has nothing cut, left or added.
      std::array<int32_t, 2> trim{}, leave{};
      trim[Index(side)] = c.trim;
      leave[Index(side)] = c.leave;
      TrimChoices choices;
      choices.leaveFrames = leave;
      choices.leaveMethod = c.method;
      const GainPicture picture = Picture(state, Silence(1000), trim, choices);
      const GainStrip& chosen = picture.strips[Index(side)];
      const GainStrip& other = picture.strips[1 - Index(side)];
      EXPECT_EQ((std::array{chosen.trim, chosen.cut, chosen.stay, chosen.add}),
                (std::array{c.trim, c.cut, c.stay, c.add}))
          << "side " << Index(side) << ", trim " << c.trim << ", leave " << c.leave << ", method " << int{c.method};
      EXPECT_EQ((std::array{other.trim, other.cut, other.stay, other.add}), (std::array{0, 0, 0, 0}));
    }
  }
}

TEST(GainPicture, MarksAndHandleAreTheMethodsAndTheTrim) {
  const AnalysisState state = Analysed(400);  // the picture reads its frames
  const GainPicture picture = Picture(state, Silence(400, {12, 3, 20, 7, 35, 7}), {20, 199});
  EXPECT_EQ(picture.strips[Index(Side::Begin)].marks, (std::array<int32_t, 3>{12, 20, 35}));
  EXPECT_EQ(picture.strips[Index(Side::End)].marks, (std::array<int32_t, 3>{3, 7, 7}));
  EXPECT_EQ(picture.strips[Index(Side::Begin)].trim, 20);
  EXPECT_EQ(picture.strips[Index(Side::End)].trim, 199);
  EXPECT_EQ(picture.strips[Index(Side::End)].limit, 199);
  EXPECT_EQ(picture.strips[Index(Side::Begin)].examined, 36);  // up to the furthest mark, its frame included
  EXPECT_EQ(picture.strips[Index(Side::End)].examined, 8);
  EXPECT_EQ(picture.Record(Side::Begin, 0), 0);
  EXPECT_EQ(picture.Record(Side::End, 0), 399);
  EXPECT_EQ(picture.Record(Side::End, 3), 396);
}

TEST(StripScale, BeginningRunsFromTheLeftEdgeAndTheEndFromTheRightEdge) {
  const PixelRect plot{100, 10, 200, 50};
  const StripView view{0, 50};  // 4 pixels a frame
  struct Case {
    Side side;
    int32_t border;
    double x;
  } cases[] = {{Side::Begin, 0, 100}, {Side::Begin, 1, 104}, {Side::Begin, 50, 300},
               {Side::End, 0, 300},   {Side::End, 1, 296},   {Side::End, 50, 100}};
  for (const Case& c : cases) {
    const StripScale scale(plot, view, c.side);
    EXPECT_DOUBLE_EQ(scale.BorderX(c.border), c.x);
    EXPECT_EQ(scale.BorderNear(c.x + 1.5), c.border) << c.x;
    EXPECT_EQ(scale.BorderColumn(c.border), std::min(static_cast<int>(c.x), 299));
  }
  // The frame under a pixel: the first frame of the end strip lies at its right edge.
  EXPECT_EQ(StripScale(plot, view, Side::Begin).FrameAt(101.5), 0);
  EXPECT_EQ(StripScale(plot, view, Side::End).FrameAt(298.5), 0);
  EXPECT_EQ(StripScale(plot, view, Side::End).FrameAt(294.5), 1);
  // Zoomed in from frame 20: borders before the view have no column.
  const StripScale zoomed(plot, {20, 10}, Side::Begin);
  EXPECT_EQ(zoomed.BorderColumn(19), -1);
  EXPECT_EQ(zoomed.BorderColumn(20), 100);
  EXPECT_EQ(zoomed.BorderColumn(25), 200);
  EXPECT_EQ(zoomed.BorderColumn(31), -1);
}

TEST(StripView, WheelZoomKeepsTheFrameUnderThePointerAndStaysInTheStrip) {
  GainStrip strip;
  strip.frames = 1000;
  strip.defaultSpan = 574;
  struct Case {
    const char* name;
    StripView view;
    double factor, anchor;
    StripView expected;
  } cases[] = {
      {"in at the middle", {0, 400}, 0.5, 200, {100, 200}},   {"in at the edge", {0, 574}, 0.5, 0, {0, 287}},
      {"out stops at the half", {0, 574}, 4, 287, {0, 1000}}, {"out at the inner end", {900, 100}, 3, 990, {700, 300}},
      {"in stops at ten frames", {0, 20}, 0.1, 10, {5, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomView(c.view, strip, c.factor, c.anchor), c.expected) << c.name;
  }
  // A short file's strip cannot be zoomed out past its half, nor in below its own size.
  GainStrip tiny;
  tiny.frames = 8;
  EXPECT_EQ(ZoomView({0, 8}, tiny, 0.5, 4), (StripView{0, 8}));
}

TEST(GainColumns, FoldTheFramesUnderEachPixelFromTheStripsEnd) {
  // Gains by record: silence (0, extreme) first, then sound, then high-gain silence at the end.
  std::vector<int> gains = {0, 0, 0, 0, 120, 130, 140, 150, 150, 140, 130, 120, 210, 210, 210, 210};
  AnalysisState state = Analysed(16, 0, gains);
  state.Frames.Frames[5].amplify1 = {130, 130, 120, 140};  // gains 20 apart: not equal
  GainPicture picture = Picture(state, Silence(16));
  picture.message.clear();  // 16 frames are too short for the window; the folding does not care
  picture.frames = &state.Frames;
  picture.strips[0].frames = picture.strips[1].frames = 8;
  picture.strips[0].examined = picture.strips[1].examined = 8;
  const PixelRect plot{0, 0, 4, 50};

  // Two frames a pixel.
  const std::vector<GainColumn> begin = ComputeGainColumns(picture, Side::Begin, StripScale(plot, {0, 8}, Side::Begin));
  ASSERT_EQ(begin.size(), 4u);
  EXPECT_TRUE(begin[0].silent && begin[1].silent);
  EXPECT_FALSE(begin[2].silent);
  EXPECT_EQ(begin[2].low, 120);
  EXPECT_EQ(begin[2].high, 130);
  EXPECT_TRUE(begin[2].unequal);
  EXPECT_FALSE(begin[3].unequal);
  EXPECT_EQ(begin[3].high, 150);
  // Unequal gains beyond the frames the methods walked decide nothing and are not marked.
  picture.strips[0].examined = 5;
  EXPECT_FALSE(ComputeGainColumns(picture, Side::Begin, StripScale(plot, {0, 8}, Side::Begin))[2].unequal);
  picture.strips[0].examined = 8;
  // The end strip puts the file's last frames at its right edge.
  const std::vector<GainColumn> end = ComputeGainColumns(picture, Side::End, StripScale(plot, {0, 8}, Side::End));
  EXPECT_TRUE(end[3].silent && end[2].silent);
  EXPECT_EQ(end[3].high, 210);
  EXPECT_EQ(end[1].low, 120);
  EXPECT_EQ(end[0].high, 150);
  // Half a frame a pixel, zoomed in from frame 4: every pixel shows exactly one frame.
  const std::vector<GainColumn> close = ComputeGainColumns(picture, Side::Begin, StripScale(plot, {4, 2}, Side::Begin));
  EXPECT_EQ(close[0].high, 120);
  EXPECT_EQ(close[1].high, 120);
  EXPECT_EQ(close[2].low, 130);
  EXPECT_EQ(close[3].low, 130);

  // A new load with the same table and view must not reuse the old columns.
  GainColumnCache cache;
  const StripScale scale(plot, {0, 8}, Side::Begin);
  EXPECT_EQ(cache.Columns(picture, Side::Begin, scale)[3].high, 150);
  state.Frames.Frames[7].amplify0 = 99;
  state.Frames.Frames[6].amplify0 = 98;
  EXPECT_EQ(cache.Columns(picture, Side::Begin, scale)[3].high, 150);  // same load: kept
  picture.loadNumber = 2;
  EXPECT_EQ(cache.Columns(picture, Side::Begin, scale)[3].high, 99);
}

// Louder is taller: a frame silent by its high gain (210) stands lower than speech at 180 and at
// 100, and in a pixel with both only the sounding frames give the height.
TEST(GainColumns, LouderFramesStandTaller) {
  const std::vector<int> gains = {210, 210, 180, 180, 100, 100, 210, 180, 0, 0, 150, 150, 150, 150, 150, 150};
  AnalysisState state = Analysed(16, 0, gains);
  GainPicture picture = Picture(state, Silence(16));
  picture.message.clear();
  picture.frames = &state.Frames;
  picture.strips[0].frames = picture.strips[1].frames = 8;
  const PixelRect plot{0, 0, 4, 100};
  const std::vector<GainColumn> columns =
      ComputeGainColumns(picture, Side::Begin, StripScale(plot, {0, 8}, Side::Begin));
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_TRUE(columns[0].silent);
  EXPECT_FALSE(columns[3].silent);
  EXPECT_EQ(columns[3].high, 180);  // 210 silent and 180 sounding: 180
  EXPECT_EQ(columns[3].low, 180);
  const auto top = [&plot](const GainColumn& column) {
    return column.silent ? SilentY(plot) : GainY(plot, column.high);
  };
  // Higher on the screen is a smaller y.
  EXPECT_GT(top(columns[0]), top(columns[2]));  // silence at 210 below speech at 100
  EXPECT_GT(top(columns[2]), top(columns[1]));  // 100 below 180
  EXPECT_EQ(top(columns[1]), top(columns[3]));
  EXPECT_EQ(GainY(plot, kLoudestGain), plot.top);
  EXPECT_EQ(GainY(plot, 0), plot.Bottom() - 1);
  for (int gain = 4; gain <= kLoudestGain; ++gain) EXPECT_LT(GainY(plot, gain), SilentY(plot)) << gain;
}

// The handle's grip is whole inside the plot wherever the trim is, at 0 too.
TEST(StripScale, HandleGripStaysInsideThePlot) {
  const PixelRect plot{10, 0, 200, 40};
  struct Case {
    Side side;
    int32_t trim;
    int left;  // of the grip
  } cases[] = {
      {Side::Begin, 0, 10},                            // at the left edge: not half outside
      {Side::End, 0, 210 - kHandleGripWidth},          // at the right edge
      {Side::Begin, 100, 110 - kHandleGripWidth / 2},  // in the middle: centred on the border
      {Side::Begin, 200, 210 - kHandleGripWidth},
  };
  for (const Case& c : cases) {
    const HandleColumns grip = HandleGrip(StripScale(plot, {0, 200}, c.side), c.trim);
    EXPECT_EQ(grip.left, c.left) << c.trim;
    EXPECT_EQ(grip.width, kHandleGripWidth);
  }
  EXPECT_EQ(HandleGrip(StripScale(plot, {50, 100}, Side::Begin), 10).width, 0);  // outside the view
}

TEST(StripView, ZoomToTheCutAndToFit) {
  GainStrip strip;
  strip.frames = 1000;
  struct Case {
    const char* name;
    int32_t cut, trim;
    StripView expected;
  } cases[] = {
      {"cut at 0", 0, 0, {0, 10}},           // the closest zoom at the edge
      {"cut inside", 300, 300, {220, 160}},  // 80 frames either side
      {"silence kept after the cut", 300, 340, {220, 200}},
      {"near the half", 990, 995, {835, 165}},  // kept inside the strip
  };
  for (const Case& c : cases) {
    strip.cut = c.cut;
    strip.trim = c.trim;
    EXPECT_EQ(CutView(strip, c.cut == 0 ? 0 : 80), c.expected) << c.name;
  }
  EXPECT_EQ(FitView(strip), (StripView{0, 1000}));
  GainStrip tiny;
  tiny.frames = 6;
  EXPECT_EQ(CutView(tiny, 80), (StripView{0, 6}));
  EXPECT_EQ(FitView(tiny), (StripView{0, 6}));
}

TEST(AxisTicks, RoundSecondsFromTheStripsEndOfTheFile) {
  const double frame = 1152.0 / 44100.0;
  const PixelRect plot{10, 0, 460, 40};
  // 15 s over 460 pixels: one label every 2 s is the closest that keeps 48 pixels apart.
  const std::vector<AxisTick> begin = AxisTicks(StripScale(plot, {0, 574}, Side::Begin), frame, 48);
  ASSERT_EQ(begin.size(), 8u);
  EXPECT_EQ(begin.front().label, "0 s");
  EXPECT_EQ(begin.front().x, 10);
  EXPECT_EQ(begin[1].label, "2 s");
  EXPECT_EQ(begin.back().label, "14 s");
  const std::vector<AxisTick> end = AxisTicks(StripScale(plot, {0, 574}, Side::End), frame, 48);
  EXPECT_EQ(end.front().label, "0 s");
  EXPECT_EQ(end.front().x, 470);  // the file's end at the right edge
  // Zoomed in to 20 frames (0.52 s): tenths.
  const std::vector<AxisTick> close = AxisTicks(StripScale(plot, {38, 20}, Side::Begin), frame, 48);
  ASSERT_FALSE(close.empty());
  EXPECT_EQ(close.front().label, "1 s");
  EXPECT_EQ(close[1].label, "1.1 s");
}

TEST(FrameTipText, NamesTheFrameItsTimeAndItsGains) {
  AnalysisState state = Analysed(100, 0, {0, 150});
  state.Frames.Frames[1].amplify1 = {140, 150, 160, 150};
  state.Frames.Frames[99].amplify0 = 210;
  const GainPicture picture = Picture(state, Silence(100));
  EXPECT_EQ(FrameTipText(picture, Side::Begin, 0), "frame 1 of 100 at 0 s\ngain 0 (extreme: read as silence)");
  EXPECT_EQ(FrameTipText(picture, Side::Begin, 1),
            "frame 2 of 100 at 0.026 s\ngain 150, gains 140 150 160 150 (not equal)");
  EXPECT_EQ(FrameTipText(picture, Side::End, 0),
            "frame 100 of 100 at 2.586 s (0.026 s before the end)\ngain 210 (extreme: read as silence)");
  EXPECT_EQ(FrameTipText(picture, Side::End, 50), "");  // beyond the strip's half
  EXPECT_EQ(FrameTipText(picture, Side::Begin, -1), "");
}

}  // namespace
}  // namespace tarnwick
