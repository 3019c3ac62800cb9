// SPDX-License-Identifier: GPL-3.0-or-later
// The frame scan: walks the audio region block by block, decodes every sync candidate, checks it
// and stores the Layer III frames of the file's version.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/outcome.h"

#include "common/byte_source.h"
#include "engine/analysis_context.h"
#include "engine/file_summary.h"
#include "format/frame_record.h"

namespace tarnwick {

inline constexpr int32_t kYieldEveryFrames = 256;
inline constexpr int32_t kYieldAtRemainder = 126;
inline constexpr int32_t kBatchRejectionLimit = 50;
// How far a frame's real length may differ from the announced one before the analysis asks.
inline constexpr int32_t kFrameSizeTolerance = 2;

struct ScanResult {
  // Done, failed with the analysis' text, or stopped quietly (Esc or a batch's Stop; the window
  // closing).
  Outcome outcome;
  std::string batchErrorText;  // batch: the last candidate's layer or version rejection, if any
  int32_t count = 0;           // records stored
  int64_t firstFrameOffset = -1;
  uint8_t firstModeExtension = 0;
  // Every record but the last has its `framelen` (the distance to the next record) set. This is
  // the first record with an announced length (not free format) that differs from it by more
  // than the tolerance, or -1: the records before it need no second look.
  int64_t firstImproperLength = -1;
  FileSummary counts;  // the stored records counted; the indexes are left for the caller to derive
};

// Appends the stored records to `frames` (emptied first). The source is read through
// context.buffer in blocks of context.scanBlockBytes; `audioEnd` is where the tags behind the
// audio begin (the file's size without them).
ScanResult ScanFrames(const ByteSource& source, int64_t scanStart, int64_t audioEnd, AnalysisMode mode,
                      AnalysisContext& context, std::vector<frametype>& frames);

}  // namespace tarnwick
