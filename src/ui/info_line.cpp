// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/info_line.h"

#include <array>
#include <cmath>

#include "common/frame_duration.h"
#include "common/number_text.h"
#include "engine/frame_record.h"

namespace tarnwick::ui {

std::string BitrateText(uint8_t bitrateIndex) {
  // Both 0 and 255 mean a varying bitrate. Indices 1 to 14 are looked up in BitrateKbps, and 15 to
  // 254 show as unknown.
  if (bitrateIndex == 0 || bitrateIndex == 255) return "var.kbps";
  if (bitrateIndex >= 15) return "? kbps";
  return std::to_string(BitrateKbps[bitrateIndex]) + " kbps";
}

std::string FrequencyText(uint8_t frequencyIndex) {
  // Only indices 0, 1 and 2 are named. Any other value reads as varying. The trailing comma and
  // blank let InformationLine join the parts directly.
  switch (frequencyIndex) {
    case 0: return "44.1 KHz, ";
    case 1: return "48 KHz, ";
    case 2: return "32 KHz, ";
    default: return "var.freq, ";
  }
}

std::string ChannelModeText(uint8_t channelMode) {
  // Modes 0 to 3 are named, and any other value shows as mixed stereo.
  switch (channelMode) {
    case 0: return "STEREO, ";
    case 1: return "JOINT STEREO, ";
    case 2: return "DUAL CHANNEL, ";
    case 3: return "MONO, ";
    default: return "MIXED STEREO, ";
  }
}

// Minutes are split off before the seconds are rounded, so 59.9996 s behind them shows as 60.
std::string PlayTimeText(const FileSummary& summary) {
  double total = 0.0;
  // The play time sums each frequency's frame count times that frequency's frame duration.
  for (size_t i = 0; i < summary.FrequencyCounts.size(); ++i) total += summary.FrequencyCounts[i] * FrameDuration[i];
  const auto minutes = static_cast<int64_t>(std::trunc(total / 60.0));
  const double seconds = total - static_cast<double>(minutes) * 60.0;
  std::string text;
  // With a total of 65.042 s, minutes is 1 and seconds 5.042, giving "1 min 5.042 sec". Under a
  // minute the "min" part is left out.
  if (minutes != 0) text = std::to_string(minutes) + " min ";
  return text + FormatFixed(seconds, 3, true) + " sec";
}

std::string InformationLine(const FileSummary& summary) {
  // Frequency and channel mode carry their own separators, so only the bitrate needs ", " added.
  return FrequencyText(summary.FrequencyIndex) + ChannelModeText(summary.ChannelMode) +
         BitrateText(summary.BitrateIndex) + ", " + PlayTimeText(summary);
}

}  // namespace tarnwick::ui
