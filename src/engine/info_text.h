// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the information line about an analysed file, e.g.
// "44.1 KHz, JOINT STEREO, 128 kbps, 1 min 5.042 sec".
#pragma once

#include <cstdint>
#include <string>

#include "engine/file_summary.h"

namespace tarnwick {

// "128 kbps" for indexes 1..14 (by the version's table), "var.kbps" for 0 (variable) and 255,
// "? kbps" otherwise.
std::string BitrateText(uint8_t bitrateIndex, MpegVersion version = MpegVersion::Mpeg1);
// "44.1 KHz, ", "48 KHz, ", "22.05 KHz, ", "11.025 KHz, " ..., or "var.freq, " for a mixed file;
// the separator is part of it.
std::string FrequencyText(const FileSummary& summary);
// "STEREO, ", "JOINT STEREO, ", "DUAL CHANNEL, ", "MONO, ", or "MIXED STEREO, ".
std::string ChannelModeText(uint8_t channelMode);
// "3 min 25.123 sec", "12.5 sec": minutes only when there are any, seconds with up to 3 decimals.
std::string PlayTimeText(const FileSummary& summary);
// The whole line: frequency, channel mode, bitrate, ", ", play time.
std::string InfoLine(const FileSummary& summary);

}  // namespace tarnwick
