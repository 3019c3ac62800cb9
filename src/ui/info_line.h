// SPDX-License-Identifier: GPL-3.0-or-later
// The information line over the loaded file: frequency, channel mode, bitrate and play time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/file_summary.h"

namespace tarnwick::ui {

std::string BitrateText(uint8_t bitrateIndex);     // "128 kbps", "var.kbps", "? kbps"
std::string FrequencyText(uint8_t frequencyIndex);  // "44.1 KHz, " ... with its comma and blank
std::string ChannelModeText(uint8_t channelMode);   // "JOINT STEREO, " ...
std::string PlayTimeText(const FileSummary& summary);  // "3 min 25.123 sec"
// The four joined: "44.1 KHz, JOINT STEREO, 128 kbps, 1 min 5.042 sec".
std::string InformationLine(const FileSummary& summary);

}  // namespace tarnwick::ui
