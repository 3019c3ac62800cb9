// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "format/frame_record.h"
#include "format/layer3_format.h"

namespace tarnwick {

// What the scan learned about the stored frames as a whole.
struct FileSummary {
  std::array<int32_t, 3> FrequencyCounts{};    // frames per sample-rate index 0..2
  std::array<int32_t, 4> ChannelModeCounts{};  // frames per channel mode 0..3
  std::array<int32_t, 15> BitrateCounts{};     // frames per bitrate index 0..14 (0: free format)
  uint8_t BitrateIndex = 0;                    // shared bitrate index, 0 when variable
  uint8_t FrequencyIndex = 0;                  // shared sample-rate index, 3 when mixed
  uint8_t MainFrequencyIndex = 0;              // most frequent sample-rate index (lowest on a tie)
  uint8_t ChannelMode = 0;                     // shared channel mode, 4 when mixed
  uint8_t MainChannelMode = 0;                 // most frequent channel mode (lowest on a tie)
  uint8_t SilenceBitrateIndex = 0;             // BitrateIndex - 1, or 0; silent frames use this + 1
  uint8_t FirstModeExtension = 0;              // mode-extension bits of the second audio frame (single-file mode)
  MpegVersion Version = MpegVersion::Mpeg1;    // every stored frame's: a file is one version

  // The frame duration every conversion of the file uses: its version at the most frequent rate.
  FrameTiming Timing() const { return {Version, MainFrequencyIndex}; }

  bool operator==(const FileSummary&) const = default;
};

// The summary in steps, for the scan that counts each record as it stores it: add (or take back)
// one record's counts, then derive the shared and most frequent indexes once all are counted.
inline void CountFrame(FileSummary& s, const frametype& f, int32_t delta = 1) {
  if (f.freqb < 3) s.FrequencyCounts[f.freqb] += delta;
  if (f.kbps < 15) s.BitrateCounts[f.kbps] += delta;
  s.ChannelModeCounts[f.stereo & 3] += delta;
}
void CompleteSummary(FileSummary& s, uint8_t firstModeExtension);

// Frames per sample rate times their duration: a file that changes rate is timed correctly.
double PlayTimeSeconds(const FileSummary& summary);

// The single-file warning about free-format frames, whose length the play time cannot know;
// empty when the file has none.
std::string FreeFormatWarning(const FileSummary& summary);

}  // namespace tarnwick
