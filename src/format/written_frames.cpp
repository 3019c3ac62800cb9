// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/written_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "format/layer3_format.h"

namespace tarnwick {
namespace {

constexpr size_t kMaxWrittenFrame = 16384;
constexpr size_t kVbrHeaderMinimum = 152;
constexpr uint8_t kMpeg1VbrHeaderBitrateIndex = 3;  // 48 kbps

void PutBigEndian32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// A frame the writer makes: Layer III without CRC, padding or private bit.
FrameHeader MadeHeader(uint8_t bitrateIndex, FrameTiming timing) {
  return FrameHeader().WithVersion(timing.version).WithBitrateIndex(bitrateIndex).WithSampleRateIndex(timing.rateIndex);
}

}  // namespace

size_t SilentFrameLength(uint8_t bitrateIndex, FrameTiming timing) {
  // Free format and the invalid index have no length: the smallest frame that holds a header and
  // side information stands in, as it always has.
  const auto bytes = static_cast<size_t>(FrameLength(MadeHeader(bitrateIndex, timing)));
  return std::clamp(bytes, bytes > 0 ? size_t{4} + timing.Format().sideInformationBytes : size_t{32}, kMaxWrittenFrame);
}

void FillSilentFrame(std::span<uint8_t> out, FrameHeader header) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  const FrameHeader made = MadeHeader(header.BitrateIndex(), TimingOf(header))
                               .WithChannelMode(header.ChannelMode())
                               .WithModeExtensionInPlace(header.ModeExtensionInPlace())
                               .WithMarksOf(header);
  made.Write(out.data());
}

uint8_t VbrHeaderBitrateIndex(FrameTiming timing) {
  if (timing.version == MpegVersion::Mpeg1 || timing.version == MpegVersion::Reserved) {
    return kMpeg1VbrHeaderBitrateIndex;
  }
  uint8_t index = 1;
  while (index < 14 && static_cast<size_t>(FrameLength(MadeHeader(index, timing))) < kVbrHeaderMinimum) ++index;
  return index;
}

size_t VbrHeaderLength(FrameTiming timing) {
  const auto bytes = static_cast<size_t>(FrameLength(MadeHeader(VbrHeaderBitrateIndex(timing), timing)));
  return std::clamp(bytes, kVbrHeaderMinimum, kMaxWrittenFrame);
}

void FillVbrHeaderFrame(std::span<uint8_t> out, FrameHeader audio, uint32_t frameCount) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  const FrameHeader header = MadeHeader(VbrHeaderBitrateIndex(TimingOf(audio)), TimingOf(audio))
                                 .WithChannelMode(audio.ChannelMode())
                                 .WithModeExtensionInPlace(audio.ModeExtensionInPlace())
                                 .WithMarksOf(audio);
  header.Write(out.data());
  const size_t tag = VbrTagOffset(header);
  std::memcpy(&out[tag], "Xing", 4);
  PutBigEndian32(&out[tag + 4], 7);  // frame count, byte count and table of contents present
  PutBigEndian32(&out[tag + 8], frameCount);
}

size_t VbrTagOffset(FrameHeader header) { return 4 + SideInformationBytes(header); }

std::array<uint8_t, kVbrPatchSize> VbrHeaderPatch(int64_t headerOffset, int64_t outputSize, const TocFrames& toc) {
  std::array<uint8_t, kVbrPatchSize> patch{};
  const int64_t byteCount = outputSize - headerOffset;
  // The field is 32 bits wide; an output past 4 GiB keeps the largest count it can hold.
  PutBigEndian32(patch.data(), static_cast<uint32_t>(std::min<int64_t>(byteCount, 0xFFFFFFFF)));
  patch[4] = 0;
  for (int i = 1; i < TocFrames::kEntries; ++i) {
    const int64_t position = std::max<int64_t>(toc.OffsetFor(i) - headerOffset, 0);
    const double entry = static_cast<double>(position) / static_cast<double>(byteCount) * 256.0;
    patch[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(std::trunc(entry), 255.0));
  }
  return patch;
}

}  // namespace tarnwick
