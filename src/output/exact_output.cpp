// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/exact_output.h"

#include <algorithm>

#include "common/number_text.h"
#include "format/crc16.h"
#include "format/frame_header.h"
#include "format/layer3_format.h"
#include "format/main_data.h"
#include "format/written_frames.h"
#include "output/kept_frames.h"

namespace tarnwick {
namespace {

// Frames the plan reads in front of the first copied one: an MPEG-1 frame holds at least 58 bytes
// of main data (32 kbps at 48 kHz in stereo, with CRC), so 32 of them cover the 511 a frame may
// borrow. And behind it: 17 frames lie more than 511 main-data bytes further on.
constexpr int64_t kWindowBefore = 32;
constexpr int64_t kWindowAfter = 17;
// A frame of the lower rates borrows 255 bytes at most, but may hold a single byte of main data
// (8 kbps at 24 kHz in stereo, with CRC): as many frames on each side.
constexpr int64_t kLowRateWindow = 255;
// Carriers chained at the audio's own bitrate; four hidden frames still fit the 12-bit delay.
constexpr int32_t kMostChainedCarriers = 3;
// Audio frames behind the tag frame that make ffmpeg sure of MP3 (seven frames in a row with it).
constexpr int64_t kFramesFfmpegTrusts = 6;

// The bitrate index every record first..last-1 shares; 0 when they use several.
uint8_t SharedBitrate(const std::vector<frametype>& records, int64_t first, int64_t last) {
  if (first >= last) return 0;
  const uint8_t index = records[static_cast<size_t>(first)].kbps;
  for (int64_t k = first + 1; k < last; ++k) {
    if (records[static_cast<size_t>(k)].kbps != index) return 0;
  }
  return index;
}

// A frame with empty granules: it decodes to silence whatever its main-data area holds. The last
// header byte is that of the audio beside it (`audio`, which also gives the sample rate), so
// decoders that compare neighbouring headers take it as audio.
std::vector<uint8_t> SilentFrame(uint8_t bitrateIndex, FrameHeader audio) {
  const FrameHeader header = audio.WithBitrateIndex(bitrateIndex);
  std::vector<uint8_t> frame(SilentFrameLength(bitrateIndex, TimingOf(audio)));
  FillSilentFrame(frame, header);
  header.Write(frame.data());
  return frame;
}

// The two unused main-data bytes right in front of the `held` bytes a carrier holds at its end,
// when it has them: zeros there would make a picture start code of borrowed bytes that open with
// 0x80 to 0x83 (ffmpeg then takes a short output for H.263). Nothing reads them.
void MarkUnusedBytes(std::vector<uint8_t>& frame, size_t held, size_t capacity) {
  constexpr uint8_t kUnused = 0x55;
  for (size_t k = held + 1; k <= std::min(held + 2, capacity); ++k) frame[frame.size() - k] = kUnused;
}

// Silent frames whose main-data areas end with `borrowed`, then nothing else behind them:
// chained at `index` when at most `chain` frames hold the bytes, else one frame of the lowest
// bitrate that holds them.
std::vector<std::vector<uint8_t>> CarrierFrames(std::span<const uint8_t> borrowed, uint8_t index, int32_t chain,
                                                FrameHeader audio) {
  std::vector<std::vector<uint8_t>> carriers;
  if (borrowed.empty()) return carriers;
  const auto capacityAt = [&](uint8_t bitrateIndex) {
    return MainDataCapacity(SilentFrameLength(bitrateIndex, TimingOf(audio)), audio.WithBitrateIndex(bitrateIndex));
  };
  const size_t capacity = index >= 1 && index <= 14 ? capacityAt(index) : 0;
  if (capacity == 0 || (borrowed.size() + capacity - 1) / capacity > static_cast<size_t>(chain)) {
    index = 1;
    while (index < 14 && capacityAt(index) < borrowed.size()) ++index;
    carriers.push_back(SilentFrame(index, audio));
    std::vector<uint8_t>& frame = carriers.back();
    const size_t take = std::min(borrowed.size(), capacityAt(index));
    std::copy(borrowed.end() - static_cast<long>(take), borrowed.end(), frame.end() - static_cast<long>(take));
    MarkUnusedBytes(frame, take, capacityAt(index));
    return carriers;
  }
  const size_t count = (borrowed.size() + capacity - 1) / capacity;
  carriers.assign(count, SilentFrame(index, audio));
  size_t left = borrowed.size();
  for (size_t k = count; k > 0 && left > 0; --k) {
    const size_t take = std::min(left, capacity);
    std::vector<uint8_t>& frame = carriers[k - 1];
    std::copy(borrowed.begin() + static_cast<long>(left - take), borrowed.begin() + static_cast<long>(left),
              frame.end() - static_cast<long>(take));
    MarkUnusedBytes(frame, take, capacity);
    left -= take;
    // A decoder keeps only the bytes from a frame's main_data_begin on: pointing back over the
    // bytes the carriers in front hold keeps them in the reservoir (this frame itself reads none).
    SetMainDataBegin(frame, static_cast<uint16_t>(left));
  }
  return carriers;
}

// `total` frames at least (plain silent frames in front), the carriers last.
std::vector<FrameRun> PrefixFrames(int32_t total, std::span<const uint8_t> borrowed, uint8_t index, int32_t chain,
                                   FrameHeader audio) {
  std::vector<std::vector<uint8_t>> carriers = CarrierFrames(borrowed, index, chain, audio);
  std::vector<FrameRun> runs;
  const auto plain = total - static_cast<int32_t>(carriers.size());
  if (plain > 0) runs.push_back({SilentFrame(index >= 1 ? index : 1, audio), plain});
  for (std::vector<uint8_t>& carrier : carriers) runs.push_back({std::move(carrier), 1});
  return runs;
}

// The bitrate index all frames behind the tag share, 0 when they use several.
uint8_t SharedBehindTag(const ExactOutput& out, const std::vector<frametype>& records) {
  uint8_t index = SharedBitrate(records, out.copyFirst, out.copyLast);
  for (const auto* runs : {&out.prefix, &out.suffix}) {
    for (const FrameRun& run : *runs) {
      if (FrameHeader::Read(run.frame.data()).BitrateIndex() != index) index = 0;
    }
  }
  return index;
}

bool ReadFrameBytes(const ByteSource& source, int64_t position, int64_t length, std::vector<uint8_t>& bytes) {
  bytes.resize(static_cast<size_t>(std::clamp<int64_t>(length, 0, kLongestFrameBytes)));
  return source.ReadAt(position, bytes).Ok();
}

}  // namespace

ExactRange ExactRangeOf(const FrameTable& frames, const TrimPlan& plan, MpegVersion version) {
  ExactRange range;
  const KeptFrames kept = KeptFrameRange(frames, plan);
  range.firstAudio = frames.Count > 0 && (frames.Frames[0].spec & SeekHeader::KindMask) != SeekHeader::None ? 1 : 0;
  range.first = std::max(kept.first, range.firstAudio);
  range.last = std::max(kept.last, range.first);
  // An incomplete last frame plays as part of a frame in one decoder and as nothing in another:
  // no play length could be right for both, so it is left out.
  if (range.last == frames.Count && range.last > range.first) {
    const frametype& last = frames.Frames[static_cast<size_t>(range.last - 1)];
    if (last.framelen < last.estimatedlen) --range.last;
  }
  range.addBegin = std::max(plan.AddFrames[0], 0);
  range.addEnd = std::max(plan.AddFrames[1], 0);
  const bool cutBegin = range.first > range.firstAudio;
  // The first kept granule overlaps the one in front, which must itself decode whole: it overlaps
  // the granule in front of it, and its samples fill the synthesis history. A frame of the lower
  // rates holds one granule, so two frames go in front there.
  const bool lowRate = Layer3FormatOf(version).mainDataBeginBits == 8;
  range.copyFirst =
      cutBegin && range.addBegin == 0 ? std::max(range.firstAudio, range.first - (lowRate ? 2 : 1)) : range.first;
  range.windowFirst = std::max(range.firstAudio, range.copyFirst - (lowRate ? kLowRateWindow : kWindowBefore));
  range.windowEnd =
      std::clamp(range.copyFirst + (lowRate ? kLowRateWindow : kWindowAfter), range.windowFirst, range.last);
  // Samples are hidden only at the outer edges of the output, and only in the records the plan
  // meant: not behind added silence, nor in a record in front of an incomplete last one left out.
  const int32_t samplesPerFrame = Layer3FormatOf(version).samplesPerFrame;
  if (range.addBegin == 0) range.hideBegin = std::clamp(plan.CutSamples[0], 0, samplesPerFrame - 1);
  if (range.addEnd == 0 && range.last == kept.last)
    range.hideEnd = std::clamp(plan.CutSamples[1], 0, samplesPerFrame - 1);
  if (range.last <= range.first) range.hideBegin = range.hideEnd = 0;
  return range;
}

std::string ExactFallbackReason(const AnalysisState& analysis, const ExactRange& range) {
  if (analysis.Summary.FrequencyIndex > 2) return "the file mixes sample rates";
  if (analysis.Summary.BitrateCounts[0] > 0) return "the file has free-format frames";
  if (range.last <= range.first) return "no audio frame is kept";
  // Bytes between two kept frames that belong to neither (junk), or a frame cut short, would stand
  // inside the audio the tag counts: decoders skip or resync differently there.
  const std::vector<frametype>& records = analysis.Frames.Frames;
  for (int64_t k = range.copyFirst; k < range.last; ++k) {
    // Fields of the packed record are read by value.
    const int32_t real = records[static_cast<size_t>(k)].framelen;
    const int32_t announced = records[static_cast<size_t>(k)].estimatedlen;
    if (real != announced) {
      const int64_t position = records[static_cast<size_t>(k)].framepos;
      return "the kept audio is damaged at byte " + FormatThousands(position + std::min(real, announced));
    }
  }
  return {};
}

std::optional<ExactSourceBytes> ReadExactSource(const ByteSource& file, const AnalysisState& analysis,
                                                const ExactRange& range, const std::optional<LameTag>& tag) {
  if (range.last <= range.first) return std::nullopt;
  const std::vector<frametype>& records = analysis.Frames.Frames;
  ExactSourceBytes source;
  for (int64_t k = range.windowFirst; k < range.windowEnd; ++k) {
    // Fields of the packed record are read by value.
    const frametype& record = records[static_cast<size_t>(k)];
    const int32_t real = record.framelen;
    const int32_t announced = record.estimatedlen;
    source.window.emplace_back();
    if (!ReadFrameBytes(file, record.framepos, std::min(real, announced), source.window.back())) return std::nullopt;
  }
  std::array<uint8_t, 4> lastHeader{};
  if (!file.ReadAt(records[static_cast<size_t>(range.last - 1)].framepos, lastHeader).Ok()) return std::nullopt;
  source.lastHeader = FrameHeader::Read(lastHeader.data());
  source.tag = tag;
  if (source.tag && !source.tag->GaplessForFfmpeg()) source.tag.reset();
  return source;
}

ExactOutput PlanExactOutput(const AnalysisState& analysis, const ExactRange& range, const ExactSourceBytes& source) {
  const std::vector<frametype>& records = analysis.Frames.Frames;
  const FrameTiming timing = analysis.Summary.Timing();
  const int64_t samplesPerFrame = timing.SamplesPerFrame();
  std::vector<MainDataFrame> mainData;
  for (const std::vector<uint8_t>& bytes : source.window) {
    const MainDataLayout layout = ReadMainDataLayout(bytes);
    mainData.push_back(layout.ok ? MainDataFrame{layout.mainDataBegin, std::span(bytes).subspan(layout.areaOffset)}
                                 : MainDataFrame{});
  }
  const auto anchor = static_cast<size_t>(range.copyFirst - range.windowFirst);
  // The frames made in front take the sample rate of the file and the last header byte of the
  // first copied frame; those at the end that of the last kept frame.
  const FrameHeader made = FrameHeader().WithVersion(timing.version).WithSampleRateIndex(timing.rateIndex);
  const FrameHeader madeAtEnd = made.WithLastByteOf(source.lastHeader);
  const FrameHeader audio = anchor < source.window.size() && source.window[anchor].size() > 3
                                ? made.WithLastByteOf(FrameHeader::Read(source.window[anchor].data()))
                                : madeAtEnd;
  const BorrowedBytes borrowed = BorrowedBefore(mainData, anchor);
  const uint8_t shared = SharedBitrate(records, range.first, range.last);
  const uint8_t silenceIndex = shared != 0 ? shared : 1;

  ExactOutput out;
  out.copyFirst = range.copyFirst;
  out.missingBytes = borrowed.missing;
  // Where the kept audio starts and ends, in samples of the source's audio frames: at the first
  // and behind the last kept frame, but never outside what the source's own tag lets decoders play
  // (a cut inside its delay or padding keeps that hidden).
  const int64_t b = range.first - range.firstAudio;
  const int64_t e = range.last - range.firstAudio;
  const int64_t n = analysis.Frames.Count - range.firstAudio;
  const int64_t sourceStart = source.tag ? source.tag->delay + kDecoderDelaySamples : 0;
  const int64_t sourceEnd =
      n * samplesPerFrame - (source.tag ? std::max(source.tag->padding - kDecoderDelaySamples, 0) : 0);
  // A cut inside a frame (the level method) hides the samples of the outermost kept frames in
  // front of it and behind it as well.
  int64_t startSample = std::max(b * samplesPerFrame + range.hideBegin, sourceStart);
  int64_t endSample = std::max(std::min(e * samplesPerFrame - range.hideEnd, sourceEnd), startSample);
  // Frames that lie wholly in the source's padding play nothing there and are not copied (silence
  // added behind them would start after their samples).
  const int64_t copiedEnd = std::min(e, std::max((endSample + samplesPerFrame - 1) / samplesPerFrame, b + 1));
  out.copyLast = range.firstAudio + copiedEnd;
  // mpg123 rounds a mono frame's samples by the parity of its place among the decoded frames: the
  // first kept frame keeps the parity it had in the source (the tag frames are not decoded).
  const auto parityOf = [&](int64_t before) { return ((before - b) % 2 + 2) % 2 == 0; };
  // The frames made in front and the delay that hides them, and the source's delay where the
  // beginning is not cut (or cut inside it); the added silence stays in view. The source's sample
  // x stands (prefix - c) frames further on in the output, c the first copied audio frame.
  const int64_t c = range.copyFirst - range.firstAudio;
  const auto delayFor = [&](const std::vector<FrameRun>& prefix) {
    return (FrameCount(prefix) - c - range.addBegin) * samplesPerFrame + startSample - kDecoderDelaySamples;
  };
  const auto aligned = [&](int32_t plain, std::span<const uint8_t> bytes, uint8_t index, int32_t chain) {
    std::vector<FrameRun> prefix = PrefixFrames(plain, bytes, index, chain, audio);
    if (!parityOf(FrameCount(prefix) + b - c)) {
      prefix = PrefixFrames(static_cast<int32_t>(FrameCount(prefix)) + 1, bytes, index, chain, audio);
    }
    return prefix;
  };
  if (range.addBegin > 0) {
    // The added silence plus one frame hidden by the delay; the last of them carry what b borrows.
    // Frame b-1 is not written: b's first granule misses its overlap, at the join with silence.
    out.prefix = aligned(range.addBegin + 1, borrowed.bytes, silenceIndex, range.addBegin + 1);
  } else if (range.first > range.firstAudio) {
    // Chained carriers, or one that holds all when they and an aligning frame do not fit the delay.
    // At the lower rates mpg123 decodes the frame behind a chain of carriers wrong: one holds all.
    out.prefix = aligned(0, borrowed.bytes, shared, samplesPerFrame == 576 ? 1 : kMostChainedCarriers);
    if (delayFor(out.prefix) > kMostDelayOrPadding) out.prefix = aligned(0, borrowed.bytes, shared, 1);
  } else if (source.tag) {
    // ffmpeg finds audio only where two frames follow each other behind the tag: a lone frame
    // gets silent ones in front, hidden by a delay that much longer.
    const bool lone = out.copyLast - range.first + range.addEnd < 2;
    if (lone) {
      std::vector<FrameRun> prefix = aligned(1, {}, silenceIndex, 1);
      if (delayFor(prefix) <= kMostDelayOrPadding) out.prefix = std::move(prefix);
    }
  } else {
    // Decoders skip at least their own delay: a silent frame takes it, and the audio starts whole.
    // (It carries what a damaged first frame points back for, so that frame decodes at all.)
    out.prefix = aligned(1, borrowed.bytes, silenceIndex, 1);
  }
  if (delayFor(out.prefix) > kMostDelayOrPadding && startSample > std::max(b * samplesPerFrame, sourceStart)) {
    // Even one carrier and the hidden samples do not fit the field: the frame's edge instead.
    startSample = std::max(b * samplesPerFrame, sourceStart);
    out.beginAtFrameEdge = true;
  }
  out.delay = static_cast<int32_t>(std::clamp<int64_t>(delayFor(out.prefix), 0, kMostDelayOrPadding));
  if (range.addEnd > 0) out.suffix.push_back({SilentFrame(silenceIndex, madeAtEnd), range.addEnd});
  // Decoders play 529 samples past the padding: what lies behind the kept audio (the source's
  // padding where the end is cut inside it) is hidden, the silence added there is not.
  const bool untouchedEnd = range.addEnd == 0 && out.copyLast == analysis.Frames.Count && range.hideEnd == 0;
  const auto paddingFor = [&] { return copiedEnd * samplesPerFrame - endSample + kDecoderDelaySamples; };
  if (!untouchedEnd && paddingFor() > kMostDelayOrPadding && range.hideEnd > 0) {
    endSample = std::max(std::min(e * samplesPerFrame, sourceEnd), startSample);
    out.endAtFrameEdge = true;
  }
  out.padding = untouchedEnd ? (source.tag ? source.tag->padding : 0)
                             : static_cast<int32_t>(std::min<int64_t>(paddingFor(), kMostDelayOrPadding));
  out.audioFrames = FrameCount(out.prefix) + (out.copyLast - out.copyFirst) + FrameCount(out.suffix);
  // ffmpeg rates a file as MP3 above other formats only when seven frames follow each other from
  // its start; in a shorter one a start code of another format anywhere in the audio ties with it
  // (and wins). A short output ends with silent frames that the padding hides.
  const int32_t shownPadding = std::max(out.padding, kDecoderDelaySamples);
  int32_t hiddenAtEnd = 0;
  while (out.audioFrames + hiddenAtEnd < kFramesFfmpegTrusts &&
         shownPadding + (hiddenAtEnd + 1) * samplesPerFrame <= kMostDelayOrPadding) {
    ++hiddenAtEnd;
  }
  if (hiddenAtEnd > 0) {
    out.suffix.push_back({SilentFrame(silenceIndex, madeAtEnd), hiddenAtEnd});
    out.padding = shownPadding + hiddenAtEnd * samplesPerFrame;
    out.audioFrames += hiddenAtEnd;
  }

  const uint8_t behindTag = SharedBehindTag(out, records);
  InfoTagFields fields;
  const bool behindTagHolds = behindTag != 0 && HoldsInfoTag(audio.WithBitrateIndex(behindTag));
  // The tag frame has a CRC when the first copied frame has one, as lame writes it.
  const bool copiedCrc = anchor < source.window.size() && source.window[anchor].size() > 3 &&
                         FrameHeader::Read(source.window[anchor].data()).HasCrc();
  fields.header = audio.WithBitrateIndex(behindTagHolds ? behindTag : SmallestInfoTagBitrate(audio)).WithCrc(copiedCrc);
  fields.constantBitrate = behindTag != 0;
  fields.frameCount = static_cast<uint32_t>(std::min<int64_t>(out.audioFrames, 0xFFFFFFFF));
  fields.delay = out.delay;
  fields.padding = out.padding;
  fields.source = source.tag ? &*source.tag : nullptr;
  out.tagFrame = BuildInfoTagFrame(fields);

  // A padding below the decoders' own delay ends nothing early: they stop at the last sample.
  const int64_t decoded = out.audioFrames * samplesPerFrame - std::max(out.padding - kDecoderDelaySamples, 0);
  out.playSamples = std::max<int64_t>(decoded - out.delay - kDecoderDelaySamples, 0);
  out.sampleRate = timing.SampleRateHz();
  return out;
}

ExactPreparation PrepareExactOutput(const ByteSource& file, const AnalysisState& analysis, const TrimPlan& plan,
                                    const std::optional<LameTag>& tag) {
  ExactPreparation preparation;
  preparation.report.requested = true;
  const ExactRange range = ExactRangeOf(analysis.Frames, plan, analysis.Summary.Version);
  preparation.report.fallback = ExactFallbackReason(analysis, range);
  if (!preparation.report.fallback.empty()) return preparation;
  const std::optional<ExactSourceBytes> source = ReadExactSource(file, analysis, range, tag);
  if (!source) {
    preparation.report.fallback = "the source could not be read";
    return preparation;
  }
  preparation.output = PlanExactOutput(analysis, range, *source);
  preparation.report = ReportOf(*preparation.output);
  return preparation;
}

}  // namespace tarnwick
