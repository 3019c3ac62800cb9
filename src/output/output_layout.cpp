// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/output_layout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarnwick {
namespace {

constexpr uint8_t kLowestBitrateIndex = 1;  // 32 kbps

// The bitrate indexes the kept frames use.
struct BitrateUse {
  int used = 0;      // how many different indexes
  uint8_t only = 0;  // the highest of them: the only one when `used` is 1
};

BitrateUse BitratesOf(const FrameTable& frames, int64_t first, int64_t last) {
  std::array<int64_t, 16> perBitrate{};
  for (int64_t i = first; i < last; ++i) ++perBitrate[frames.Frames[static_cast<size_t>(i)].kbps & 15];
  BitrateUse use;
  for (uint8_t k = 0; k < 15; ++k) {
    if (perBitrate[k] == 0) continue;
    ++use.used;
    use.only = k;
  }
  return use;
}

// Silent frames take the kept frames' one bitrate; else 32 kbps, or in a batch the bitrate the
// summary chose for silence.
uint8_t SilenceBitrateIndex(const BitrateUse& use, const FileSummary& summary, bool batch) {
  if (use.used == 1 && use.only >= kLowestBitrateIndex) return use.only;
  if (batch) return static_cast<uint8_t>(std::clamp(summary.SilenceBitrateIndex + 1, 1, 14));
  return kLowestBitrateIndex;
}

}  // namespace

bool RemovesFoundBlock(const SourceLayout& layout, const RemovalChoice& removal) {
  return std::any_of(kSourceBlocks.begin(), kSourceBlocks.end(),
                     [&](SourceBlock block) { return layout.Found(block) && removal[block]; });
}

OutputLayout PlanOutputLayout(const AnalysisState& analysis, const TrimPlan& plan, const RemovalChoice& removal,
                              const ExactOutput* exact, bool batch) {
  const FrameTable& frames = analysis.Frames;
  const SourceLayout& layout = analysis.Layout;
  const FileSummary& summary = analysis.Summary;
  OutputLayout out;
  const auto kept = [&](SourceBlock block) { return layout.Found(block) && !removal[block]; };
  const auto copy = [&](SourceBlock block) {
    if (!kept(block)) return;
    const BlockPlace& place = layout.Blocks[block];
    out.pieces.emplace_back(CopiedBlock{block, place.offset, place.size});
  };

  std::array<SourceBlock, 2> head = {SourceBlock::Id3v2, SourceBlock::Riff};
  if (layout.Blocks[SourceBlock::Riff].offset < layout.Blocks[SourceBlock::Id3v2].offset) std::swap(head[0], head[1]);
  for (const SourceBlock block : head) copy(block);
  copy(SourceBlock::UnknownHeader);

  const KeptFrames keptFrames = KeptFrameRange(frames, plan);
  const BitrateUse bitrates = BitratesOf(frames, keptFrames.first, keptFrames.last);
  const bool vbr = bitrates.used > 1;
  // Known tags in front of the seek header are skipped by players like the first tag.
  out.unknownOriginWarning =
      (vbr || exact != nullptr) && kept(SourceBlock::UnknownHeader) && layout.UnknownHeaderTags == 0;

  // Made frames match the audio's version, sample rate and channel mode; the single-file writer also gives
  // those in front the first frame's mode extension and those behind the last frame's.
  const FrameHeader made = FrameHeader()
                               .WithVersion(summary.Version)
                               .WithSampleRateIndex(summary.MainFrequencyIndex)
                               .WithChannelMode(summary.MainChannelMode);
  FrameHeader madeInFront = made;
  FrameHeader madeBehind = made;
  if (!batch) {
    madeInFront = made.WithModeExtensionInPlace(summary.FirstModeExtension);
    if (frames.Count > 0) {
      madeBehind = made.WithModeExtensionInPlace(frames.Frames[static_cast<size_t>(frames.Count - 1)].spec);
    }
  }

  if (exact != nullptr) {
    out.pieces.emplace_back(ExactTagFrame{exact->audioFrames});
    if (!exact->prefix.empty()) out.pieces.emplace_back(MadeFrames{&exact->prefix});
    out.pieces.emplace_back(CopiedFrames{exact->copyFirst, exact->copyLast});
    if (!exact->suffix.empty()) out.pieces.emplace_back(MadeFrames{&exact->suffix});
    out.audioFrames = exact->audioFrames;
  } else {
    const int32_t addBegin = std::max(plan.AddFrames[0], 0);
    const int32_t addEnd = std::max(plan.AddFrames[1], 0);
    out.audioFrames = (keptFrames.last - keptFrames.first) + addBegin + addEnd;
    const bool anyKept = keptFrames.first < keptFrames.last;
    const int64_t firstKept = anyKept ? keptFrames.first : -1;
    const int64_t lastKept = anyKept ? keptFrames.last - 1 : -1;
    if (vbr) out.pieces.emplace_back(VbrHeaderFrame{madeInFront, out.audioFrames, firstKept});
    const uint8_t silence = SilenceBitrateIndex(bitrates, summary, batch);
    if (addBegin > 0) out.pieces.emplace_back(SilentFrames{madeInFront.WithBitrateIndex(silence), addBegin, firstKept});
    out.pieces.emplace_back(CopiedFrames{keptFrames.first, keptFrames.last});
    if (addEnd > 0) out.pieces.emplace_back(SilentFrames{madeBehind.WithBitrateIndex(silence), addEnd, lastKept});
  }

  for (const SourceBlock block : {SourceBlock::UnknownFooter, SourceBlock::Lyrics3, SourceBlock::Id3v1}) copy(block);
  return out;
}

}  // namespace tarnwick
