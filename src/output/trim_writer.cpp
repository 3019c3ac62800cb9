// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/trim_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <system_error>
#include <variant>

#include "common/message_box.h"
#include "common/replacement_file.h"
#include "format/frame_header.h"
#include "format/toc_frames.h"
#include "format/written_frames.h"
#include "output/exact_output.h"
#include "output/music_crc.h"
#include "output/range_copy.h"
#include "output/target_names.h"

namespace tarnwick {
namespace {

constexpr int64_t kBlockChunkBytes = 1000000;  // kept blocks are copied in chunks of this size
// A run of kept frames that follow each other in the source is copied in pieces of about this many
// bytes: few system calls, and a stop never waits for more than one such copy.
constexpr int64_t kMaxRunBytes = int64_t{8} << 20;
// A long run is cut where the source is at a page boundary, not at a frame boundary: an in-kernel
// copy that ends inside a page costs much more (measured: a 208 MB file in 8 MiB pieces took 45 ms
// with every piece ending inside a page, 34 ms with every piece ending at a page boundary).
constexpr int64_t kPieceAlignment = 4096;
constexpr int kYieldEveryFrames = 128;
constexpr int kYieldPhase = 64;

// Copies and makes the pieces of an OutputLayout, in order.
class OutputWriter {
 public:
  OutputWriter(const WriteInput& input, const WriterStyle& style, WriterContext& context, const SourceReader& source,
               ReplacementFile& out)
      : frames_(input.analysis->Frames),
        input_(input),
        style_(style),
        context_(context),
        source_(source),
        out_(out),
        buffer_(context.buffer.data()),
        // Bytes the kernel will not copy pass through the first megabyte of the buffer only: the
        // rest of it is never touched by a write and costs no memory.
        copier_(source, out, {buffer_, static_cast<size_t>(kBlockChunkBytes)}, context.kernelCopy) {}

  Ending Run();
  // The system's reason for the first failed read or write.
  std::error_code Cause() const { return cause_; }

 private:
  Ending Write(const CopiedBlock& block);
  Ending Write(const VbrHeaderFrame& frame);
  Ending Write(const ExactTagFrame& frame);
  Ending Write(const SilentFrames& frames);
  Ending Write(const MadeFrames& frames);
  Ending Write(const CopiedFrames& frames);
  Ending Finish(const OutputLayout& layout);

  bool WriteBytes(const uint8_t* bytes, size_t count);
  bool AppendMadeFrames(const uint8_t* frames, size_t frameLength, int64_t count);
  bool FinishExactTag(const ExactOutput& exact);
  Ending AfterYield(bool processEvents);
  bool Succeeded(const Outcome& outcome);
  bool PatchRiffSizes(int64_t framesWritten);
  // `made` with the marks of source frame `beside` (none when it is -1).
  std::optional<FrameHeader> MarkedLike(FrameHeader made, int64_t beside);

  const FrameTable& frames_;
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
  TocFrames toc_;                            // empty unless a header frame is written
  int64_t headerOffset_ = -1;                // where the header frame went
  std::optional<FrameHeader> vbrHeader_;     // the VBR header frame's audio, patched at the end
  std::optional<SourceFramesCrc> exactCrc_;  // the copied frames of an exact output, summed
  int64_t riffOutputOffset_ = -1;            // where a kept RIFF header went
  int64_t audioEnd_ = 0;                     // the end of the last frame written
};

// Keeps the system's reason of the first failure.
bool OutputWriter::Succeeded(const Outcome& outcome) {
  if (!outcome.Ok() && !cause_) cause_ = outcome.cause;
  return outcome.Ok();
}

bool OutputWriter::WriteBytes(const uint8_t* bytes, size_t count) { return Succeeded(out_.Append({bytes, count})); }

std::optional<FrameHeader> OutputWriter::MarkedLike(FrameHeader made, int64_t beside) {
  if (beside < 0 || beside >= frames_.Count) return made;
  std::array<uint8_t, 4> header{};
  // A last frame that the end of the file cuts inside its header: the missing bytes read as 0, as
  // they did to the scan.
  const int64_t position = frames_.Frames[static_cast<size_t>(beside)].framepos;
  const auto present = static_cast<size_t>(std::clamp<int64_t>(input_.analysis->Layout.FileSize - position, 0, 4));
  if (!Succeeded(source_.ReadAt(position, std::span(header).first(present)))) return std::nullopt;
  return made.WithMarksOf(FrameHeader::Read(header.data()));
}

Ending OutputWriter::Write(const CopiedBlock& block) {
  if (block.block == SourceBlock::Riff) riffOutputOffset_ = out_.Size();
  int64_t offset = block.offset;
  int64_t left = block.size;
  while (left > 0) {
    const int64_t chunk = std::min(left, kBlockChunkBytes);
    if (!Succeeded(copier_.Copy(offset, chunk))) return Ending::Failed;
    offset += chunk;
    left -= chunk;
    if (left > 0) {
      context_.port.ProcessEvents();
      if (context_.port.Flags().Closing) return Ending::Closing;
      if (context_.port.Flags().CancelRequested) return Ending::Cancelled;
    }
  }
  return Ending::Done;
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

Ending OutputWriter::Write(const VbrHeaderFrame& frame) {
  const size_t length = VbrHeaderLength(TimingOf(frame.audio));
  const std::optional<FrameHeader> audio = MarkedLike(frame.audio, frame.beside);
  if (!audio) return Ending::Failed;
  FillVbrHeaderFrame({buffer_, length}, *audio,
                     static_cast<uint32_t>(std::min<int64_t>(frame.framesBehind + 1, 0xFFFFFFFF)));
  headerOffset_ = out_.Size();
  vbrHeader_ = frame.audio;
  if (!WriteBytes(buffer_, length)) return Ending::Failed;
  toc_ = TocFrames(frame.framesBehind);
  return Ending::Done;
}

Ending OutputWriter::Write(const ExactTagFrame& frame) {
  const ExactOutput& exact = *input_.exact;
  headerOffset_ = out_.Size();
  if (!WriteBytes(exact.tagFrame.data(), exact.tagFrame.size())) return Ending::Failed;
  toc_ = TocFrames(frame.framesBehind);
  exactCrc_.emplace(KeptOrOpened(input_.analysis->Source, input_.sourcePath), frames_, input_.analysis->Layout.FileSize,
                    exact.copyFirst, exact.copyLast, RunsCrc(exact.prefix, 0), input_.sourceCrc);
  return Ending::Done;
}

// Silent frames are laid side by side in the buffer (a chunk of it at most) and written together.
Ending OutputWriter::Write(const SilentFrames& frames) {
  const size_t length = SilentFrameLength(frames.header.BitrateIndex(), TimingOf(frames.header));
  const size_t perFill = std::max<size_t>(static_cast<size_t>(kBlockChunkBytes) / length, 1);
  const size_t copies = std::min(perFill, static_cast<size_t>(frames.count));
  const std::optional<FrameHeader> header = MarkedLike(frames.header, frames.beside);
  if (!header) return Ending::Failed;
  FillSilentFrame({buffer_, length}, *header);
  for (size_t k = 1; k < copies; ++k) std::copy_n(buffer_, length, buffer_ + k * length);
  int64_t left = frames.count;
  while (left > 0) {
    const int64_t now = std::min<int64_t>(left, static_cast<int64_t>(copies));
    if (!AppendMadeFrames(buffer_, length, now)) return Ending::Failed;
    left -= now;
  }
  return Ending::Done;
}

Ending OutputWriter::Write(const MadeFrames& frames) {
  for (const FrameRun& run : *frames.runs) {
    for (int32_t k = 0; k < run.count; ++k) {
      if (!AppendMadeFrames(run.frame.data(), run.frame.size(), 1)) return Ending::Failed;
    }
  }
  return Ending::Done;
}

Ending OutputWriter::AfterYield(bool processEvents) {
  if (processEvents) context_.port.ProcessEvents();
  if (context_.port.Flags().CancelRequested) return Ending::Cancelled;
  if (context_.port.Flags().Closing) return Ending::Closing;
  return Ending::Done;
}

// Kept frames that follow each other in the source form runs, each copied in one piece (inside
// the kernel where it can be) once it breaks off or reaches kMaxRunBytes; a frame's output offset
// is where it lands in its run. The yield points fall between frames whether or not the run has
// gone out yet: a stopped output is deleted anyway. The bytes written are exactly those of copying
// every frame on its own.
Ending OutputWriter::Write(const CopiedFrames& frames) {
  const int64_t first = frames.first;
  const int64_t last = frames.last;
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
    const int64_t bytes = CopiedFrameBytes(frame, input_.analysis->Layout.FileSize);
    if (position != runEnd) {
      if (!copyRun()) return Ending::Failed;
      runStart = runEnd = position;
    } else if (runEnd - runStart + bytes > kMaxRunBytes && !copyAlignedPiece()) {
      return Ending::Failed;
    }
    if (framesWritten_ == toc_.NextWanted()) toc_.Record(out_.Size() + (runEnd - runStart));
    runEnd += bytes;
    ++framesWritten_;
    if (framesWritten_ % kYieldEveryFrames == kYieldPhase) {
      if (context_.progress) {
        context_.progress(static_cast<int>(std::nearbyint(static_cast<double>(i - first) / span * 100.0)));
      }
      if (const Ending ending = AfterYield(!style_.batch); ending != Ending::Done) return ending;
    }
  }
  return copyRun() ? Ending::Done : Ending::Failed;
}

// Exact output: the tag frame gets what only the finished audio tells, and is written again whole.
bool OutputWriter::FinishExactTag(const ExactOutput& exact) {
  const std::optional<uint16_t> copied = exactCrc_->Result();
  if (!copied) {
    if (!cause_) cause_ = exactCrc_->Cause();
    return false;
  }
  std::vector<uint8_t> tag = exact.tagFrame;
  const auto patch = VbrHeaderPatch(headerOffset_, audioEnd_, toc_);
  const auto musicLength = static_cast<uint32_t>(std::min<int64_t>(audioEnd_ - headerOffset_, 0xFFFFFFFF));
  FinishInfoTagFrame(tag, patch, musicLength, RunsCrc(exact.suffix, *copied));
  return Succeeded(out_.WriteAt(headerOffset_, tag));
}

// A kept RIFF header announces the new file: the RIFF chunk and its "data" chunk run to the end of
// the audio written, and a "fact" chunk counts its samples.
bool OutputWriter::PatchRiffSizes(int64_t framesWritten) {
  const BlockPlace& riff = input_.analysis->Layout.Blocks[SourceBlock::Riff];
  const auto size = static_cast<size_t>(riff.size);
  std::vector<uint8_t> header(size);
  if (!Succeeded(source_.ReadAt(riff.offset, header))) return false;
  const int64_t riffOutputOffset = riffOutputOffset_;
  const int64_t audioEnd = audioEnd_;
  const auto put = [&](size_t at, int64_t value) {
    const auto v = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 0xFFFFFFFF));
    const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return Succeeded(out_.WriteAt(riffOutputOffset + static_cast<int64_t>(at), bytes));
  };
  const auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16) | uint32_t{header[at + 3]}
                                                                                                << 24;
  };
  // A "data" chunk name that starts inside the RIFF chunk's own size field is no chunk at all:
  // writing the size would overwrite it, and the header would no longer be found as it was kept.
  const size_t dataAt = size - 8;
  if (dataAt < 8) return true;
  if (!put(4, audioEnd - riffOutputOffset - 8)) return false;
  // Without a "data" chunk name the header's length is a guess: its chunks are left alone.
  if (size < 20 ||
      !std::equal(header.begin() + static_cast<long>(dataAt), header.begin() + static_cast<long>(dataAt) + 4, "data")) {
    return true;
  }
  if (!put(size - 4, audioEnd - riffOutputOffset - static_cast<int64_t>(size))) return false;
  for (size_t at = 12; at + 8 <= dataAt;) {
    const uint32_t length = le32(at + 4);
    if (std::equal(header.begin() + static_cast<long>(at), header.begin() + static_cast<long>(at) + 4, "fact") &&
        length >= 4 && at + 12 <= dataAt) {
      return put(at + 8, framesWritten * int64_t{input_.analysis->Summary.Timing().SamplesPerFrame()});
    }
    at += 8 + static_cast<size_t>(length) + (length & 1);
  }
  return true;
}

// What only the finished output tells: the header frame's byte count and table of contents (and
// an exact tag's sums), and the sizes in a kept RIFF header.
Ending OutputWriter::Finish(const OutputLayout& layout) {
  if (exactCrc_) {
    if (!FinishExactTag(*input_.exact)) return Ending::Failed;
  } else if (vbrHeader_) {
    const auto patch = VbrHeaderPatch(headerOffset_, out_.Size(), toc_);
    if (!Succeeded(out_.WriteAt(headerOffset_ + static_cast<int64_t>(VbrPatchOffset(*vbrHeader_)), patch))) {
      return Ending::Failed;
    }
  }
  if (riffOutputOffset_ >= 0 && !PatchRiffSizes(layout.audioFrames)) return Ending::Failed;
  return Ending::Done;
}

Ending OutputWriter::Run() {
  const OutputLayout layout =
      PlanOutputLayout(*input_.analysis, input_.plan, input_.removal, input_.exact, style_.batch);
  bool warned = !layout.unknownOriginWarning;
  for (const OutputPiece& piece : layout.pieces) {
    const bool block = std::holds_alternative<CopiedBlock>(piece);
    if (!block && !warned) {
      ShowMessageBox(context_.port, std::string(kUnknownOriginWarning) + style_.unknownOriginNote,
                     MessageStyle::Warning, "Warning");
      warned = true;
    }
    if (const Ending ending = std::visit([this](const auto& p) { return Write(p); }, piece); ending != Ending::Done) {
      return ending;
    }
    if (!block) audioEnd_ = out_.Size();
  }
  return Finish(layout);
}

}  // namespace

// False when the source is not what the analysis read: edited or grown since (the open file
// tells), or replaced under its name by another file (the name tells; the open file would still
// read the old bytes, but the user asked for the file that now has the name).
bool SourceAsAnalysed(const WriteInput& input, const SourceReader& source) {
  const std::optional<FileIdentity>& analysed = input.analysis->SourceIdentity;
  if (!analysed) return true;
  return source.Identity() == analysed && IdentityOfPath(input.sourcePath) == analysed;
}

Outcome WriteOutput(const WriteInput& input, ReplacementFile& out, const WriterStyle& style, WriterContext& context) {
  const SourceReader source(KeptOrOpened(input.analysis->Source, input.sourcePath));
  if (!source.IsOpen()) return Outcome::Failure(FailureKind::Disk, kWriteErrorText, source.OpenError());
  if (!SourceAsAnalysed(input, source)) return Outcome::Failure(FailureKind::SourceChanged, kSourceChangedText);
  OutputWriter writer(input, style, context, source, out);
  switch (const Ending ending = writer.Run()) {
    case Ending::Done:
      // A change during the copy may have mixed old and new bytes.
      if (!SourceAsAnalysed(input, source)) return Outcome::Failure(FailureKind::SourceChanged, kSourceChangedText);
      return Outcome::Success();
    case Ending::Failed: return Outcome::Failure(FailureKind::Disk, kWriteErrorText, writer.Cause());
    default: return Outcome::Stop(ending);
  }
}

Outcome WriteToTemporary(const WriteInput& input, const std::string& target, const WriterStyle& style,
                         WriterContext& context, std::unique_ptr<ReplacementFile>& file) {
  file = std::make_unique<ReplacementFile>();
  if (context.sweep) context.sweep->BeforeWritingInto(target);
  Outcome written = file->Create(target, kTemporarySuffix);
  if (!written.Ok()) written = Outcome::Failure(FailureKind::Disk, kWriteErrorText, written.cause);
  if (written.Ok()) written = WriteOutput(input, *file, style, context);
  if (!written.Ok()) file.reset();
  return written;
}

Outcome CommitOutput(ReplacementFile& out, ReplacePolicy policy,
                     const std::function<bool(const std::string& temporaryPath)>& eraseTemporary) {
  const Outcome committed = out.Commit(policy);
  if (committed.Ok()) return committed;
  if (policy == ReplacePolicy::KeepExisting && committed.cause == std::errc::file_exists) {
    return Outcome::Failure(FailureKind::TargetExists, kTargetExistsText);
  }
  // A streamed output has no temporary file to keep; a kept one is set aside under a name that
  // later runs do not take for an abandoned temporary.
  if (!out.Streams() && !out.TemporaryPath().empty() && !eraseTemporary(out.SetAside())) out.Keep();
  return Outcome::Failure(FailureKind::RenameFailed, kRenameFailedText, committed.cause);
}

Outcome WriteThroughTemporary(const WriteInput& input, const std::string& target, ReplacePolicy policy,
                              const WriterStyle& style, WriterContext& context,
                              const std::function<bool(const std::string& temporaryPath)>& eraseTemporary) {
  std::unique_ptr<ReplacementFile> file;
  if (Outcome written = WriteToTemporary(input, target, style, context, file); !written.Ok()) return written;
  return CommitOutput(*file, policy, eraseTemporary);
}

}  // namespace tarnwick
