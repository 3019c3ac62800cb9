// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analyze_file.h"

#include <algorithm>
#include <cstdlib>

#include "common/number_text.h"
#include "engine/block_detection.h"
#include "engine/continue_on_error.h"
#include "engine/frame_scan.h"
#include "engine/known_tags.h"
#include "engine/source_file.h"

namespace tarnwick {
namespace {

// Real frame lengths: the distance to the next record (the scan has set them), and for the last
// one to the end of the audio. The single-file analysis asks about each length that differs from
// the announced one; the scan tells where the first of them is.
std::string MeasureFrameLengths(AnalysisMode mode, AnalysisContext& context, FrameTable& table, SourceLayout& layout,
                                int64_t firstImproperLength) {
  const bool single = mode == AnalysisMode::SingleFile;
  auto& frames = table.Frames;
  const size_t first = single && firstImproperLength >= 0 ? static_cast<size_t>(firstImproperLength) : frames.size();
  for (size_t k = first; k + 1 < frames.size(); ++k) {
    if (frames[k].kbps == 0) continue;
    if (std::abs(int64_t{frames[k].framelen} - frames[k].estimatedlen) <= kFrameSizeTolerance) continue;
    const std::string question = "Improper frame size at position " + FormatThousands(frames[k].framepos) + " to " +
                                 FormatThousands(frames[k + 1].framepos) + ".";
    if (!ContinueOnError(context.port, context.onErrorChoice, question)) return kImproperFrameSizeText;
  }

  frametype& last = frames.back();
  const int64_t lastLength = AudioEnd(layout) - last.framepos;
  if (single && lastLength - last.estimatedlen < -kFrameSizeTolerance) {
    const std::string question = "The last frame is incomplete (position " + FormatThousands(last.framepos) + ").";
    if (!ContinueOnError(context.port, context.onErrorChoice, question)) return kImproperFrameSizeText;
  }
  DetectUnknownFooter(table, layout);
  return {};
}

}  // namespace

Outcome AnalyzeSource(const ByteSource& source, AnalysisMode mode, AnalysisContext& context, AnalysisState& state) {
  const bool single = mode == AnalysisMode::SingleFile;
  const bool okBefore = state.AnalysisOk;
  state.AnalysisOk = false;
  // The array keeps its capacity: its pages are reused by the next file instead of faulted in anew.
  state.Frames.Frames.clear();
  state.Frames.Count = 0;
  if (single) context.port.Flags().CancelRequested = false;

  state.Warning.clear();
  state.BatchNote.clear();
  state.Layout = EmptyLayout(source.Size());
  state.Summary = FileSummary{};
  if (source.Size() < kMinimumFileSize) return Outcome::Failure(kTooSmallText);

  if (Outcome found = DetectTrailingBlocks(source, context.buffer, state.Layout); !found.Ok()) return found;
  const ContinueQuestion continueAfterBadRiff = [&](const std::string& message) {
    return !single || ContinueOnError(context.port, context.onErrorChoice, message);
  };
  if (Outcome found = DetectHeaderBlocks(source, context.buffer, state.Layout, continueAfterBadRiff); !found.Ok()) {
    return found;
  }

  std::vector<frametype>& frames = state.Frames.Frames;
  const ScanResult scan = ScanFrames(source, state.Layout.ScanStart, AudioEnd(state.Layout), mode, context, frames);
  if (scan.outcome.Stopped()) {
    if (!single) state.AnalysisOk = okBefore;
    return scan.outcome;
  }
  if (!scan.outcome.Ok()) return scan.outcome;

  // Candidates that start inside the tags behind the audio are tag bytes that happen to look
  // like a frame; as records they would copy tag bytes as audio and get negative lengths.
  const int64_t audioEnd = AudioEnd(state.Layout);
  FileSummary summary = scan.counts;
  while (!frames.empty() && frames.back().framepos >= audioEnd) {
    CountFrame(summary, frames.back(), -1);
    frames.pop_back();
  }
  const auto count = static_cast<int32_t>(frames.size());
  state.Frames.Count = count;

  const bool onlySeekHeader = count == 1 && (state.Frames.Frames[0].spec & SeekHeader::KindMask) != 0;
  if (count == 0 || onlySeekHeader) return Outcome::Failure(kNoFramesText);

  CompleteLayout(state.Frames, scan.firstFrameOffset, state.Layout);
  if (std::string error = MeasureFrameLengths(mode, context, state.Frames, state.Layout, scan.firstImproperLength);
      !error.empty()) {
    return Outcome::Failure(error);
  }
  if (Outcome known = RecogniseKnownTags(source, context.buffer, state.Layout); !known.Ok()) return known;
  CompleteSummary(summary, single ? scan.firstModeExtension : 0);
  state.Summary = summary;

  if (single) state.Warning = FreeFormatWarning(state.Summary);
  if (!single) state.BatchNote = scan.batchErrorText;
  state.AnalysisOk = true;
  return Outcome::Success();
}

Outcome AnalyzeFile(const std::string& path, AnalysisMode mode, AnalysisContext& context, AnalysisState& state) {
  std::shared_ptr<const SourceFile> source;
  if (Outcome opened = SourceFile::Open(path, source); !opened.Ok()) {
    state = AnalysisState{};
    if (mode == AnalysisMode::SingleFile) context.port.Flags().CancelRequested = false;
    return opened;
  }
  return AnalyzeSource(*source, mode, context, state);
}

std::optional<ByteRange> SeekHeaderFrameBytes(const AnalysisState& analysis) {
  if (analysis.Frames.Count == 0) return std::nullopt;
  const frametype& first = analysis.Frames.Frames[0];
  const int64_t firstPosition = first.framepos;
  // A batch analysis keeps the seek-header frame as record 0.
  if ((first.spec & SeekHeader::KindMask) != SeekHeader::None) return ByteRange{firstPosition, first.framelen};
  const int64_t position = analysis.Layout.FirstFrameOffset;
  if (position < 0 || firstPosition - position <= 0) return std::nullopt;
  return ByteRange{position, firstPosition - position};
}

std::optional<LameTag> ReadSourceLameTag(const ByteSource& source, const AnalysisState& analysis) {
  const std::optional<ByteRange> frame = SeekHeaderFrameBytes(analysis);
  return frame ? ReadLameTag(source, frame->offset, frame->size) : std::nullopt;
}

std::string BatchNoteOf(const Outcome& outcome, const AnalysisState& state) {
  if (outcome.Failed()) return outcome.TextWithReason();
  return outcome.Ok() ? state.BatchNote : std::string();
}

}  // namespace tarnwick
