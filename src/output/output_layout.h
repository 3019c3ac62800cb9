// SPDX-License-Identifier: GPL-3.0-or-later
// What an output holds, in which order and from where, worked out from the analysis, the trim
// plan, the removal choice and the exact output before a byte is written: a list of pieces that
// the writer (trim_writer.h) walks. Nothing here touches a file.
//
// Output, in this order: ID3v2 tag and RIFF header (source order), unknown header data, a "Xing"
// VBR header frame when the kept frames use more than one bitrate (an exact output's tag frame in
// its place), the silent frames of the beginning, the kept frames, the silent frames of the end,
// unknown footer data, Lyrics3 tag, ID3v1 tag. Kept blocks and frames are copied byte for byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <variant>
#include <vector>

#include "engine/analyze_file.h"
#include "engine/source_layout.h"
#include "format/frame_header.h"
#include "output/exact_frames.h"
#include "output/kept_frames.h"
#include "output/trim_plan.h"

namespace tarnwick {

// The removal boxes: a found block is copied unless its entry is true.
using RemovalChoice = BlockTable<bool>;

constexpr RemovalChoice RemovalOf(std::initializer_list<SourceBlock> blocks) {
  RemovalChoice removal;
  for (const SourceBlock block : blocks) removal[block] = true;
  return removal;
}

// True when a block the analysis found would be left out.
bool RemovesFoundBlock(const SourceLayout& layout, const RemovalChoice& removal);

// The pieces of an output.
struct CopiedBlock {  // source bytes offset..offset+size-1
  SourceBlock block;
  int64_t offset = 0;
  int64_t size = 0;
  bool operator==(const CopiedBlock&) const = default;
};
// Frames the writer makes take the copyright, original and emphasis bits of the source frame
// `beside` (the first kept one in front of the audio, the last one behind it), which the writer
// reads from the source: decoders drop a first frame whose marks differ from the next one's.
struct VbrHeaderFrame {  // takes sample rate, channel mode and mode extension of `audio`
  FrameHeader audio;
  int64_t framesBehind = 0;  // the audio frames its count and table of contents stand for
  int64_t beside = -1;       // no source frame: the marks stay 0
  bool operator==(const VbrHeaderFrame&) const = default;
};
struct ExactTagFrame {  // the exact output's tag frame, finished once the audio is written
  int64_t framesBehind = 0;
  bool operator==(const ExactTagFrame&) const = default;
};
struct SilentFrames {
  FrameHeader header;
  int64_t count = 0;
  int64_t beside = -1;
  bool operator==(const SilentFrames&) const = default;
};
struct MadeFrames {  // frames the exact output made, each run's frame repeated
  const std::vector<FrameRun>* runs = nullptr;
  bool operator==(const MadeFrames&) const = default;
};
struct CopiedFrames {  // records first..last-1, CopiedFrameBytes of each
  int64_t first = 0;
  int64_t last = 0;
  bool operator==(const CopiedFrames&) const = default;
};
using LayoutPiece = std::variant<CopiedBlock, VbrHeaderFrame, ExactTagFrame, SilentFrames, MadeFrames, CopiedFrames>;

struct OutputLayout {
  std::vector<LayoutPiece> pieces;
  // Unknown data copied in front of a seek header: the user is warned once the head blocks are
  // written.
  bool unknownOriginWarning = false;
  int64_t audioFrames = 0;  // the frames behind the header frame, or where it would stand
};

// `batch`: the batch writer's rules (no mode extension on made frames, the silence bitrate of the
// summary when the kept frames mix bitrates). `exact` (may be null) replaces the plan's frames.
OutputLayout PlanOutputLayout(const AnalysisState& analysis, const TrimPlan& plan, const RemovalChoice& removal,
                              const ExactOutput* exact, bool batch);

}  // namespace tarnwick
