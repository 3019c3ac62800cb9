// SPDX-License-Identifier: GPL-3.0-or-later
// Analysis of one MP3 file: blocks around the audio, every frame, and the summary.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/file_identity.h"
#include "common/outcome.h"
#include "common/user_port.h"
#include "engine/file_summary.h"
#include "engine/scan_blocks.h"
#include "engine/scan_buffer.h"
#include "engine/source_file.h"
#include "engine/source_layout.h"
#include "format/frame_record.h"

namespace tarnwick {

enum class AnalysisMode {
  SingleFile,  // the loaded file: asks through the port, reports progress, may warn
  Batch,       // one file of a batch: never asks, keeps the seek-header frame as record 0
};

// The on-processing-error choice (option bits 0-1).
namespace OnError {
inline constexpr uint8_t Fail = 0;
inline constexpr uint8_t Prompt = 1;
inline constexpr uint8_t TryToContinue = 2;
}  // namespace OnError

// What an analysis leaves behind; rebuilt by every analysis and kept until the next.
struct AnalysisState {
  FrameTable Frames;
  SourceLayout Layout;
  FileSummary Summary;
  bool AnalysisOk = false;
  // The file as the analysis opened it; a write refuses a source that is no longer this. Empty for
  // an analysis of bytes that came from no file.
  std::optional<FileIdentity> SourceIdentity;
  // The source itself, kept open after a successful analysis: everything that reads the source
  // for this load reads it through this one open file.
  std::shared_ptr<const SourceFile> Source;
  // After a successful analysis of one file: a warning to show with it (else empty).
  std::string Warning;
  // After a successful batch analysis: the layer or version rejection of the scan's last
  // candidate, when it was one, which the batch lists as the file's note (else empty).
  std::string BatchNote;
};

// What every analysis needs from its caller.
struct AnalysisContext {
  UserPort& port;
  ScanBuffer& buffer;
  ProgressCallback progress;  // percent 0..100 every 256 stored frames; may be empty
  uint8_t onErrorChoice = OnError::TryToContinue;
  // Scan positions per block read; where the blocks are cut changes no record (tests cut them
  // small to show it).
  int64_t scanBlockBytes = kScanBlockBytes;
  ScanObserver* observer = nullptr;  // may be null
};

// Error texts of the analysis.
inline constexpr const char* kTooSmallText = "Can't process files smaller than 0.25 KB!";
inline constexpr const char* kNoFramesText = "Doesn't seem like a 32-48 KHz mp3 file.";
inline constexpr const char* kImproperFrameSizeText = "Improper frame size.";
inline constexpr int64_t kMinimumFileSize = 256;

// Opens `path` read-only and analyses it. Rebuilds `state`; on failure state.AnalysisOk is false
// and the records are not to be read (a cancelled or closed batch call leaves AnalysisOk as it
// was). On success state.Source keeps the file open; on failure it is closed. The outcome fails
// with the analysis' text ("Disk error." with the system's reason), or is stopped quietly: by
// Esc or a batch's Stop (Cancelled), or by the window closing (Closing; single-file mode clears
// Flags().Closing and leaves it to the caller to close the window again, batch mode leaves the
// flags for the batch loop).
Outcome AnalyzeFile(const std::string& path, AnalysisMode mode, AnalysisContext& context, AnalysisState& state);

// The same for a source already open, a file or bytes in memory.
Outcome AnalyzeSource(std::shared_ptr<SourceFile> source, AnalysisMode mode, AnalysisContext& context,
                      AnalysisState& state);

// What a batch lists for a file after its analysis: the failure with the system's reason ("Too
// many open files" is no bare disk error), or the note of a successful one (often empty).
std::string BatchNoteOf(const Outcome& outcome, const AnalysisState& state);

}  // namespace tarnwick
