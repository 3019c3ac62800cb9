// SPDX-License-Identifier: GPL-3.0-or-later
// One output, planned whole before a byte is written: the trim as it will be written (exact or
// plain, decided here once), what the front ends report about it, and the output itself as an
// ordered list of pieces, each a range of the source's bytes or bytes the program made. Every
// writer writes this list (the file writers of trim_writer.h; a browser assembles a Blob from it),
// and every front end prints from it.
//
// Only one thing is left open: an exact output's tag frame holds the CRC of the audio behind it,
// which the source's frames give only once they are read (MusicCrcOf). The analysis may have
// summed them already (ScannedBytesCrc); otherwise the file writer sums them while it copies them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "common/byte_source.h"
#include "common/outcome.h"
#include "engine/analyze_file.h"
#include "format/lame_tag.h"
#include "format/layer3_format.h"
#include "output/exact_report.h"
#include "output/output_layout.h"
#include "output/trim_plan.h"

namespace tarnwick {

class ScannedBytesCrc;

// Bytes [offset, offset + size) of the source, copied as they are: a block, or kept frames that
// follow each other in the source (records [firstRecord, lastRecord), back to back).
struct SourceRange {
  int64_t offset = 0;
  int64_t size = 0;
  int64_t firstRecord = -1;  // -1 for a block
  int64_t lastRecord = -1;
  bool Frames() const { return firstRecord >= 0; }
  bool operator==(const SourceRange&) const = default;
};

// Bytes the program made, written `repeat` times in a row: a header frame, silent frames, a
// RIFF header with the new sizes.
struct MadeBytes {
  std::vector<uint8_t> bytes;
  int64_t repeat = 1;
  bool frames = false;  // each repetition is one audio frame
  bool operator==(const MadeBytes&) const = default;
};

using OutputPiece = std::variant<SourceRange, MadeBytes>;

// The bytes of a piece, all repetitions.
int64_t PieceBytes(const OutputPiece& piece);

// What is asked of one write.
struct WriteRequest {
  const AnalysisState* analysis = nullptr;
  std::shared_ptr<const ByteSource> source;
  TrimPlan trim;       // with exact output, the samples to hide as well
  TrimPlan plainTrim;  // the trim when the output cannot be exact (or is not asked to be)
  RemovalChoice removal;
  bool exact = false;                // sample-exact, gapless output
  bool batch = false;                // the batch's rules: no mode extension on made frames, its silence bitrate
  std::optional<LameTag> sourceTag;  // the source's own LAME tag
  std::shared_ptr<const ScannedBytesCrc> scanned;  // the sums the analysis took of the source, if any
};

// What a write makes, as the front ends report it.
struct WriteReport {
  TrimPlan trim;                       // as written: the plain trim's when the exact output fell back
  ExactReport exact;                   // requested, written, play length, notes
  int64_t audioFrames = 0;             // audio frames in the output: silent, made and kept
  bool droppedIncompleteLast = false;  // silent frames follow, so the incomplete last frame was left out
  FrameTiming timing;                  // of the source's frames: the seconds of the trim
  int64_t bytes = 0;                   // the output's size
};

struct WritePlan {
  // Whether the plan could be made: failed when the source is no longer the analysed file
  // (FailureKind::SourceChanged) or cannot be read (FailureKind::Disk). The writers end with it
  // without writing.
  Outcome outcome;
  WriteReport report;
  bool nothingToWrite = false;  // no frame would be left: no file is made
  bool changesSource = false;   // a frame or sample is cut or added, or a found block left out

  // The output, in order.
  std::vector<OutputPiece> pieces;
  // Unknown data copied in front of a seek header: the user is warned before piece `audioPiece`
  // (the first behind the head blocks) is written.
  bool unknownOriginWarning = false;
  size_t audioPiece = 0;
  // The exact output's tag frame, whose music CRC and tag CRC follow once its audio is summed.
  std::optional<size_t> exactTagPiece;

  // What the pieces are read from: the plan lives no longer than the loaded file.
  std::shared_ptr<const ByteSource> source;
  const FrameTable* frames = nullptr;
  std::shared_ptr<const ScannedBytesCrc> scanned;
};

// Plans the output of `request`. With exact output asked for, the exact output when it can be made,
// else the plain trim with the reason in report.exact.fallback.
WritePlan PrepareWrite(const WriteRequest& request);

// The exact tag frame with its music CRC (of everything behind it up to the end of the audio; the
// source frames' part is `copiedCrc`, the CRC of their bytes in order: music_crc.h) and its tag CRC.
std::vector<uint8_t> FinishedExactTag(const WritePlan& plan, uint16_t copiedCrc);

}  // namespace tarnwick
