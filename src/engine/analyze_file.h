// SPDX-License-Identifier: GPL-3.0-or-later
// Analysis of one MP3 file: blocks around the audio, every frame, and the summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/byte_source.h"
#include "common/outcome.h"
#include "engine/analysis_context.h"
#include "engine/file_summary.h"
#include "engine/source_layout.h"
#include "format/frame_record.h"
#include "format/lame_tag.h"

namespace tarnwick {

// What an analysis leaves behind; rebuilt by every analysis and kept until the next.
struct AnalysisState {
  FrameTable Frames;
  SourceLayout Layout;
  FileSummary Summary;
  bool AnalysisOk = false;
  // After a successful analysis of one file: a warning to show with it (else empty).
  std::string Warning;
  // After a successful batch analysis: the layer or version rejection of the scan's last
  // candidate, when it was one, which the batch lists as the file's note (else empty).
  std::string BatchNote;
};

// Error texts of the analysis.
inline constexpr const char* kTooSmallText = "Can't process files smaller than 0.25 KB!";
inline constexpr const char* kNoFramesText = "Doesn't seem like a 32-48 KHz mp3 file.";
inline constexpr const char* kImproperFrameSizeText = "Improper frame size.";
inline constexpr int64_t kMinimumFileSize = 256;

// Analyses `source`. Rebuilds `state`; on failure state.AnalysisOk is false and the records are
// not to be read (a cancelled or closed batch call leaves AnalysisOk as it was). The outcome fails
// with the analysis' text ("Disk error." with the system's reason), or is stopped quietly: by Esc
// or a batch's Stop (Cancelled), or by the window closing (Closing; single-file mode clears
// Flags().Closing and leaves it to the caller to close the window again, batch mode leaves the
// flags for the batch loop).
Outcome AnalyzeSource(const ByteSource& source, AnalysisMode mode, AnalysisContext& context, AnalysisState& state);

// Opens the file at `path`, analyses it and closes it again: for a caller that only looks at the
// analysis. A load keeps its source open for every later read (session/loaded_file.h). A file that
// cannot be opened fails with kDiskErrorText and the system's reason.
Outcome AnalyzeFile(const std::string& path, AnalysisMode mode, AnalysisContext& context, AnalysisState& state);

// Where the source's seek-header frame lies: record 0 when a batch analysis kept it, else the
// bytes in front of the first record that the single-file analysis kept out of the table. Empty
// without one.
struct ByteRange {
  int64_t offset = 0;
  int64_t size = 0;
};
std::optional<ByteRange> SeekHeaderFrameBytes(const AnalysisState& analysis);
// The LAME tag of that frame, whatever its encoder name; empty without one.
std::optional<LameTag> ReadSourceLameTag(const ByteSource& source, const AnalysisState& analysis);

// What a batch lists for a file after its analysis: the failure with the system's reason ("Too
// many open files" is no bare disk error), or the note of a successful one (often empty).
std::string BatchNoteOf(const Outcome& outcome, const AnalysisState& state);

}  // namespace tarnwick
