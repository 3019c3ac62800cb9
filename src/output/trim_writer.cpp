// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/trim_writer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <system_error>
#include <variant>

#include "common/message_box.h"
#include "common/replacement_file.h"
#include "output/kept_frames.h"
#include "output/music_crc.h"
#include "output/range_copy.h"
#include "output/target_names.h"
#include "output/write_plan.h"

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

// Writes the pieces of a WritePlan, in order.
class OutputWriter {
 public:
  OutputWriter(const WritePlan& plan, const WriterStyle& style, WriterContext& context, ReplacementFile& out)
      : plan_(plan),
        style_(style),
        context_(context),
        out_(out),
        buffer_(context.buffer.data()),
        // Bytes the kernel will not copy pass through the first megabyte of the buffer only: the
        // rest of it is never touched by a write and costs no memory.
        copier_(*plan.source, out, {buffer_, static_cast<size_t>(kBlockChunkBytes)}, context.kernelCopy) {
    // The writer walks the source from front to back: the kernel may read ahead generously.
    plan.source->AdviseSequential();
    for (const OutputPiece& piece : plan.pieces) {
      const auto* range = std::get_if<SourceRange>(&piece);
      if (range == nullptr || !range->Frames()) continue;
      if (firstKept_ < 0) firstKept_ = range->firstRecord;
      lastKept_ = range->lastRecord;
    }
  }

  Ending Run();
  // The system's reason for the first failed read or write.
  std::error_code Cause() const { return cause_; }

 private:
  Ending Write(const SourceRange& range);
  Ending Write(const MadeBytes& made);
  Ending WriteBlock(const SourceRange& range);
  Ending Finish();

  bool WriteBytes(const uint8_t* bytes, size_t count);
  Ending AfterYield(bool processEvents);
  bool Succeeded(const Outcome& outcome);

  const WritePlan& plan_;
  const WriterStyle& style_;
  WriterContext& context_;
  ReplacementFile& out_;
  uint8_t* buffer_;
  RangeCopier copier_;
  std::error_code cause_;
  // Audio frames written behind the header frame (or where it would stand): the yield points count
  // them.
  int64_t framesWritten_ = 0;
  int64_t firstKept_ = -1;  // the kept records, for the progress
  int64_t lastKept_ = -1;
  int64_t exactTagOffset_ = -1;
  std::optional<CopiedFramesCrc> exactCrc_;  // the copied frames of an exact output, summed
};

// Keeps the system's reason of the first failure.
bool OutputWriter::Succeeded(const Outcome& outcome) {
  if (!outcome.Ok() && !cause_) cause_ = outcome.cause;
  return outcome.Ok();
}

bool OutputWriter::WriteBytes(const uint8_t* bytes, size_t count) { return Succeeded(out_.Append({bytes, count})); }

Ending OutputWriter::WriteBlock(const SourceRange& range) {
  int64_t offset = range.offset;
  int64_t left = range.size;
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

// Bytes made once and written `repeat` times: laid side by side in the buffer (a chunk of it at
// most) and written together.
Ending OutputWriter::Write(const MadeBytes& made) {
  if (made.frames) framesWritten_ += made.repeat;
  if (made.repeat == 1 || made.bytes.empty()) {
    return WriteBytes(made.bytes.data(), made.bytes.size()) ? Ending::Done : Ending::Failed;
  }
  const size_t length = made.bytes.size();
  const size_t perFill = std::max<size_t>(static_cast<size_t>(kBlockChunkBytes) / length, 1);
  const size_t copies = std::min(perFill, static_cast<size_t>(made.repeat));
  for (size_t k = 0; k < copies; ++k) std::copy_n(made.bytes.data(), length, buffer_ + k * length);
  int64_t left = made.repeat;
  while (left > 0) {
    const int64_t now = std::min<int64_t>(left, static_cast<int64_t>(copies));
    if (!WriteBytes(buffer_, static_cast<size_t>(now) * length)) return Ending::Failed;
    left -= now;
  }
  return Ending::Done;
}

Ending OutputWriter::AfterYield(bool processEvents) {
  if (processEvents) context_.port.ProcessEvents();
  if (context_.port.Flags().CancelRequested) return Ending::Cancelled;
  if (context_.port.Flags().Closing) return Ending::Closing;
  return Ending::Done;
}

// Kept frames that follow each other in the source form the range, copied in pieces (inside the
// kernel where it can be) of up to kMaxRunBytes. The yield points fall between frames whether or
// not their bytes have gone out yet: a stopped output is deleted anyway. The bytes written are
// exactly those of copying every frame on its own.
Ending OutputWriter::Write(const SourceRange& range) {
  if (!range.Frames()) return WriteBlock(range);
  const std::vector<frametype>& table = plan_.frames->Frames;
  const int64_t sourceSize = plan_.source->Size();
  const double span = lastKept_ - firstKept_ > 0 ? static_cast<double>(lastKept_ - firstKept_) : 2000000000.0;
  int64_t runStart = range.offset;
  int64_t runEnd = range.offset;  // the source bytes runStart..runEnd-1 are still to be copied
  // Copies the run up to its last page boundary and keeps the rest for the next piece.
  const auto copyAlignedPiece = [&]() {
    const int64_t pieceEnd = runEnd / kPieceAlignment * kPieceAlignment;
    const int64_t end = pieceEnd <= runStart ? runEnd : pieceEnd;
    const bool ok = end == runStart || Succeeded(copier_.Copy(runStart, end - runStart));
    runStart = end;
    return ok;
  };
  for (int64_t i = range.firstRecord; i < range.lastRecord; ++i) {
    const int64_t bytes = CopiedFrameBytes(table[static_cast<size_t>(i)], sourceSize);
    if (runEnd - runStart + bytes > kMaxRunBytes && !copyAlignedPiece()) return Ending::Failed;
    runEnd += bytes;
    ++framesWritten_;
    if (framesWritten_ % kYieldEveryFrames == kYieldPhase) {
      if (context_.progress) {
        context_.progress(static_cast<int>(std::nearbyint(static_cast<double>(i - firstKept_) / span * 100.0)));
      }
      if (const Ending ending = AfterYield(!style_.batch); ending != Ending::Done) return ending;
    }
  }
  const bool ok = runEnd == runStart || Succeeded(copier_.Copy(runStart, runEnd - runStart));
  return ok ? Ending::Done : Ending::Failed;
}

// An exact output's tag frame gets its music CRC once the copied frames are summed, and is written
// again whole.
Ending OutputWriter::Finish() {
  if (!exactCrc_) return Ending::Done;
  const std::optional<uint16_t> copied = exactCrc_->Result();
  if (!copied) {
    if (!cause_) cause_ = exactCrc_->Failure().cause;
    return Ending::Failed;
  }
  return Succeeded(out_.WriteAt(exactTagOffset_, FinishedExactTag(plan_, *copied))) ? Ending::Done : Ending::Failed;
}

Ending OutputWriter::Run() {
  for (size_t k = 0; k < plan_.pieces.size(); ++k) {
    if (k == plan_.audioPiece && plan_.unknownOriginWarning) {
      ShowMessageBox(context_.port, std::string(kUnknownOriginWarning) + style_.unknownOriginNote,
                     MessageStyle::Warning, "Warning");
    }
    if (plan_.exactTagPiece == k) {
      exactTagOffset_ = out_.Size();
      exactCrc_.emplace(plan_);
    }
    const Ending ending = std::visit([this](const auto& piece) { return Write(piece); }, plan_.pieces[k]);
    if (ending != Ending::Done) return ending;
  }
  return Finish();
}

}  // namespace

Outcome WriteOutput(const WritePlan& plan, ReplacementFile& out, const WriterStyle& style, WriterContext& context) {
  // Not what the analysis read: edited or grown since (the open file tells), or replaced under its
  // name by another file (the name tells).
  if (!plan.source->Unchanged()) return Outcome::Failure(FailureKind::SourceChanged, kSourceChangedText);
  OutputWriter writer(plan, style, context, out);
  switch (const Ending ending = writer.Run()) {
    case Ending::Done:
      // A change during the copy may have mixed old and new bytes.
      if (!plan.source->Unchanged()) return Outcome::Failure(FailureKind::SourceChanged, kSourceChangedText);
      return Outcome::Success();
    case Ending::Failed: return Outcome::Failure(FailureKind::Disk, kWriteErrorText, writer.Cause());
    default: return Outcome::Stop(ending);
  }
}

Outcome WriteToTemporary(const WritePlan& plan, const std::string& target, const WriterStyle& style,
                         WriterContext& context, std::unique_ptr<ReplacementFile>& file) {
  file = std::make_unique<ReplacementFile>();
  if (context.sweep) context.sweep->BeforeWritingInto(target);
  Outcome written = file->Create(target, kTemporarySuffix);
  if (!written.Ok()) written = Outcome::Failure(FailureKind::Disk, kWriteErrorText, written.cause);
  if (written.Ok()) written = WriteOutput(plan, *file, style, context);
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

Outcome WriteThroughTemporary(const WritePlan& plan, const std::string& target, ReplacePolicy policy,
                              const WriterStyle& style, WriterContext& context,
                              const std::function<bool(const std::string& temporaryPath)>& eraseTemporary) {
  std::unique_ptr<ReplacementFile> file;
  if (Outcome written = WriteToTemporary(plan, target, style, context, file); !written.Ok()) return written;
  return CommitOutput(*file, policy, eraseTemporary);
}

}  // namespace tarnwick
