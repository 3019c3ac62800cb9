// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/version_probe.h"

#include <algorithm>

#include "format/layer3_format.h"

namespace tarnwick {
namespace {

constexpr int kRunFrames = 3;

// A header that can open a frame of a run: Layer III of a known version, with a length.
bool Opens(FrameHeader header) { return header.IsLayer3() && header.HasValidIndexes() && header.BitrateIndex() != 0; }

bool RunAt(std::span<const uint8_t> bytes, size_t at, bool endTheAudio) {
  const FrameHeader first = FrameHeader::Read(bytes.data() + at);
  if (!Opens(first)) return false;
  size_t position = at;
  FrameHeader header = first;
  for (int k = 1; k < kRunFrames; ++k) {
    position += static_cast<size_t>(FrameLength(header));
    if (endTheAudio && position == bytes.size()) return true;
    if (position + 4 > bytes.size()) return false;
    header = FrameHeader::Read(bytes.data() + position);
    if (!Opens(header) || header.Version() != first.Version() || header.SampleRateIndex() != first.SampleRateIndex()) {
      return false;
    }
  }
  return true;
}

}  // namespace

MpegVersion ProbeLayer3Version(std::span<const uint8_t> bytes, bool endTheAudio) {
  // The first run of three frames of one version and rate decides.
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    if (FrameHeader::SyncAt(bytes.data() + at) && RunAt(bytes, at, false)) {
      return FrameHeader::Read(bytes.data() + at).Version();
    }
  }
  // Without one, one or two frames that fill the audio to its end (a file cut down that far)
  // decide, but only from the first header that can open a frame: a header inside other frames'
  // data may by chance announce a length that reaches the end.
  if (!endTheAudio) return MpegVersion::Mpeg1;
  for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
    if (!FrameHeader::SyncAt(bytes.data() + at) || !Opens(FrameHeader::Read(bytes.data() + at))) continue;
    return RunAt(bytes, at, true) ? FrameHeader::Read(bytes.data() + at).Version() : MpegVersion::Mpeg1;
  }
  return MpegVersion::Mpeg1;
}

MpegVersion ProbeLayer3Version(const ByteSource& source, int64_t start, int64_t audioEnd, std::span<uint8_t> scratch) {
  audioEnd = std::min(audioEnd, source.Size());
  if (start < 0 || start >= audioEnd) return MpegVersion::Mpeg1;
  const std::span<uint8_t> bytes = scratch.first(static_cast<size_t>(
      std::min({audioEnd - start, static_cast<int64_t>(kVersionProbeBytes), static_cast<int64_t>(scratch.size())})));
  if (!source.ReadAt(start, bytes).Ok()) return MpegVersion::Mpeg1;
  return ProbeLayer3Version(bytes, start + static_cast<int64_t>(bytes.size()) == audioEnd);
}

}  // namespace tarnwick
