// SPDX-License-Identifier: GPL-3.0-or-later
// The per-frame tests behind silence detection. Each looks at record r of the table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "format/frame_record.h"

namespace tarnwick {

inline constexpr uint8_t kExtremeGainLow = 3;     // at or below: digital silence
inline constexpr uint8_t kExtremeGainHigh = 208;  // at or above: silence too
inline constexpr int kGainsEqualSpread = 5;
inline constexpr int32_t kRepeatedBytesMaxRead = 2048;
inline constexpr int32_t kRepeatedBytesMinFrame = 20;
inline constexpr int32_t kRepeatedBytesSkip = 16;
inline constexpr double kRepeatedBytesShare = 0.725;

// The mean gain is 3 or less, or 208 or more.
bool IsExtremeGain(const FrameTable& table, int32_t r);

// The largest gain minus the smallest is below 5. A mono frame has two real gains and is judged
// by those two alone (its other two slots are 0 and say nothing about the sound).
bool GainsEqual(const FrameTable& table, int32_t r);

// True for the last record and beyond; otherwise whether the bit reservoir shows no audio data
// carried into or out of this frame.
bool ReservoirTest(const FrameTable& table, int32_t r);

// The source's bytes for the repeated-bytes test, read a window at a time: the test looks at frame
// after frame from one end of the table, and one read per window instead of one per frame keeps a
// long silent stretch cheap. A window follows the direction the frames are asked in.
class ReadWindow {
 public:
  // `source` must outlive the window.
  explicit ReadWindow(const ByteSource& source) : source_(source) {}
  int64_t Size() const { return source_.Size(); }
  // The `count` bytes at `offset`, valid until the next call; empty when they cannot be read.
  std::span<const uint8_t> Bytes(int64_t offset, size_t count);

 private:
  const ByteSource& source_;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  size_t windowBytes_ = 0;  // bytes of the file held, from windowStart_ on
};

// Whether one byte value makes up more than 72.5 % of the frame's bytes (from byte 32 on, at most
// 2,048 bytes read); frames shorter than 20 bytes count as repeated. Reads the analysed source
// through `source`; false when it cannot be read.
bool HasRepeatedBytes(ReadWindow& source, const FrameTable& table, int32_t r);

}  // namespace tarnwick
