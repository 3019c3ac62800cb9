// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/model/gain_picture.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "engine/silence_checks.h"

namespace tarnwick {
namespace {

// OneFile gives an empty text, but BuildGainPicture only asks for texts of the other subjects.
const char* SubjectText(PictureSubject subject) {
  switch (subject) {
    case PictureSubject::NoFile: return kPictureNoFileText;
    case PictureSubject::Analysing: return kPictureAnalysingText;
    case PictureSubject::SeveralFiles: return kPictureSeveralFilesText;
    case PictureSubject::FailedFile: return kPictureFailedText;
    case PictureSubject::OneFile: break;
  }
  return "";
}

// With a message set, HasStrips is false, so callers read no strip of this picture.
GainPicture TextOnly(const char* text) {
  GainPicture picture;
  picture.message = text;
  return picture;
}

}  // namespace

double GainPicture::FrameSeconds() const { return timing.FrameSeconds(); }

// The result is rounded to the nearest frame and is at least 1. For example, frames of 0.026 s
// give 15 s / 0.026 = 576.9, rounded to 577.
int32_t FramesFor(double seconds, FrameTiming timing) {
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(seconds / timing.FrameSeconds())));
}

GainPicture BuildGainPicture(PictureSubject subject, const AnalysisState& analysis, const SilenceResult& silence,
                             const TrimSettings& trim, const TrimChoices& choices, uint64_t loadNumber) {
  // A file whose analysis failed is shown with the failure text, not with strips.
  if (subject == PictureSubject::OneFile && !analysis.AnalysisOk) subject = PictureSubject::FailedFile;
  if (subject != PictureSubject::OneFile) return TextOnly(SubjectText(subject));
  const FrameTable& table = analysis.Frames;
  // A table holding fewer records than its Count gets the no-frames text, so Record() never
  // indexes past the records.
  if (table.Count <= 0 || table.Frames.size() < static_cast<size_t>(table.Count)) return TextOnly(kPictureNoFramesText);
  const FrameTiming timing = analysis.Summary.Timing();
  if (table.Count * timing.FrameSeconds() < kPictureMinimumSeconds) return TextOnly(kPictureTooShortText);

  GainPicture picture;
  picture.frames = &table;
  picture.loadNumber = loadNumber;
  picture.timing = timing;
  const TrimPlan plan = ComputeTrimPlan(trim.TrimFrames, choices.leaveFrames, choices.leaveMethod);
  // Each strip reaches half the file, rounded down: with 101 frames each end reaches 50, and the
  // middle frame belongs to neither.
  const int32_t half = table.Count / 2;
  for (const Side side : kSides) {
    const size_t s = Index(side);
    GainStrip& strip = picture.strips[s];
    strip.frames = half;
    strip.defaultSpan = std::min(half, FramesFor(kStripSeconds, timing));
    strip.limit = silence.Limit;
    strip.trim = std::clamp(trim.TrimFrames[s], 0, half);
    strip.handle = strip.trim;
    strip.cut = std::clamp(plan.CutFrames[s], 0, half);
    // The frames the trim takes but the plan does not cut are the leave-silence frames: a trim of
    // 40 with a cut of 30 gives stay = 10.
    strip.stay = std::max(0, strip.trim - strip.cut);
    strip.add = plan.AddFrames[s];
    for (size_t m = 0; m < kGainMethods.size(); ++m) {
      strip.marks[m] = std::clamp(silence.At(kGainMethods[m], side), 0, half);
    }
    // Covers the furthest mark plus the frame it stopped at, capped at half: marks 12, 30 and 7
    // give 31.
    strip.examined = std::min(half, *std::max_element(strip.marks.begin(), strip.marks.end()) + 1);
  }
  return picture;
}

GainPicture BuildGainPicture(PictureSubject subject, const TrimSession& session) {
  return BuildGainPicture(subject, session, session.Rules().Choices());
}

GainPicture BuildGainPicture(PictureSubject subject, const TrimSession& session, const TrimChoices& choices) {
  const TrimRules& rules = session.Rules();
  GainPicture picture =
      BuildGainPicture(subject, session.Analysis(), rules.Silence(), rules.Trim(), choices, session.LoadNumber());
  // To the sample, the handle becomes a fractional frame count: 1000 trimmed samples at 1152 per
  // frame put it at about 0.87, clamped to the strip.
  if (picture.HasStrips() && rules.TrimsToTheSample()) {
    picture.toTheSample = true;
    const double samplesPerFrame = picture.timing.SamplesPerFrame();
    for (const Side side : kSides) {
      GainStrip& strip = picture.strips[Index(side)];
      strip.handle = std::clamp(static_cast<double>(rules.TrimSamples(side)) / samplesPerFrame, 0.0,
                                static_cast<double>(strip.frames));
    }
  }
  const LoadedFile* file = session.File();
  const int32_t perFrame = file != nullptr ? file->LevelShape().samplesPerFrame : 0;
  // Without a loaded file or a positive level shape, the picture keeps no waveform.
  if (!picture.HasStrips() || perFrame <= 0) return picture;
  for (const Side side : kSides) {
    const LevelSide* level = file->LevelAt(side);
    if (level == nullptr) continue;
    GainStrip& strip = picture.strips[Index(side)];
    strip.waveform = &level->peaks;
    strip.samplesPerFrame = perFrame;
    // All records of the table are counted here, not just this strip's half.
    strip.totalSamples = int64_t{picture.frames->Count} * perFrame;
    strip.threshold = LevelThreshold(session.LevelThresholdDb(side));
    // The border in front of the first sound sample, behind the last one.
    if (level->found) strip.levelMark = static_cast<double>(file->LevelCutSamples(side).value_or(0)) / perFrame;
  }
  return picture;
}

std::string FrameTipText(const GainPicture& picture, Side side, int32_t k) {
  // An empty text means there is no hint: either the picture has no strips or k lies outside the
  // strip.
  if (!picture.HasStrips() || k < 0 || k >= picture.strips[Index(side)].frames) return {};
  const FrameTable& table = *picture.frames;
  const int32_t r = picture.Record(side, k);
  const frametype& f = table.Frames[static_cast<size_t>(r)];
  // The number shown is 1-based, and the time is the frame's start, r frame lengths in.
  std::string text = "frame " + FormatThousands(r + 1) + " of " + FormatThousands(table.Count) + " at " +
                     FormatFixed(r * picture.FrameSeconds(), 3, true) + " s";
  // At the end, frame k stands k + 1 frame lengths before the end, so k = 0 is one frame length.
  if (side == Side::End) text += " (" + FormatFixed((k + 1) * picture.FrameSeconds(), 3, true) + " s before the end)";
  text += "\ngain " + std::to_string(f.amplify0);
  const std::array<uint8_t, 4> gains = f.amplify1;  // a copy: the packed field must not be bound
  const bool equal = GainsEqual(table, r);
  if (!equal) {
    text += ", gains";
    // A frame whose `stereo` field is 3 lists two gains; any other value lists four.
    const size_t count = f.stereo == 3 ? 2 : 4;
    for (size_t g = 0; g < count; ++g) text += " " + std::to_string(gains[g]);
    text += " (not equal)";
  }
  if (IsExtremeGain(table, r)) text += " (extreme: read as silence)";
  return text;
}

}  // namespace tarnwick
