// SPDX-License-Identifier: GPL-3.0-or-later
// Sample-exact output. Cutting whole frames keeps the kept frames' bytes, but a decoder needs more
// than those bytes to turn the first kept frame b back into the samples it had in the source:
// the main data it borrows from frames in front (the bit reservoir) and the overlap of its first
// granule with the last granule of frame b-1. So an exact output holds, behind a seek-header frame
// with a LAME-style extension (lame_tag.h):
//
//   cut at the beginning:  [carrier frames][frame b-1][frames b..e-1]
//   silence added there:   [A+1 silent frames, the last carrying b's borrowed bytes][frames b..e-1]
//   nothing cut there:     [frames b..e-1] with the source's own delay (or one silent frame)
//   then, at the end:      [Z silent frames] when silence is added
//
// A carrier frame has empty granules (it decodes to silence) and a main-data area that ends with
// exactly the bytes frame b-1 and its successors borrow. Frame b-1 then decodes from its true main
// data, so its last granule overlaps b's first as in the source; its own first granule is wrong,
// but it and the carriers lie inside the encoder delay that decoders skip. The end needs no frame
// (decoding is causal), only a padding so that decoders stop after frame e-1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/analyze_file.h"
#include "format/frame_header.h"
#include "format/lame_tag.h"
#include "format/layer3_format.h"
#include "output/trim_plan.h"

namespace tarnwick {

// One frame the writer makes itself, written `count` times in a row.
struct FrameRun {
  std::vector<uint8_t> frame;
  int32_t count = 1;
};

// Which source records an exact output is made from.
struct ExactRange {
  int64_t firstAudio = 0;  // 1 when record 0 is the source's seek-header frame (batch analysis)
  int64_t first = 0;       // the kept audio records first..last-1
  int64_t last = 0;
  int32_t addBegin = 0;
  int32_t addEnd = 0;
  int64_t copyFirst = 0;    // first - 1 (lower rates: - 2) when the beginning is cut and no silence added, else first
  int64_t windowFirst = 0;  // records whose bytes the plan reads: windowFirst..windowEnd-1
  int64_t windowEnd = 0;
  // Samples of the first and the last kept record hidden in front of and behind the kept audio
  // (the plan's CutSamples where no silence is added at that end).
  int32_t hideBegin = 0;
  int32_t hideEnd = 0;
};
ExactRange ExactRangeOf(const FrameTable& frames, const TrimPlan& plan, MpegVersion version);

// Why an output cannot be exact (empty when it can): one sample rate and no free format.
std::string ExactFallbackReason(const AnalysisState& analysis, const ExactRange& range);

// What the plan needs of the source besides its records.
struct ExactSourceBytes {
  std::vector<std::vector<uint8_t>> window;  // records windowFirst..windowEnd-1, as announced
  FrameHeader lastHeader;                    // the header of the last kept record
  std::optional<LameTag> tag;                // the source's own tag, when ffmpeg honours it
};

// The source's seek-header frame with a LAME extension, whatever its encoder name.
std::optional<LameTag> ReadSourceLameTag(const std::string& path, const AnalysisState& analysis);
// Empty when the source cannot be read.
std::optional<ExactSourceBytes> ReadExactSource(const std::string& path, const AnalysisState& analysis,
                                                const ExactRange& range);

struct ExactOutput {
  std::vector<uint8_t> tagFrame;  // finished by FinishInfoTagFrame once the audio is written
  std::vector<FrameRun> prefix;   // in front of record copyFirst
  int64_t copyFirst = 0;          // the records copied: copyFirst..copyLast-1
  int64_t copyLast = 0;
  std::vector<FrameRun> suffix;  // the silent frames of the end
  int32_t delay = 0;
  int32_t padding = 0;
  int64_t audioFrames = 0;  // frames behind the tag frame
  int64_t playSamples = 0;  // what a gapless decoder plays
  int32_t sampleRate = 0;
  int32_t missingBytes = 0;  // reservoir bytes the first copied frame borrows that the source lacks
  // The samples to hide at that end did not fit the delay or padding field: the kept audio starts
  // (ends) at the edge of the frame that holds the cut instead, keeping those samples.
  bool beginAtFrameEdge = false;
  bool endAtFrameEdge = false;
};

ExactOutput PlanExactOutput(const AnalysisState& analysis, const ExactRange& range, const ExactSourceBytes& source);

int64_t FrameCount(std::span<const FrameRun> runs);
// Continues `crc` over the bytes of `runs` as they are written.
uint16_t RunsCrc(std::span<const FrameRun> runs, uint16_t crc);

// What the user is told about an exact output.
struct ExactReport {
  bool requested = false;
  bool written = false;  // the output is exact
  std::string fallback;  // when requested but not written: why
  int64_t playSamples = 0;
  int32_t sampleRate = 0;
  int32_t missingBytes = 0;
  bool beginAtFrameEdge = false;
  bool endAtFrameEdge = false;
};
ExactReport ReportOf(const ExactOutput& output);
// "5,123,456 samples (116.178 sec)"
std::string PlayLengthText(const ExactReport& report);
// The play length in seconds (0 without a sample rate).
double PlaySeconds(const ExactReport& report);
// Notes beyond the play length: the fallback, or the bytes the source lacked.
std::vector<std::string> ExactNotes(const ExactReport& report);

// What the window tells after a save: the play length and the notes, as lines of one text.
std::string ExactSaveInformation(const ExactReport& report);

// The exact output of `plan`, or, in the report, why the plain writer has to do.
struct ExactPreparation {
  std::optional<ExactOutput> output;
  ExactReport report;
};
ExactPreparation PrepareExactOutput(const std::string& sourcePath, const AnalysisState& analysis, const TrimPlan& plan);

}  // namespace tarnwick
