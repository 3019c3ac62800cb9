// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/info_text.h"

#include <array>
#include <cmath>

#include "common/number_text.h"
#include "format/layer3_format.h"

namespace tarnwick {

std::string BitrateText(uint8_t bitrateIndex) {
  if (bitrateIndex == 0 || bitrateIndex == 255) return "var.kbps";
  if (bitrateIndex >= 15) return "? kbps";
  return std::to_string(kMpeg1Layer3.bitrateKbps[bitrateIndex]) + " kbps";
}

std::string FrequencyText(const FileSummary& summary) {
  switch (summary.FrequencyIndex) {
    case 0: return "44.1 KHz, ";
    case 1: return "48 KHz, ";
    case 2: return "32 KHz, ";
    default: return "var.freq, ";
  }
}

std::string ChannelModeText(uint8_t channelMode) {
  switch (channelMode) {
    case 0: return "STEREO, ";
    case 1: return "JOINT STEREO, ";
    case 2: return "DUAL CHANNEL, ";
    case 3: return "MONO, ";
    default: return "MIXED STEREO, ";
  }
}

std::string PlayTimeText(const FileSummary& summary) {
  const double total = PlayTimeSeconds(summary);
  const auto minutes = static_cast<int64_t>(std::trunc(total / 60.0));
  // The seconds are rounded after the split, so 59.9996 shows as "60 sec" behind the minutes.
  const double seconds = total - static_cast<double>(minutes) * 60.0;
  std::string text = minutes != 0 ? std::to_string(minutes) + " min " : "";
  return text + FormatFixed(seconds, 3, true) + " sec";
}

std::string InfoLine(const FileSummary& summary) {
  return FrequencyText(summary) + ChannelModeText(summary.ChannelMode) + BitrateText(summary.BitrateIndex) + ", " +
         PlayTimeText(summary);
}

}  // namespace tarnwick
