// SPDX-License-Identifier: GPL-3.0-or-later
// What the gain picture shows for each end of the loaded file, without any toolkit: the frames'
// mean global gains (the values silence detection compares), the methods' cut points, the trim
// handle, the frames that will be cut, the leave-silence frames that stay and the silent frames
// that will be added. The window's widget and `tarnwick-cli picture` paint this one model.
//
// Every frame position here is counted from the strip's own end of the file: frame k of the
// beginning strip is record k, frame k of the end strip is record Count - 1 - k, just as the trim
// lengths count them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "decode/peak_envelope.h"
#include "engine/analyze_file.h"
#include "engine/silence.h"
#include "output/trim_plan.h"
#include "session/trim_session.h"

namespace tarnwick {

// What is loaded where the picture stands; only one analysed file has strips.
enum class PictureSubject {
  NoFile,
  Analysing,
  OneFile,       // the analysis succeeded
  FailedFile,    // the analysis of the current file failed
  SeveralFiles,  // batch mode: there is no one file to show
};

inline constexpr double kStripSeconds = 15.0;          // each strip shows this much of its end at first
inline constexpr double kPictureMinimumSeconds = 1.0;  // shorter files get a text instead

// Texts shown instead of the strips.
inline constexpr const char* kPictureNoFileText = "no file loaded";
inline constexpr const char* kPictureAnalysingText = "analysing...";
inline constexpr const char* kPictureSeveralFilesText = "several files loaded: no gain picture";
inline constexpr const char* kPictureFailedText = "no gain picture: the file could not be analysed";
inline constexpr const char* kPictureNoFramesText = "no gain picture: the file has no frames";
inline constexpr const char* kPictureTooShortText = "no gain picture: the file is shorter than one second";

struct GainStrip {
  int32_t frames = 0;              // frames the strip can reach: its half of the file
  int32_t defaultSpan = 0;         // frames shown before any zoom: 15 s, or the half when that is shorter
  int32_t limit = 0;               // the most frames this end may lose
  int32_t trim = 0;                // the frames the trim box holds
  double handle = 0;               // where the handle stands: `trim`, or a fraction further for a trim to the sample
  int32_t cut = 0;                 // frames [0, cut) will be cut
  int32_t stay = 0;                // frames [cut, cut + stay) are detected silence left in place
  int32_t add = 0;                 // artificial silent frames written at this end
  std::array<int32_t, 3> marks{};  // cut points of methods 1, 2 and 3
  // Frames the methods walked from this end, the one they stopped at included: beyond them a
  // frame's unequal gains decide nothing, so only these are marked for it.
  int32_t examined = 0;
  // The level method's decoded waveform of this end, when it was detected: the session's own
  // (a picture lives no longer than its load), drawn over the gains with the threshold as a line
  // and an "L" where the sound starts (ends). Null when the level method has not decoded this end.
  const PeakEnvelope* waveform = nullptr;
  int64_t totalSamples = 0;  // samples of all the table's records, as the waveform counts them
  int32_t samplesPerFrame = 0;
  float threshold = 0;    // full scale 1.0
  double levelMark = -1;  // frames from this end to the sound's edge, fractional; -1 without sound
};

struct GainPicture {
  std::string message;                 // when set, the picture is only this text
  std::string caption;                 // a line above the strips (the file's name in a picture file), may be empty
  const FrameTable* frames = nullptr;  // the analysis's own table: a picture lives no longer than it
  uint64_t loadNumber = 0;             // which load the frames belong to (cached columns follow it)
  FrameTiming timing;
  // The trims are to the sample (exact output): a click or a drag sets a fraction of a frame.
  bool toTheSample = false;
  std::array<GainStrip, 2> strips;

  bool HasStrips() const { return message.empty(); }
  double FrameSeconds() const;
  // The record of frame k counted from `side`'s end.
  int32_t Record(Side side, int32_t k) const { return side == Side::Begin ? k : frames->Count - 1 - k; }
};

// The picture of `analysis` with the trim, the methods' results and the leave-silence choice.
GainPicture BuildGainPicture(PictureSubject subject, const AnalysisState& analysis, const SilenceResult& silence,
                             const TrimSettings& trim, const TrimChoices& choices, uint64_t loadNumber);
// The session's picture: its trim with `choices` (the window's leave-silence choice of the moment),
// its level method's waveforms, and handles to the sample when its trims are.
GainPicture BuildGainPicture(PictureSubject subject, const TrimSession& session, const TrimChoices& choices);
GainPicture BuildGainPicture(PictureSubject subject, const TrimSession& session);

// The hint of frame k of `side`: its number in the file, its start time and its gains.
std::string FrameTipText(const GainPicture& picture, Side side, int32_t k);

// Frames `seconds` long at the file's sample rate, rounded; at least 1.
int32_t FramesFor(double seconds, FrameTiming timing);

}  // namespace tarnwick
