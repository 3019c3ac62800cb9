// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of the gain picture as 0xRRGGBB, the same on screen and in files, so that a test can
// find a mark by its colour.
#pragma once

#include <cstdint>

namespace tarnwick::picture::colour {

inline constexpr uint32_t kBackground = 0xFFFFFF;
inline constexpr uint32_t kPlot = 0xF1F3F5;
inline constexpr uint32_t kText = 0x343A40;
inline constexpr uint32_t kAxis = 0x868E96;
inline constexpr uint32_t kGainRange = 0x364FC7;    // between the smallest and largest gain of a pixel
inline constexpr uint32_t kGainBelow = 0x91A7FF;    // under the smallest gain
inline constexpr uint32_t kExtremeGain = 0xADB5BD;  // frames silent by their gain alone
inline constexpr uint32_t kUnequalGains = 0xE03131;
inline constexpr uint32_t kStay = 0x51CF66;         // leave-silence frames left in place, laid over them
inline constexpr uint32_t kAdded = 0x2F9E44;        // artificial silent frames
inline constexpr uint32_t kMark = 0xE8590C;         // the methods' cut points
inline constexpr uint32_t kHandle = 0x1C7ED6;       // the trim point
inline constexpr uint32_t kWaveform = 0x087F5B;     // the level method's decoded waveform
inline constexpr uint32_t kLevel = 0x9C36B5;        // its threshold and the "L" at the sound's edge
inline constexpr int kWaveformAlpha = 170;
// Opacity (0..255) of what is laid over the frames: the shade of the silence left, and the
// background over the frames that will be cut.
inline constexpr int kStayAlpha = 80;
inline constexpr int kCutVeilAlpha = 170;

}  // namespace tarnwick::picture::colour
