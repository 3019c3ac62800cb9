// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of the gain picture as 0xRRGGBB, so that a test can find a mark by its colour. A
// picture file uses the light set; the window takes its background, text and axis from its palette
// and the light or the dark set for the marks, whichever stands out on that background.
#pragma once

#include <cstdint>

namespace tarnwick::picture {

struct PictureColours {
  uint32_t background = 0xFFFFFF;
  uint32_t plot = 0xF1F3F5;
  uint32_t text = 0x343A40;
  uint32_t axis = 0x868E96;
  uint32_t gainRange = 0x364FC7;    // between the quietest and loudest frame of a pixel
  uint32_t gainBelow = 0x91A7FF;    // under the quietest frame
  uint32_t extremeGain = 0xADB5BD;  // frames silent by their gain alone
  uint32_t unequalGains = 0xE03131;
  uint32_t stay = 0x51CF66;      // leave-silence frames left in place, laid over them
  uint32_t added = 0x2F9E44;     // artificial silent frames
  uint32_t mark = 0xE8590C;      // the methods' cut points
  uint32_t handle = 0x1C7ED6;    // the trim point
  uint32_t waveform = 0x087F5B;  // the level method's decoded waveform
  uint32_t level = 0x9C36B5;     // its threshold and the "L" at the sound's edge
};

inline constexpr PictureColours kLightColours{};
inline constexpr PictureColours kDarkColours{0x1E1E1E, 0x2A2C2E, 0xE9ECEF, 0x868E96, 0x91A7FF, 0x3B5BDB, 0x5C636A,
                                             0xFF6B6B, 0x69DB7C, 0x40C057, 0xFF922B, 0x4DABF7, 0x38D9A9, 0xDA77F2};

namespace colour {
// The light set by name, as the picture files have them.
inline constexpr uint32_t kBackground = kLightColours.background;
inline constexpr uint32_t kPlot = kLightColours.plot;
inline constexpr uint32_t kText = kLightColours.text;
inline constexpr uint32_t kMark = kLightColours.mark;
inline constexpr uint32_t kHandle = kLightColours.handle;
inline constexpr uint32_t kAdded = kLightColours.added;
inline constexpr uint32_t kWaveform = kLightColours.waveform;
inline constexpr uint32_t kLevel = kLightColours.level;
inline constexpr int kWaveformAlpha = 170;
// Opacity (0..255) of what is laid over the frames: the shade of the silence left, and the
// background over the frames that will be cut.
inline constexpr int kStayAlpha = 80;
inline constexpr int kCutVeilAlpha = 170;
}  // namespace colour

}  // namespace tarnwick::picture
