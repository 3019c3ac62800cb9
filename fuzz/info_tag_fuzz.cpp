// SPDX-License-Identifier: GPL-3.0-or-later
// The readers exact output applies to a source: the LAME tag of a seek-header frame and the
// main-data layout of audio frames, with the bytes borrowed in front of each of them. They must
// stay inside the bytes given and keep their results in range.
#include <vector>

#include "format/frame_header.h"
#include "format/lame_tag.h"
#include "format/main_data.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  using namespace tarnwick;
  if (const std::optional<LameTag> tag = ParseLameTag(data)) {
    FuzzCheck(tag->delay >= 0 && tag->delay <= kMostDelayOrPadding);
    FuzzCheck(tag->padding >= 0 && tag->padding <= kMostDelayOrPadding);
    FuzzCheck(tag->Encoder().size() <= 9);
  }
  // Every sync starts a frame that runs to the next one.
  std::vector<size_t> starts;
  for (size_t i = 0; i + 1 < data.size(); ++i) {
    if (FrameHeader::SyncAt(&data[i])) starts.push_back(i);
  }
  std::vector<MainDataFrame> frames;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : data.size();
    const std::span<const uint8_t> frame = data.subspan(starts[k], end - starts[k]);
    const MainDataLayout layout = ReadMainDataLayout(frame);
    if (!layout.ok) continue;
    FuzzCheck(layout.mainDataBegin < 512 && layout.areaOffset <= frame.size());
    frames.push_back({layout.mainDataBegin, frame.subspan(layout.areaOffset)});
  }
  for (size_t first = 0; first < frames.size(); ++first) {
    const BorrowedBytes borrowed = BorrowedBefore(frames, first);
    FuzzCheck(borrowed.bytes.size() < 512);
    FuzzCheck(borrowed.missing >= 0 && static_cast<size_t>(borrowed.missing) <= borrowed.bytes.size());
  }
  return 0;
}
