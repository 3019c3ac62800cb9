// SPDX-License-Identifier: GPL-3.0-or-later
// DecodeFrameHeader at every sync in the input and at its last bytes, with and without an empty
// table: it must stay inside the buffer and keep its fields in range.
#include "format/header_decoder.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  using namespace tarnwick;
  for (size_t i = 0; i < data.size(); ++i) {
    const bool sync = i + 1 < data.size() && FrameHeader::SyncAt(&data[i]);
    if (!sync && i + 8 < data.size()) continue;
    for (const bool tableEmpty : {true, false}) {
      frametype frame;
      int64_t first = -1;
      const FrameHeader header = DecodeFrameHeader(data, i, 1000, tableEmpty, first, frame);
      FuzzCheck(frame.framepos == 1000 + static_cast<int64_t>(i));
      FuzzCheck(frame.kbps == header.BitrateIndex() && frame.freqb == header.SampleRateIndex());
      FuzzCheck((frame.spec & ~SeekHeader::KindMask) == header.ModeExtensionInPlace());
      FuzzCheck(frame.freqb < 4 && frame.stereo < 4 && frame.kbps < 16 && frame.main_data_end < 512);
      FuzzCheck((frame.spec & SeekHeader::KindMask) <= (tableEmpty ? 4 : 0));
      FuzzCheck(first == (tableEmpty ? frame.framepos : -1));
      FuzzCheck(frame.estimatedlen >= 0 && frame.estimatedlen <= 1441);
      FuzzCheck(frame.stereo != 3 || (frame.amplify1[2] == 0 && frame.amplify1[3] == 0));
    }
  }
  return 0;
}
