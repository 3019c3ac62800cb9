// SPDX-License-Identifier: GPL-3.0-or-later
// The whole road of one file: the input, less its first bytes, is analysed as an MP3; those first
// bytes choose the trim as a user could (trim and leave frames per side, the leave method, the
// blocks to remove, exact output, the single-file or the batch writer); the output is written and
// analysed again. It must hold exactly the frames the plan says, every kept block byte for byte
// where it belongs, and the kept frames' bytes in one piece. Decoding is left to the tests.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/analyze_file.h"
#include "engine/block_detection.h"
#include "engine/source_file.h"
#include "format/header_decoder.h"
#include "format/written_frames.h"
#include "fuzz_target.h"
#include "fuzz_workspace.h"
#include "output/batch_writer.h"
#include "output/exact_output.h"
#include "output/output_layout.h"
#include "output/single_file_writer.h"
#include "output/write_plan.h"

namespace {

using namespace tarnwick;

// Every question answered alike; no event ever raised.
class FixedPort : public UserPort {
 public:
  explicit FixedPort(bool yes) : answer_(yes ? MessageAnswer::Yes : MessageAnswer::No) {}
  int ShowMessageBox(const std::string&, uint16_t style, const std::string&) override {
    return (style & MessageStyle::ButtonMask) == MessageStyle::ButtonsYesNo ? answer_ : MessageAnswer::Ok;
  }
  void ProcessEvents() override {}
  RunFlags& Flags() override { return flags_; }

 private:
  int answer_;
  RunFlags flags_;
};

// The choices, from the first kChoiceBytes bytes of the input.
constexpr size_t kChoiceBytes = 6;
struct Choices {
  std::array<int32_t, 2> trim{};   // frames to trim per side, bounded by the session's limit
  std::array<int32_t, 2> leave{};  // frames to leave per side
  uint8_t leaveMethod = 0;         // bits 0-1 as stored (3 reads as Just leave)
  RemovalChoice removal;
  bool exact = false;
  bool batch = false;
  bool answerYes = false;  // the analysis' questions (last frame, unusual files)
};

Choices ReadChoices(std::span<const uint8_t> c) {
  Choices choices;
  choices.trim = {c[0], c[1]};
  choices.leave = {c[2] & 0x0F, c[2] >> 4};
  for (size_t k = 0; k < kSourceBlockCount; ++k) choices.removal[kSourceBlocks[k]] = (c[3] >> k & 1) != 0;
  choices.leaveMethod = c[4] & 3;
  choices.exact = (c[4] & 0x04) != 0;
  choices.batch = (c[4] & 0x08) != 0;
  choices.answerYes = (c[4] & 0x10) != 0;
  // c[5] scales the trim: most inputs trim a few frames, some trim far more than the file holds.
  const int32_t scale = 1 + (c[5] & 0x0F);
  choices.trim[0] *= scale;
  choices.trim[1] *= scale;
  return choices;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// The file at `path` as a load leaves it: opened once, analysed.
struct Analysed {
  std::shared_ptr<const SourceFile> source;
  AnalysisState state;
};

std::optional<Analysed> Analyse(const std::string& path, AnalysisMode mode, bool answerYes, ScanBuffer& buffer) {
  FixedPort port(answerYes);
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  Analysed analysed;
  if (!SourceFile::Open(path, analysed.source).Ok()) return std::nullopt;
  if (!AnalyzeSource(*analysed.source, mode, context, analysed.state).Ok()) return std::nullopt;
  return analysed;
}

bool EqualAt(const std::vector<uint8_t>& out, size_t at, std::span<const uint8_t> bytes) {
  return at <= out.size() && bytes.size() <= out.size() - at &&
         std::equal(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
}

// The kept blocks stand byte for byte at the output's two ends (a RIFF header only keeps its
// length: the writer rewrites its sizes); the kept frames follow each other in one piece between.
// Returns where the blocks in front end.
size_t CheckPieces(const OutputLayout& layout, const FrameTable& frames, std::span<const uint8_t> source,
                   const std::vector<uint8_t>& out) {
  const auto blockBytes = [&](const CopiedBlock& block) {
    FuzzCheck(block.offset >= 0 && block.size >= 0 && static_cast<size_t>(block.offset + block.size) <= source.size());
    return source.subspan(static_cast<size_t>(block.offset), static_cast<size_t>(block.size));
  };
  const auto checkBlock = [&](const CopiedBlock& block, size_t at) {
    const std::span<const uint8_t> bytes = blockBytes(block);
    FuzzCheck(at + bytes.size() <= out.size());
    if (block.block == SourceBlock::Riff) {
      FuzzCheck(EqualAt(out, at, bytes.first(std::min<size_t>(4, bytes.size()))));
    } else {
      FuzzCheck(EqualAt(out, at, bytes));
    }
  };
  size_t front = 0;
  size_t piece = 0;
  for (; piece < layout.pieces.size(); ++piece) {
    const auto* block = std::get_if<CopiedBlock>(&layout.pieces[piece]);
    if (block == nullptr) break;
    checkBlock(*block, front);
    front += static_cast<size_t>(block->size);
  }
  size_t back = out.size();
  for (size_t k = layout.pieces.size(); k > piece; --k) {
    const auto* block = std::get_if<CopiedBlock>(&layout.pieces[k - 1]);
    if (block == nullptr) break;
    FuzzCheck(static_cast<size_t>(block->size) <= back);
    back -= static_cast<size_t>(block->size);
    checkBlock(*block, back);
  }
  FuzzCheck(front <= back);

  for (const LayoutPiece& p : layout.pieces) {
    const auto* copied = std::get_if<CopiedFrames>(&p);
    if (copied == nullptr || copied->first >= copied->last) continue;
    std::vector<uint8_t> kept;
    for (int64_t i = copied->first; i < copied->last; ++i) {
      const frametype& record = frames.Frames[static_cast<size_t>(i)];
      const int64_t position = record.framepos;
      const int64_t bytes = CopiedFrameBytes(record, static_cast<int64_t>(source.size()));
      FuzzCheck(position >= 0 && static_cast<size_t>(position + bytes) <= source.size());
      kept.insert(kept.end(), source.begin() + position, source.begin() + position + bytes);
    }
    const auto middleEnd = out.begin() + static_cast<long>(back);
    FuzzCheck(std::search(out.begin() + static_cast<long>(front), middleEnd, kept.begin(), kept.end()) != middleEnd);
  }
  return front;
}

// True when every copied record is one whole frame of a known bitrate: as long as its header says.
bool PlainFrames(const OutputLayout& layout, const FrameTable& frames) {
  for (const LayoutPiece& p : layout.pieces) {
    const auto* copied = std::get_if<CopiedFrames>(&p);
    if (copied == nullptr) continue;
    for (int64_t i = copied->first; i < copied->last; ++i) {
      const frametype& record = frames.Frames[static_cast<size_t>(i)];
      if (record.kbps == 0 || record.framelen != record.estimatedlen) return false;
    }
  }
  return true;
}

bool KeptUnknownData(const SourceLayout& layout, const RemovalChoice& removal) {
  return std::any_of(kSourceBlocks.begin(), kSourceBlocks.end(), [&](SourceBlock block) {
    return (block == SourceBlock::UnknownHeader || block == SourceBlock::UnknownFooter) && layout.Found(block) &&
           !removal[block];
  });
}

// A tag the output's analysis finds where none was written: a "TAG" that happens to stand in a
// kept frame 128 bytes before the new end, say. Where the tags are is the scan's reading of the
// bytes around the frames, and the frames it takes for a tag are not counted.
bool FoundUnwrittenTag(const SourceLayout& again, const OutputLayout& layout) {
  return std::any_of(kSourceBlocks.begin(), kSourceBlocks.end(), [&](SourceBlock block) {
    if (block == SourceBlock::UnknownHeader || block == SourceBlock::UnknownFooter || !again.Found(block)) return false;
    return std::none_of(layout.pieces.begin(), layout.pieces.end(), [&](const LayoutPiece& p) {
      const auto* copied = std::get_if<CopiedBlock>(&p);
      return copied != nullptr && copied->block == block;
    });
  });
}

// The blocks the analysis would find in the file at `path`, read as it reads them (the tags behind
// the audio, then the head blocks, which may drop such a tag).
SourceLayout DetectedBlocks(const std::string& path, ScanBuffer& buffer) {
  std::shared_ptr<const SourceFile> file;
  if (!SourceFile::Open(path, file).Ok()) return EmptyLayout(0);
  SourceLayout layout = EmptyLayout(file->Size());
  if (!DetectTrailingBlocks(*file, buffer, layout).Ok()) return EmptyLayout(file->Size());
  (void)DetectHeaderBlocks(*file, buffer, layout, [](const std::string&) { return true; });
  return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const FuzzWorkspace workspace;
  static ScanBuffer buffer;
  if (size < kChoiceBytes) return 0;
  const std::span<const uint8_t> data(bytes, size);
  const Choices choices = ReadChoices(data.first(kChoiceBytes));
  const std::span<const uint8_t> mp3 = data.subspan(kChoiceBytes);
  const std::string source = workspace.Write("source.mp3", mp3);
  const std::string target = (workspace.dir / "output.mp3").string();
  std::error_code ignored;
  std::filesystem::remove(target, ignored);

  const AnalysisMode mode = choices.batch ? AnalysisMode::Batch : AnalysisMode::SingleFile;
  const std::optional<Analysed> analysed = Analyse(source, mode, choices.answerYes, buffer);
  if (!analysed) return 0;
  const AnalysisState* analysis = &analysed->state;
  const FrameTable& frames = analysis->Frames;

  // The session bounds each side's trim: half the frames less one for one file, a fixed limit in a batch.
  const int32_t limit = choices.batch ? kBatchTrimLimit : std::max(frames.Count / 2 - 1, 0);
  const std::array<int32_t, 2> trim = {std::min(choices.trim[0], limit), std::min(choices.trim[1], limit)};
  const TrimPlan plan = ComputeTrimPlan(trim, choices.leave, choices.leaveMethod);

  WriteRequest request;
  request.analysis = analysis;
  request.source = analysed->source;
  request.trim = request.plainTrim = plan;
  request.removal = choices.removal;
  request.exact = choices.exact;
  request.batch = choices.batch;
  request.sourceTag = ReadSourceLameTag(*analysed->source, *analysis);
  const WritePlan written = PrepareWrite(request);
  FuzzCheck(written.outcome.Ok());
  // The exact output the plan holds, made again for the checks below.
  std::optional<ExactOutput> exact;
  if (choices.exact) {
    ExactPreparation preparation = PrepareExactOutput(*analysed->source, *analysis, plan, request.sourceTag);
    FuzzCheck(preparation.output.has_value() == preparation.report.written);
    FuzzCheck(preparation.output.has_value() || !preparation.report.fallback.empty());
    FuzzCheck(written.report.exact.written == preparation.report.written);
    exact = std::move(preparation.output);
  }

  FixedPort port(choices.answerYes);
  WriterContext context{port, buffer, {}};
  Outcome ended;
  if (choices.batch) {
    PreparedBatchFile prepared = PrepareBatchFile(written, source, target, context);
    ended = CommitBatchFile(prepared, port);
  } else {
    ended = WriteTrimmedFile(written, target, context);
  }

  // Nothing left to write: refused, and no file made.
  if (OutputFrameCount(frames, plan) <= 0) {
    FuzzCheck(ended.Failed(FailureKind::NothingToWrite));
    FuzzCheck(!std::filesystem::exists(target));
    return 0;
  }
  FuzzCheck(ended.Ok());
  // Only the source and the output are in the folder: no temporary left behind.
  FuzzCheck(std::distance(std::filesystem::directory_iterator(workspace.dir), std::filesystem::directory_iterator()) ==
            2);

  const std::vector<uint8_t> out = ReadFile(target);
  const OutputLayout layout =
      PlanOutputLayout(*analysis, plan, choices.removal, exact ? &*exact : nullptr, choices.batch);
  const size_t firstAudio = CheckPieces(layout, frames, mp3, out);

  // Analysed again in the same mode, the output holds the frames the plan says: the written ones
  // (silent, made and kept), and in a batch the header frame in front of them as record 0. Only
  // where every kept frame is whole and plain: junk behind a frame is copied as part of it, and
  // kept unknown data stays as it was, but whether the scan takes them for junk again depends on
  // the frames around them, which the trim changed.
  if (!PlainFrames(layout, frames) || KeptUnknownData(analysis->Layout, choices.removal)) return 0;
  FuzzCheckEqual(written.report.audioFrames, exact ? exact->audioFrames : FramesWritten(frames, plan));
  // The output's own header frame, and its length as written: at 48 kHz the VBR header frame is
  // longer than its 48 kbps header says, so that its table of contents fits.
  size_t headerLength = 0;
  for (const LayoutPiece& p : layout.pieces) {
    if (const auto* vbr = std::get_if<VbrHeaderFrame>(&p)) headerLength = VbrHeaderLength(TimingOf(vbr->audio));
    if (std::holds_alternative<ExactTagFrame>(p)) headerLength = exact->tagFrame.size();
  }
  const bool headerFrame = headerLength > 0;
  if (static_cast<int64_t>(out.size()) < kMinimumFileSize) return 0;  // too small to be analysed
  // Known and left as it is: a kept source frame that carries a seek header of its own ("Xing" or
  // "Info", as in the middle of joined files) becomes the output's first audio frame when nothing
  // but the output's own header frame is written in front of it (exact output copies such a frame
  // as a hidden one, too); analysed again, it is taken for a seek header of the output, not for
  // audio, and what its fields claim decides the rest of the analysis.
  size_t front = firstAudio;
  for (int k = 0; k < 2 && (k == 0 || headerFrame) && front + 4 <= out.size() && FrameHeader::SyncAt(&out[front]);
       ++k) {
    frametype record;
    int64_t first = -1;
    (void)DecodeFrameHeader(out, front, 0, true, first, record);
    if ((record.spec & SeekHeader::KindMask) == 0) break;
    if (k == 1 || (!headerFrame && plan.AddFrames[0] == 0)) return 0;
    const int64_t length = headerFrame ? static_cast<int64_t>(headerLength) : record.estimatedlen;
    if (length <= 0) break;
    front += static_cast<size_t>(length);
  }
  std::optional<Analysed> again = Analyse(target, mode, choices.answerYes, buffer);
  bool batchCount = choices.batch;
  if (!again && choices.batch) {
    // Left open: the batch analysis may refuse ("Seems like mp1, not mp3 file.") an output whose
    // Lyrics3 tag holds runs of 0xFF bytes, though it found the tag; the single-file analysis
    // reads it. There the frames are counted as the single-file analysis counts them.
    again = Analyse(target, AnalysisMode::SingleFile, choices.answerYes, buffer);
    batchCount = false;
  }
  // Frame bytes that read as a tag the writer did not write (a "LYRICS200" ending the last kept
  // frame, a "LYRICSBEGIN" inside another) may end the audio where no frame of the output's version
  // is left: the output is what the plan says, and the analysis reads the tag as it reads any file.
  if (!again && FoundUnwrittenTag(DetectedBlocks(target, buffer), layout)) return 0;
  FuzzCheck(again.has_value());
  if (FoundUnwrittenTag(again->state.Layout, layout)) return 0;
  const int64_t expected = written.report.audioFrames + (batchCount && headerFrame ? 1 : 0);
  FuzzCheckEqual(again->state.Frames.Count, expected);
  return 0;
}
