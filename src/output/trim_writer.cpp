// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/trim_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <system_error>

#include "common/message_box.h"
#include "common/replacement_file.h"
#include "output/exact_output.h"
#include "output/music_crc.h"
#include "output/range_copy.h"
#include "output/target_names.h"
#include "format/toc_frames.h"
#include "format/written_frames.h"

namespace tarnwick {
namespace {

constexpr int64_t kBlockChunkBytes = 1000000;  // CopyBlock moves blocks in chunks of this size
// A run of kept frames that follow each other in the source is copied in pieces of about this many
// bytes: few system calls, and a stop never waits for more than one such copy.
constexpr int64_t kMaxRunBytes = int64_t{8} << 20;
// A long run is cut where the source is at a page boundary, not at a frame boundary: an in-kernel
// copy that ends inside a page costs much more (measured: a 208 MB file in 8 MiB pieces took 45 ms
// with every piece ending inside a page, 34 ms with every piece ending at a page boundary).
constexpr int64_t kPieceAlignment = 4096;
constexpr int kYieldEveryFrames = 128;
constexpr int kYieldPhase = 64;
constexpr int32_t kMinFrameCopy = 16;
constexpr int32_t kMaxFrameCopy = 32767;

// Results of CopyBlock.
enum class CopyEnd { Done, IoError, Cancelled, Closing };

class OutputWriter {
 public:
  OutputWriter(const WriteInput& input, const WriterStyle& style, WriterContext& context, const SourceReader& source,
               ReplacementFile& out)
      : frames_(input.analysis->Frames),
        layout_(input.analysis->Layout),
        summary_(input.analysis->Summary),
        input_(input),
        style_(style),
        context_(context),
        source_(source),
        out_(out),
        buffer_(context.buffer.data()),
        // Bytes the kernel will not copy pass through the first megabyte of the buffer only: the
        // rest of it is never touched by a write and costs no memory.
        copier_(source, out, {buffer_, static_cast<size_t>(kBlockChunkBytes)}, context.kernelCopy) {}

  WriteEnd Run();
  // The system's reason for the first failed read or write.
  std::error_code Cause() const { return cause_; }

 private:
  CopyEnd CopyBlock(int64_t offset, int64_t length);
  bool WriteBytes(const uint8_t* bytes, size_t count);
  bool AppendMadeFrames(const uint8_t* frames, size_t frameLength, int64_t count);
  bool WriteSilentFrames(int32_t count, uint8_t bitrateIndex, uint8_t byte3);
  bool WriteFrameRuns(std::span<const FrameRun> runs);
  bool FinishExactTag(const ExactOutput& exact, int64_t headerOffset, int64_t audioEnd, SourceFramesCrc& crc);
  WriteEnd CopyKeptFrames(int64_t first, int64_t last);
  WriteEnd AfterYield(bool processEvents);
  bool Succeeded(const Outcome& outcome);
  bool PatchRiffSizes(int64_t riffOutputOffset, int64_t audioEnd, int64_t framesWritten);
  static WriteEnd FromCopy(CopyEnd end);

  const FrameTable& frames_;
  const SourceLayout& layout_;
  const FileSummary& summary_;
  const WriteInput& input_;
  const WriterStyle& style_;
  WriterContext& context_;
  const SourceReader& source_;
  ReplacementFile& out_;
  uint8_t* buffer_;
  RangeCopier copier_;
  std::error_code cause_;
  // Audio frames written behind the VBR header frame (or where it would stand): the yield points
  // and the table of contents count them.
  int64_t framesWritten_ = 0;
  TocFrames toc_;  // empty unless a VBR header frame is written
};

WriteEnd OutputWriter::FromCopy(CopyEnd end) {
  switch (end) {
    case CopyEnd::Done: return WriteEnd::Written;
    case CopyEnd::IoError: return WriteEnd::IoError;
    case CopyEnd::Cancelled: return WriteEnd::Cancelled;
    case CopyEnd::Closing: return WriteEnd::Closing;
  }
  return WriteEnd::IoError;
}

// Keeps the system's reason of the first failure.
bool OutputWriter::Succeeded(const Outcome& outcome) {
  if (!outcome.Ok() && !cause_) cause_ = outcome.cause;
  return outcome.Ok();
}

bool OutputWriter::WriteBytes(const uint8_t* bytes, size_t count) { return Succeeded(out_.Append({bytes, count})); }

CopyEnd OutputWriter::CopyBlock(int64_t offset, int64_t length) {
  int64_t left = length;
  while (left > 0) {
    const int64_t chunk = std::min(left, kBlockChunkBytes);
    if (!Succeeded(copier_.Copy(offset, chunk))) return CopyEnd::IoError;
    offset += chunk;
    left -= chunk;
    if (left > 0) {
      context_.port.ProcessEvents();
      if (context_.port.Flags().Closing) return CopyEnd::Closing;
      if (context_.port.Flags().CancelRequested) return CopyEnd::Cancelled;
    }
  }
  return CopyEnd::Done;
}

// Appends `count` frames of `frameLength` bytes that lie side by side at `frames`: frames the
// writer makes itself, counted and placed in the table of contents like the kept ones.
bool OutputWriter::AppendMadeFrames(const uint8_t* frames, size_t frameLength, int64_t count) {
  const auto length = static_cast<int64_t>(frameLength);
  while (toc_.NextWanted() < framesWritten_ + count) {
    toc_.Record(out_.Size() + (toc_.NextWanted() - framesWritten_) * length);
  }
  framesWritten_ += count;
  return WriteBytes(frames, static_cast<size_t>(count * length));
}

// Silent frames are laid side by side in the buffer (a chunk of it at most) and written together.
bool OutputWriter::WriteSilentFrames(int32_t count, uint8_t bitrateIndex, uint8_t byte3) {
  if (count <= 0) return true;
  const uint8_t f = summary_.MainFrequencyIndex;
  const size_t length = SilentFrameLength(bitrateIndex, f);
  const size_t perFill = std::max<size_t>(static_cast<size_t>(kBlockChunkBytes) / length, 1);
  const size_t copies = std::min(perFill, static_cast<size_t>(count));
  FillSilentFrame({buffer_, length}, bitrateIndex, f, byte3);
  for (size_t k = 1; k < copies; ++k) std::copy_n(buffer_, length, buffer_ + k * length);
  int64_t left = count;
  while (left > 0) {
    const int64_t now = std::min<int64_t>(left, static_cast<int64_t>(copies));
    if (!AppendMadeFrames(buffer_, length, now)) return false;
    left -= now;
  }
  return true;
}

// Exact output: the frames it makes, each run's frame repeated.
bool OutputWriter::WriteFrameRuns(std::span<const FrameRun> runs) {
  for (const FrameRun& run : runs) {
    for (int32_t k = 0; k < run.count; ++k) {
      if (!AppendMadeFrames(run.frame.data(), run.frame.size(), 1)) return false;
    }
  }
  return true;
}

// Exact output: the tag frame gets what only the finished audio tells, and is written again whole.
bool OutputWriter::FinishExactTag(const ExactOutput& exact, int64_t headerOffset, int64_t audioEnd,
                                  SourceFramesCrc& crc) {
  const std::optional<uint16_t> copied = crc.Result();
  if (!copied) {
    if (!cause_) cause_ = crc.Cause();
    return false;
  }
  std::vector<uint8_t> tag = exact.tagFrame;
  const auto patch = VbrHeaderPatch(headerOffset, audioEnd, toc_);
  const auto musicLength = static_cast<uint32_t>(std::min<int64_t>(audioEnd - headerOffset, 0xFFFFFFFF));
  FinishInfoTagFrame(tag, patch, musicLength, RunsCrc(exact.suffix, *copied));
  return Succeeded(out_.WriteAt(headerOffset, tag));
}

WriteEnd OutputWriter::AfterYield(bool processEvents) {
  if (processEvents) context_.port.ProcessEvents();
  if (context_.port.Flags().CancelRequested) return WriteEnd::Cancelled;
  if (context_.port.Flags().Closing) return WriteEnd::Closing;
  return WriteEnd::Written;
}

// Kept frames that follow each other in the source form runs, each copied in one piece (inside
// the kernel where it can be) once it breaks off or reaches kMaxRunBytes; a frame's output offset
// is where it lands in its run. The yield points fall between frames whether or not the run has
// gone out yet: a stopped output is deleted anyway. The bytes written are exactly those of copying
// every frame on its own.
WriteEnd OutputWriter::CopyKeptFrames(int64_t first, int64_t last) {
  const std::vector<frametype>& table = frames_.Frames;
  const double span = last - first > 0 ? static_cast<double>(last - first) : 2000000000.0;
  int64_t runStart = 0;
  int64_t runEnd = 0;  // the source bytes runStart..runEnd-1 are still to be copied
  const auto copyRun = [&]() {
    const bool ok = runEnd == runStart || Succeeded(copier_.Copy(runStart, runEnd - runStart));
    runStart = runEnd;
    return ok;
  };
  // Copies the run up to its last page boundary and keeps the rest for the next piece.
  const auto copyAlignedPiece = [&]() {
    const int64_t pieceEnd = runEnd / kPieceAlignment * kPieceAlignment;
    if (pieceEnd <= runStart) return copyRun();
    const bool ok = Succeeded(copier_.Copy(runStart, pieceEnd - runStart));
    runStart = pieceEnd;
    return ok;
  };
  for (int64_t i = first; i < last; ++i) {
    const frametype& frame = table[static_cast<size_t>(i)];
    // Fields of the packed record are read by value: a reference to one could be misaligned.
    const int64_t position = frame.framepos;
    const int64_t bytes = CopiedFrameBytes(frame);
    if (position != runEnd) {
      if (!copyRun()) return WriteEnd::IoError;
      runStart = runEnd = position;
    } else if (runEnd - runStart + bytes > kMaxRunBytes && !copyAlignedPiece()) {
      return WriteEnd::IoError;
    }
    if (framesWritten_ == toc_.NextWanted()) toc_.Record(out_.Size() + (runEnd - runStart));
    runEnd += bytes;
    ++framesWritten_;
    if (framesWritten_ % kYieldEveryFrames == kYieldPhase) {
      if (context_.progress) {
        context_.progress(static_cast<int>(std::nearbyint(static_cast<double>(i - first) / span * 100.0)));
      }
      if (const WriteEnd end = AfterYield(!style_.batch); end != WriteEnd::Written) return end;
    }
  }
  return copyRun() ? WriteEnd::Written : WriteEnd::IoError;
}

// A kept RIFF header announces the new file: the RIFF chunk and its "data" chunk run to the end of
// the audio written, and a "fact" chunk counts its samples.
bool OutputWriter::PatchRiffSizes(int64_t riffOutputOffset, int64_t audioEnd, int64_t framesWritten) {
  const auto size = static_cast<size_t>(layout_.RiffSize);
  std::vector<uint8_t> header(size);
  if (!Succeeded(source_.ReadAt(layout_.RiffOffset, header))) return false;
  const auto put = [&](size_t at, int64_t value) {
    const auto v = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 0xFFFFFFFF));
    const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return Succeeded(out_.WriteAt(riffOutputOffset + static_cast<int64_t>(at), bytes));
  };
  const auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16) | uint32_t{header[at + 3]} << 24;
  };
  if (!put(4, audioEnd - riffOutputOffset - 8)) return false;
  // Without a "data" chunk name the header's length is a guess: its chunks are left alone.
  const size_t dataAt = size - 8;
  if (size < 20 || !std::equal(header.begin() + static_cast<long>(dataAt), header.begin() + static_cast<long>(dataAt) + 4, "data")) {
    return true;
  }
  if (!put(size - 4, audioEnd - riffOutputOffset - static_cast<int64_t>(size))) return false;
  for (size_t at = 12; at + 8 <= dataAt;) {
    const uint32_t length = le32(at + 4);
    if (std::equal(header.begin() + static_cast<long>(at), header.begin() + static_cast<long>(at) + 4, "fact") &&
        length >= 4 && at + 12 <= dataAt) {
      return put(at + 8, framesWritten * int64_t{kSamplesPerFrame});
    }
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  return true;
}

WriteEnd OutputWriter::Run() {
  const RemovalChoice& removal = input_.removal;

  // Head blocks: the ID3v2 tag and the RIFF header in the order they stand in the source.
  struct Block {
    bool keep;
    int64_t offset;
    int64_t size;
    bool riff;
  };
  std::array<Block, 2> head = {
      Block{layout_.Id3v2Found && !removal.Id3v2, layout_.Id3v2Offset, layout_.Id3v2Size, false},
      Block{layout_.RiffFound && !removal.Riff, layout_.RiffOffset, layout_.RiffSize, true}};
  if (head[1].offset < head[0].offset) std::swap(head[0], head[1]);
  int64_t riffOutputOffset = -1;
  for (const Block& block : head) {
    if (!block.keep) continue;
    if (block.riff) riffOutputOffset = out_.Size();
    if (const CopyEnd end = CopyBlock(block.offset, block.size); end != CopyEnd::Done) return FromCopy(end);
  }
  const bool unknownHeaderCopied = layout_.UnknownHeaderFound && !removal.UnknownHeader;
  if (unknownHeaderCopied) {
    const CopyEnd end = CopyBlock(layout_.UnknownHeaderOffset, layout_.UnknownHeaderSize);
    if (end != CopyEnd::Done) return FromCopy(end);
  }

  const KeptFrames kept = KeptFrameRange(frames_, input_.plan);
  const int64_t first = kept.first;
  const int64_t last = kept.last;
  std::array<int64_t, 16> perBitrate{};
  for (int64_t i = first; i < last; ++i) ++perBitrate[frames_.Frames[static_cast<size_t>(i)].kbps & 15];
  int usedIndexes = 0;
  uint8_t onlyIndex = 0;
  for (uint8_t k = 0; k < 15; ++k) {
    if (perBitrate[k] == 0) continue;
    ++usedIndexes;
    onlyIndex = k;
  }
  const bool vbr = usedIndexes > 1;
  const ExactOutput* exact = input_.exact;
  // Known tags in front of the seek header are skipped by players like the first tag.
  if ((vbr || exact != nullptr) && unknownHeaderCopied && layout_.UnknownHeaderTags == 0) {
    ShowMessageBox(context_.port, std::string(kUnknownOriginWarning) + style_.unknownOriginNote,
                   MessageStyle::Warning, "Warning");
  }

  uint8_t silenceIndex = 1;  // 32 kbps
  if (usedIndexes == 1 && onlyIndex >= 1) {
    silenceIndex = onlyIndex;
  } else if (style_.batch) {
    silenceIndex = static_cast<uint8_t>(std::clamp(summary_.SilenceBitrateIndex + 1, 1, 14));
  }
  const int64_t count = frames_.Count;
  const uint8_t mode = static_cast<uint8_t>((summary_.MainChannelMode & 3) << 6);
  uint8_t beginByte3 = mode;
  uint8_t endByte3 = mode;
  if (!style_.batch) {
    beginByte3 |= summary_.FirstModeExtension & SeekHeader::ModeExtensionMask;
    if (count > 0) endByte3 |= frames_.Frames[static_cast<size_t>(count - 1)].spec & SeekHeader::ModeExtensionMask;
  }

  const int32_t addBegin = std::max(input_.plan.AddFrames[0], 0);
  const int32_t addEnd = std::max(input_.plan.AddFrames[1], 0);
  int64_t headerOffset = -1;
  if (exact != nullptr) {
    headerOffset = out_.Size();
    if (!WriteBytes(exact->tagFrame.data(), exact->tagFrame.size())) return WriteEnd::IoError;
    toc_ = TocFrames(exact->audioFrames);
  } else if (vbr) {
    const uint8_t f = summary_.MainFrequencyIndex;
    const size_t length = VbrHeaderLength(f);
    const int64_t framesAfterHeader = (last - first) + addBegin + addEnd;
    FillVbrHeaderFrame({buffer_, length}, f, beginByte3,
                       static_cast<uint32_t>(std::min<int64_t>(framesAfterHeader + 1, 0xFFFFFFFF)));
    headerOffset = out_.Size();
    if (!WriteBytes(buffer_, length)) return WriteEnd::IoError;
    toc_ = TocFrames(framesAfterHeader);
  }
  std::optional<SourceFramesCrc> exactCrc;
  if (exact != nullptr) {
    if (!WriteFrameRuns(exact->prefix)) return WriteEnd::IoError;
    exactCrc.emplace(input_.sourcePath, frames_, exact->copyFirst, exact->copyLast, RunsCrc(exact->prefix, 0),
                     input_.sourceCrc);
    if (const WriteEnd end = CopyKeptFrames(exact->copyFirst, exact->copyLast); end != WriteEnd::Written) return end;
    if (!WriteFrameRuns(exact->suffix)) return WriteEnd::IoError;
  } else {
    if (!WriteSilentFrames(addBegin, silenceIndex, beginByte3)) return WriteEnd::IoError;
    if (const WriteEnd end = CopyKeptFrames(first, last); end != WriteEnd::Written) return end;
    if (!WriteSilentFrames(addEnd, silenceIndex, endByte3)) return WriteEnd::IoError;
  }
  const int64_t audioEnd = out_.Size();

  const std::array<Block, 3> tail = {
      Block{layout_.UnknownFooterFound && !removal.UnknownFooter, layout_.UnknownFooterOffset, layout_.UnknownFooterSize,
            false},
      Block{layout_.Lyrics3Found && !removal.Lyrics3, layout_.Lyrics3Offset, layout_.Lyrics3Size, false},
      Block{layout_.Id3v1Found && !removal.Id3v1, layout_.Id3v1Offset, layout_.Id3v1Size, false}};
  for (const Block& block : tail) {
    if (!block.keep) continue;
    if (const CopyEnd end = CopyBlock(block.offset, block.size); end != CopyEnd::Done) return FromCopy(end);
  }

  if (exact != nullptr) {
    if (!FinishExactTag(*exact, headerOffset, audioEnd, *exactCrc)) return WriteEnd::IoError;
  } else if (vbr) {
    const auto patch = VbrHeaderPatch(headerOffset, out_.Size(), toc_);
    const Outcome written = out_.WriteAt(headerOffset + static_cast<int64_t>(VbrPatchOffset(beginByte3)), patch);
    if (!written.Ok()) {
      cause_ = written.cause;
      return WriteEnd::IoError;
    }
  }
  const int64_t framesWritten = exact != nullptr ? exact->audioFrames : (last - first) + addBegin + addEnd;
  if (riffOutputOffset >= 0 && !PatchRiffSizes(riffOutputOffset, audioEnd, framesWritten)) {
    return WriteEnd::IoError;
  }
  return WriteEnd::Written;
}

}  // namespace

bool RemovesFoundBlock(const SourceLayout& layout, const RemovalChoice& removal) {
  return (layout.RiffFound && removal.Riff) || (layout.Id3v2Found && removal.Id3v2) ||
         (layout.Id3v1Found && removal.Id3v1) || (layout.UnknownHeaderFound && removal.UnknownHeader) ||
         (layout.UnknownFooterFound && removal.UnknownFooter) || (layout.Lyrics3Found && removal.Lyrics3);
}

KeptFrames KeptFrameRange(const FrameTable& frames, const TrimPlan& plan) {
  const int64_t count = frames.Count;
  KeptFrames kept;
  kept.first = std::clamp<int64_t>(plan.CutFrames[0], 0, count);
  kept.last = std::clamp<int64_t>(count - plan.CutFrames[1], kept.first, count);
  if (plan.AddFrames[1] > 0 && kept.last > kept.first) {
    // A frame shorter than its header announces would take the first bytes of the silent frame
    // behind it as its own: a decoder would lose that silent frame.
    const frametype& frame = frames.Frames[static_cast<size_t>(kept.last - 1)];
    const int32_t length = frame.framelen;
    const int32_t announced = frame.estimatedlen;
    if (frame.kbps != 0 && length < announced) {
      --kept.last;
      kept.droppedIncompleteLast = true;
    }
  }
  return kept;
}

int64_t CopiedFrameBytes(const frametype& record) {
  const int32_t length = record.framelen;
  return std::clamp(length, kMinFrameCopy, kMaxFrameCopy);
}

int64_t OutputFrameCount(const FrameTable& frames, const TrimPlan& plan) {
  return static_cast<int64_t>(frames.Count) - plan.CutFrames[0] - plan.CutFrames[1] + plan.AddFrames[0] +
         plan.AddFrames[1];
}

int64_t FramesWritten(const FrameTable& frames, const TrimPlan& plan) {
  const KeptFrames kept = KeptFrameRange(frames, plan);
  return kept.last - kept.first + std::max(plan.AddFrames[0], 0) + std::max(plan.AddFrames[1], 0);
}

Outcome WriteOutput(const WriteInput& input, ReplacementFile& out, const WriterStyle& style, WriterContext& context) {
  const SourceReader source(input.sourcePath);
  if (!source.IsOpen()) return Outcome::Failure(kWriteErrorText, LastSystemError());
  OutputWriter writer(input, style, context, source, out);
  switch (writer.Run()) {
    case WriteEnd::Written: return Outcome::Success();
    case WriteEnd::Cancelled: return Outcome::Stop(Ending::Cancelled);
    case WriteEnd::Closing: return Outcome::Stop(Ending::Closing);
    default: return Outcome::Failure(kWriteErrorText, writer.Cause());
  }
}

PreparedOutput WriteToTemporary(const WriteInput& input, const std::string& target, const WriterStyle& style,
                                WriterContext& context) {
  PreparedOutput prepared;
  prepared.file = std::make_unique<ReplacementFile>();
  Outcome written = prepared.file->Create(target, kTemporarySuffix);
  if (written.Ok()) written = WriteOutput(input, *prepared.file, style, context);
  if (!written.Ok()) {
    prepared.end = written.ending == Ending::Cancelled ? WriteEnd::Cancelled
                   : written.ending == Ending::Closing ? WriteEnd::Closing
                                                       : WriteEnd::IoError;
    prepared.cause = written.cause;
    prepared.file.reset();
    return prepared;
  }
  prepared.end = WriteEnd::Written;
  return prepared;
}

WriteAttempt CommitOutput(ReplacementFile& out, ReplacePolicy policy,
                          const std::function<bool(const std::string& temporaryPath)>& eraseTemporary) {
  if (const Outcome committed = out.Commit(policy); !committed.Ok()) {
    if (policy == ReplacePolicy::KeepExisting && committed.cause == std::errc::file_exists) {
      return {WriteEnd::TargetExists, committed.cause};
    }
    if (!eraseTemporary(out.TemporaryPath())) out.Keep();
    return {WriteEnd::RenameFailed, committed.cause};
  }
  return {WriteEnd::Written, {}};
}

WriteAttempt WriteThroughTemporary(const WriteInput& input, const std::string& target, ReplacePolicy policy,
                                   const WriterStyle& style, WriterContext& context,
                                   const std::function<bool(const std::string& temporaryPath)>& eraseTemporary) {
  PreparedOutput prepared = WriteToTemporary(input, target, style, context);
  if (!prepared.file) return {prepared.end, prepared.cause};
  return CommitOutput(*prepared.file, policy, eraseTemporary);
}

}  // namespace tarnwick
