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
#include "output/exact_frames.h"
#include "output/exact_report.h"
#include "output/trim_plan.h"

namespace tarnwick {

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

// The window's records and the last kept header, read from `source`; empty when it cannot be read.
// `tag` is the source's own LAME tag (kept only when ffmpeg honours it).
std::optional<ExactSourceBytes> ReadExactSource(const ByteSource& source, const AnalysisState& analysis,
                                                const ExactRange& range, const std::optional<LameTag>& tag);

ExactOutput PlanExactOutput(const AnalysisState& analysis, const ExactRange& range, const ExactSourceBytes& source);

// The exact output of `plan`, or, in the report, why the plain writer has to do.
struct ExactPreparation {
  std::optional<ExactOutput> output;
  ExactReport report;
};
ExactPreparation PrepareExactOutput(const ByteSource& source, const AnalysisState& analysis, const TrimPlan& plan,
                                    const std::optional<LameTag>& tag);

}  // namespace tarnwick
