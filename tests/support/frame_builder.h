// SPDX-License-Identifier: GPL-3.0-or-later
// Makes MPEG frames with exact header fields, global gains and main_data_begin, for tests that
// need frames whose every bit is known. Layer and version default to MPEG-1 Layer III.
//
// The side information carries part2_3_length = 0 and big_values = 0 in every granule, so a real
// decoder plays the frames as silence whatever the gains; the bytes behind the side information
// follow a pattern without 0xFF (no false sync) unless a fill byte is chosen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace tarnwick::testing {

struct FrameSpec {
  uint8_t bitrateIndex = 9;     // 128 kbps
  uint8_t sampleRateIndex = 0;  // 44.1 kHz
  bool padding = false;
  bool crc = false;           // true: the protection bit is cleared and 2 CRC bytes follow
  uint8_t channelMode = 1;    // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  uint8_t modeExtension = 0;  // 0..3, the two header bits
  uint8_t layerBits = 1;      // 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved
  uint8_t versionBits = 3;    // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
  // Granule 0 ch 0, granule 0 ch 1, granule 1 ch 0, granule 1 ch 1 (mono: the first two).
  std::array<uint8_t, 4> gains{100, 100, 100, 100};
  uint16_t mainDataBegin = 0;  // 9 bits
  // A seek-header tag ("Xing", "Info", "VBRI", "FBRI") written right behind the side information
  // plus `tagShift` bytes (may be negative, down to -3).
  std::string tag{};
  int tagShift = 0;
  std::optional<uint8_t> fill{};  // every byte behind the side information (and tag)
  int32_t length = -1;            // total bytes; -1: the length the header announces
};

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& bytes, size_t startByte) : bytes_(bytes), bit_(startByte * 8) {}
  void Put(uint32_t value, int bits) {
    for (int k = bits - 1; k >= 0; --k) {
      const size_t byte = bit_ / 8;
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit_ % 8));
      if ((value >> k) & 1u) {
        bytes_[byte] |= mask;
      } else {
        bytes_[byte] &= static_cast<uint8_t>(~mask);
      }
      ++bit_;
    }
  }

 private:
  std::vector<uint8_t>& bytes_;
  size_t bit_;
};

inline int32_t SampleRateHz(uint8_t index) {
  constexpr int32_t rates[4] = {44100, 48000, 32000, 44100};
  return rates[index & 3];
}

// The length the header announces (free format: 0, the caller must give `length`).
inline int32_t AnnouncedLength(const FrameSpec& s) {
  constexpr int32_t kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  if (s.bitrateIndex == 0 || s.bitrateIndex == 15) return 0;
  return 144000 * kbps[s.bitrateIndex] / SampleRateHz(s.sampleRateIndex) + (s.padding ? 1 : 0);
}

inline int SideInfoBytes(const FrameSpec& s) { return s.channelMode == 3 ? 17 : 32; }

inline std::vector<uint8_t> BuildFrame(const FrameSpec& s) {
  const int32_t announced = AnnouncedLength(s);
  int32_t length = s.length >= 0 ? s.length : announced;
  const int sideStart = 4 + (s.crc ? 2 : 0);
  const int minimum = sideStart + SideInfoBytes(s);
  if (length < minimum) length = minimum;
  std::vector<uint8_t> f(static_cast<size_t>(length), 0);

  // AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
  f[0] = 0xFF;
  f[1] = static_cast<uint8_t>(0xE0 | ((s.versionBits & 3) << 3) | ((s.layerBits & 3) << 1) | (s.crc ? 0 : 1));
  f[2] = static_cast<uint8_t>(((s.bitrateIndex & 15) << 4) | ((s.sampleRateIndex & 3) << 2) | (s.padding ? 2 : 0));
  f[3] = static_cast<uint8_t>(((s.channelMode & 3) << 6) | ((s.modeExtension & 3) << 4) | 0x04);  // original
  if (s.crc) {
    f[4] = 0x12;  // any CRC value; the scan does not check it
    f[5] = 0x34;
  }

  const bool mono = s.channelMode == 3;
  const int channels = mono ? 1 : 2;
  BitWriter w(f, static_cast<size_t>(sideStart));
  w.Put(s.mainDataBegin & 0x1FF, 9);
  w.Put(0, mono ? 5 : 3);  // private bits
  w.Put(0, mono ? 4 : 8);  // scfsi
  for (int gr = 0; gr < 2; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      const uint8_t gain = s.gains[static_cast<size_t>(mono ? gr : gr * 2 + ch)];
      w.Put(0, 12);    // part2_3_length
      w.Put(0, 9);     // big_values
      w.Put(gain, 8);  // global_gain
      w.Put(0, 4);     // scalefac_compress
      w.Put(0, 1);     // window_switching_flag
      w.Put(0, 15);    // table_select ×3
      w.Put(0, 4);     // region0_count
      w.Put(0, 3);     // region1_count
      w.Put(0, 3);     // preflag, scalefac_scale, count1table_select
    }
  }

  size_t body = static_cast<size_t>(minimum);
  for (size_t i = body; i < f.size(); ++i) {
    f[i] = s.fill ? *s.fill : static_cast<uint8_t>((i * 37 + 11) % 251);
  }
  if (!s.tag.empty()) {
    const size_t at = static_cast<size_t>(minimum + s.tagShift);
    for (size_t k = 0; k < s.tag.size() && at + k < f.size(); ++k) f[at + k] = static_cast<uint8_t>(s.tag[k]);
    // Flags field of the seek header: nothing announced.
    for (size_t k = 0; k < 4 && at + s.tag.size() + k < f.size(); ++k) f[at + s.tag.size() + k] = 0;
  }
  return f;
}

// `count` copies of one frame, back to back.
inline std::vector<uint8_t> RepeatFrame(const FrameSpec& s, int count) {
  const std::vector<uint8_t> one = BuildFrame(s);
  std::vector<uint8_t> out;
  out.reserve(one.size() * static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) out.insert(out.end(), one.begin(), one.end());
  return out;
}

// Appends byte blocks (frames, tags, junk) in order.
inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One frame per gain set: the frames of a gain sequence (every other field from `base`).
inline std::vector<uint8_t> FramesWithGains(FrameSpec base, const std::vector<std::array<uint8_t, 4>>& gains) {
  std::vector<uint8_t> out;
  for (const auto& g : gains) {
    base.gains = g;
    const auto f = BuildFrame(base);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

inline std::filesystem::path WriteFrames(const TempDir& dir, const std::string& name,
                                         const std::vector<uint8_t>& bytes) {
  const std::filesystem::path file = dir / name;
  WriteBytes(file, bytes);
  return file;
}

}  // namespace tarnwick::testing
