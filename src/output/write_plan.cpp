// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/write_plan.h"

#include <algorithm>
#include <array>
#include <utility>

#include "format/crc16.h"
#include "format/frame_header.h"
#include "format/toc_frames.h"
#include "format/written_frames.h"
#include "output/exact_output.h"
#include "output/kept_frames.h"
#include "output/riff_sizes.h"
#include "output/write_texts.h"

namespace tarnwick {
namespace {

// Turns the layout's pieces into output pieces, in order, knowing each one's place in the output:
// the header frame's table of contents and byte count, a kept RIFF header's sizes and the exact
// tag's music length follow from the places once every piece is known.
class PieceBuilder {
 public:
  PieceBuilder(const WriteRequest& request, const ExactOutput* exact, WritePlan& plan)
      : request_(request), exact_(exact), plan_(plan), frames_(request.analysis->Frames) {}

  Outcome Build(const OutputLayout& layout);

 private:
  Outcome Add(const CopiedBlock& block);
  Outcome Add(const VbrHeaderFrame& frame);
  Outcome Add(const ExactTagFrame& frame);
  Outcome Add(const SilentFrames& frames);
  Outcome Add(const MadeFrames& frames);
  Outcome Add(const CopiedFrames& frames);
  void AddMadeFrames(std::vector<uint8_t> frame, int64_t count);
  void AddPiece(OutputPiece piece);
  Outcome Finish(int64_t audioFrames);
  // `made` with the marks of source frame `beside` (none when it is -1).
  Outcome MarkedLike(FrameHeader& made, int64_t beside) const;

  const WriteRequest& request_;
  const ExactOutput* exact_;
  WritePlan& plan_;
  const FrameTable& frames_;
  int64_t offset_ = 0;         // where the next piece goes
  int64_t framesWritten_ = 0;  // audio frames behind the header frame (or where it would stand)
  int64_t audioEnd_ = 0;       // the end of the last frame
  TocFrames toc_;              // empty unless a header frame is written
  std::optional<size_t> headerPiece_;
  int64_t headerOffset_ = -1;
  FrameHeader vbrHeader_;  // the VBR header frame's audio, for the place of its table
  std::optional<size_t> riffPiece_;
  int64_t riffOffset_ = -1;
};

void PieceBuilder::AddPiece(OutputPiece piece) {
  offset_ += PieceBytes(piece);
  plan_.pieces.push_back(std::move(piece));
}

Outcome PieceBuilder::MarkedLike(FrameHeader& made, int64_t beside) const {
  if (beside < 0 || beside >= frames_.Count) return Outcome::Success();
  std::array<uint8_t, 4> header{};
  // A last frame that the end of the file cuts inside its header: the missing bytes read as 0, as
  // they did to the scan.
  const int64_t position = frames_.Frames[static_cast<size_t>(beside)].framepos;
  const auto present = static_cast<size_t>(std::clamp<int64_t>(request_.source->Size() - position, 0, 4));
  if (Outcome read = request_.source->ReadAt(position, std::span(header).first(present)); !read.Ok()) return read;
  made = made.WithMarksOf(FrameHeader::Read(header.data()));
  return Outcome::Success();
}

Outcome PieceBuilder::Add(const CopiedBlock& block) {
  if (block.block != SourceBlock::Riff) {
    AddPiece(SourceRange{block.offset, block.size});
    return Outcome::Success();
  }
  // A kept RIFF header announces the new file: its sizes are put in once the audio is planned.
  MadeBytes header;
  header.bytes.resize(static_cast<size_t>(block.size));
  if (Outcome read = request_.source->ReadAt(block.offset, header.bytes); !read.Ok()) return read;
  riffPiece_ = plan_.pieces.size();
  riffOffset_ = offset_;
  AddPiece(std::move(header));
  return Outcome::Success();
}

Outcome PieceBuilder::Add(const VbrHeaderFrame& frame) {
  FrameHeader audio = frame.audio;
  if (Outcome marked = MarkedLike(audio, frame.beside); !marked.Ok()) return marked;
  MadeBytes header;
  header.bytes.resize(VbrHeaderLength(TimingOf(frame.audio)));
  FillVbrHeaderFrame(header.bytes, audio, static_cast<uint32_t>(std::min<int64_t>(frame.framesBehind + 1, 0xFFFFFFFF)));
  headerPiece_ = plan_.pieces.size();
  headerOffset_ = offset_;
  vbrHeader_ = frame.audio;
  toc_ = TocFrames(frame.framesBehind);
  AddPiece(std::move(header));
  return Outcome::Success();
}

Outcome PieceBuilder::Add(const ExactTagFrame& frame) {
  headerPiece_ = plan_.pieces.size();
  headerOffset_ = offset_;
  plan_.exactTagPiece = headerPiece_;
  toc_ = TocFrames(frame.framesBehind);
  AddPiece(MadeBytes{exact_->tagFrame});
  return Outcome::Success();
}

// Frames the program makes are counted and placed in the table of contents like the kept ones.
void PieceBuilder::AddMadeFrames(std::vector<uint8_t> frame, int64_t count) {
  const auto length = static_cast<int64_t>(frame.size());
  while (toc_.NextWanted() < framesWritten_ + count) {
    toc_.Record(offset_ + (toc_.NextWanted() - framesWritten_) * length);
  }
  framesWritten_ += count;
  AddPiece(MadeBytes{std::move(frame), count, true});
}

Outcome PieceBuilder::Add(const SilentFrames& frames) {
  FrameHeader header = frames.header;
  if (Outcome marked = MarkedLike(header, frames.beside); !marked.Ok()) return marked;
  std::vector<uint8_t> frame(SilentFrameLength(frames.header.BitrateIndex(), TimingOf(frames.header)));
  FillSilentFrame(frame, header);
  AddMadeFrames(std::move(frame), frames.count);
  return Outcome::Success();
}

Outcome PieceBuilder::Add(const MadeFrames& frames) {
  for (const FrameRun& run : *frames.runs) AddMadeFrames(run.frame, run.count);
  return Outcome::Success();
}

// Kept frames that follow each other in the source make one range; junk between two frames ends
// a range.
Outcome PieceBuilder::Add(const CopiedFrames& frames) {
  const std::vector<frametype>& table = frames_.Frames;
  const int64_t fileSize = request_.analysis->Layout.FileSize;
  SourceRange range;
  for (int64_t i = frames.first; i < frames.last; ++i) {
    const frametype& frame = table[static_cast<size_t>(i)];
    // Fields of the packed record are read by value: a reference to one could be misaligned.
    const int64_t position = frame.framepos;
    if (range.Frames() && position != range.offset + range.size) {
      AddPiece(range);
      range = SourceRange{};
    }
    if (!range.Frames()) range = SourceRange{position, 0, i, i};
    if (framesWritten_ == toc_.NextWanted()) toc_.Record(offset_ + range.size);
    range.size += CopiedFrameBytes(frame, fileSize);
    range.lastRecord = i + 1;
    ++framesWritten_;
  }
  if (range.Frames()) AddPiece(range);
  return Outcome::Success();
}

// What only the whole output tells: the header frame's byte count and table of contents (and an
// exact tag's music length), and the sizes in a kept RIFF header.
Outcome PieceBuilder::Finish(int64_t audioFrames) {
  if (headerPiece_ && exact_ == nullptr) {
    std::vector<uint8_t>& header = std::get<MadeBytes>(plan_.pieces[*headerPiece_]).bytes;
    const auto patch = VbrHeaderPatch(headerOffset_, offset_, toc_);
    std::copy(patch.begin(), patch.end(), header.begin() + static_cast<long>(VbrPatchOffset(vbrHeader_)));
  } else if (headerPiece_) {
    std::vector<uint8_t>& tag = std::get<MadeBytes>(plan_.pieces[*headerPiece_]).bytes;
    const auto patch = VbrHeaderPatch(headerOffset_, audioEnd_, toc_);
    const auto musicLength = static_cast<uint32_t>(std::min<int64_t>(audioEnd_ - headerOffset_, 0xFFFFFFFF));
    // The music CRC follows once the copied audio is summed (FinishedExactTag).
    FinishInfoTagFrame(tag, patch, musicLength, 0);
  }
  if (riffPiece_) {
    const int64_t samples = audioFrames * int64_t{request_.analysis->Summary.Timing().SamplesPerFrame()};
    PatchRiffSizes(std::get<MadeBytes>(plan_.pieces[*riffPiece_]).bytes, audioEnd_ - riffOffset_, samples);
  }
  return Outcome::Success();
}

Outcome PieceBuilder::Build(const OutputLayout& layout) {
  bool headBlocks = true;
  for (const auto& piece : layout.pieces) {
    const bool block = std::holds_alternative<CopiedBlock>(piece);
    if (!block && headBlocks) {
      headBlocks = false;
      plan_.audioPiece = plan_.pieces.size();
    }
    if (Outcome added = std::visit([this](const auto& p) { return Add(p); }, piece); !added.Ok()) return added;
    if (!block) audioEnd_ = offset_;
  }
  plan_.report.bytes = offset_;
  return Finish(layout.audioFrames);
}

// The exact output of the request, or the reason in `report` why the plain trim has to do.
std::optional<ExactOutput> PlanExact(const WriteRequest& request, ExactReport& report) {
  if (!request.exact) return std::nullopt;
  ExactPreparation preparation =
      PrepareExactOutput(*request.source, *request.analysis, request.trim, request.sourceTag);
  report = preparation.report;
  return std::move(preparation.output);
}

}  // namespace

int64_t PieceBytes(const OutputPiece& piece) {
  if (const auto* range = std::get_if<SourceRange>(&piece)) return range->size;
  const MadeBytes& made = std::get<MadeBytes>(piece);
  return static_cast<int64_t>(made.bytes.size()) * made.repeat;
}

namespace {

Outcome PlanInto(const WriteRequest& request, WritePlan& plan) {
  const AnalysisState& analysis = *request.analysis;
  plan.source = request.source;
  plan.frames = &analysis.Frames;
  plan.scanned = request.scanned;
  WriteReport& report = plan.report;
  report.timing = analysis.Summary.Timing();
  // Nothing is planned from a source that is no longer what its analysis read.
  if (!request.source->Unchanged()) return Outcome::Failure(FailureKind::SourceChanged, kSourceChangedText);

  const std::optional<ExactOutput> exact = PlanExact(request, report.exact);
  report.trim = exact ? request.trim : request.plainTrim;
  plan.changesSource = report.trim.ChangesFrames() || RemovesFoundBlock(analysis.Layout, request.removal);
  report.droppedIncompleteLast = KeptFrameRange(analysis.Frames, report.trim).droppedIncompleteLast;
  plan.nothingToWrite = OutputFrameCount(analysis.Frames, report.trim) <= 0;
  if (plan.nothingToWrite) return Outcome::Success();

  const ExactOutput* exactOutput = exact ? &*exact : nullptr;
  const OutputLayout layout = PlanOutputLayout(analysis, report.trim, request.removal, exactOutput, request.batch);
  report.audioFrames = layout.audioFrames;
  plan.unknownOriginWarning = layout.unknownOriginWarning;
  PieceBuilder builder(request, exactOutput, plan);
  if (Outcome built = builder.Build(layout); !built.Ok()) {
    return Outcome::Failure(FailureKind::Disk, kWriteErrorText, built.cause);
  }
  return Outcome::Success();
}

}  // namespace

WritePlan PrepareWrite(const WriteRequest& request) {
  WritePlan plan;
  plan.outcome = PlanInto(request, plan);
  return plan;
}

std::vector<uint8_t> FinishedExactTag(const WritePlan& plan, uint16_t copiedCrc) {
  std::vector<uint8_t> tag = std::get<MadeBytes>(plan.pieces[*plan.exactTagPiece]).bytes;
  // Everything behind the tag frame up to the end of the audio: the frames made in front, the
  // copied frames (summed elsewhere, joined here by their length), the frames made behind.
  uint16_t crc = 0;
  int64_t copiedBytes = 0;
  bool copiedJoined = false;
  for (size_t k = *plan.exactTagPiece + 1; k < plan.pieces.size(); ++k) {
    const OutputPiece& piece = plan.pieces[k];
    if (const auto* range = std::get_if<SourceRange>(&piece)) {
      if (!range->Frames()) break;  // the blocks behind the audio
      copiedBytes += range->size;
      continue;
    }
    if (copiedBytes > 0 && !copiedJoined) {
      crc = static_cast<uint16_t>(Crc16Shift(crc, static_cast<uint64_t>(copiedBytes)) ^ copiedCrc);
      copiedJoined = true;
    }
    const MadeBytes& made = std::get<MadeBytes>(piece);
    for (int64_t r = 0; r < made.repeat; ++r) crc = Crc16(made.bytes, crc);
  }
  if (copiedBytes > 0 && !copiedJoined) {
    crc = static_cast<uint16_t>(Crc16Shift(crc, static_cast<uint64_t>(copiedBytes)) ^ copiedCrc);
  }
  SetInfoTagMusicCrc(tag, crc);
  return tag;
}

}  // namespace tarnwick
