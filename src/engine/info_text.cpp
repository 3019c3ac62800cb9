// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/info_text.h"

#include <array>
#include <cmath>

#include "common/number_text.h"
#include "format/layer3_format.h"

namespace tarnwick {

// Index 255 takes the same text as 0, and the check above keeps the table lookup to indexes 1..14.
std::string BitrateText(uint8_t bitrateIndex, MpegVersion version) {
  if (bitrateIndex == 0 || bitrateIndex == 255) return "var.kbps";
  if (bitrateIndex >= 15) return "? kbps";
  return std::to_string(Layer3FormatOf(version).bitrateKbps[bitrateIndex]) + " kbps";
}

std::string FrequencyText(const FileSummary& summary) {
  if (summary.FrequencyIndex > 2) return "var.freq, ";
  // Kilohertz with as many decimals as they need: "44.1", "48", "22.05", "11.025", "8".
  const int32_t hz = FrameTiming{summary.Version, summary.FrequencyIndex}.SampleRateHz();
  // Worked example: 22050 Hz gives "22" here; the rest 50 becomes "1050", then "050" after
  // dropping the leading 1, and then "05" once trailing zeros go, giving "22.05". Adding 1000
  // keeps the leading zeros of a rest below 100.
  std::string text = std::to_string(hz / 1000);
  if (int32_t rest = hz % 1000; rest != 0) {
    std::string decimals = std::to_string(1000 + rest).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text + " KHz, ";
}

std::string ChannelModeText(uint8_t channelMode) {
  switch (channelMode) {
    case 0: return "STEREO, ";
    case 1: return "JOINT STEREO, ";
    case 2: return "DUAL CHANNEL, ";
    case 3: return "MONO, ";
    // Any value outside 0..3 lands here.
    default: return "MIXED STEREO, ";
  }
}

std::string PlayTimeText(const FileSummary& summary) {
  const double total = PlayTimeSeconds(summary);
  // trunc rounds toward zero, so the minutes are the whole minutes in the total and the seconds
  // keep the rest.
  const auto minutes = static_cast<int64_t>(std::trunc(total / 60.0));
  // The seconds are rounded after the split, so 59.9996 shows as "60 sec" behind the minutes.
  const double seconds = total - static_cast<double>(minutes) * 60.0;
  std::string text = minutes != 0 ? std::to_string(minutes) + " min " : "";
  return text + FormatFixed(seconds, 3, true) + " sec";
}

// Frequency and channel mode texts carry their own ", " separator; only the bitrate needs one
// added before the play time.
std::string InfoLine(const FileSummary& summary) {
  return FrequencyText(summary) + ChannelModeText(summary.ChannelMode) +
         BitrateText(summary.BitrateIndex, summary.Version) + ", " + PlayTimeText(summary);
}

}  // namespace tarnwick
