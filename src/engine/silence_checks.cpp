// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/silence_checks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick {
namespace {

const frametype& Record(const FrameTable& table, int32_t r) { return table.Frames[static_cast<size_t>(r)]; }

}  // namespace

bool IsExtremeGain(const FrameTable& table, int32_t r) {
  const uint8_t gain = Record(table, r).amplify0;
  return gain <= kExtremeGainLow || gain >= kExtremeGainHigh;
}

bool GainsEqual(const FrameTable& table, int32_t r) {
  const frametype& f = Record(table, r);
  const size_t gains = f.stereo == 3 ? 2 : 4;
  const auto [low, high] = std::minmax_element(f.amplify1.begin(), f.amplify1.begin() + static_cast<long>(gains));
  return *high - *low < kGainsEqualSpread;
}

bool ReservoirTest(const FrameTable& table, int32_t r) {
  if (r >= table.Count - 1) return true;
  const frametype& f = Record(table, r);
  return f.main_data_end < f.framelen || Record(table, r + 1).main_data_end > f.main_data_end;
}

bool HasRepeatedBytes(SourceFile& file, const FrameTable& table, int32_t r) {
  const frametype& f = Record(table, r);
  const int32_t framelen = f.framelen;  // a copy: the packed field must not be bound to a reference
  const int32_t n = std::min(framelen, kRepeatedBytesMaxRead);
  if (n < kRepeatedBytesMinFrame) return true;
  if (!file.IsOpen()) return false;

  // Near the end of the file fewer bytes may be there; only those are counted, against the same
  // threshold.
  const int64_t start = f.framepos + kRepeatedBytesSkip;
  const int64_t available = std::clamp<int64_t>(file.Size() - start, 0, n);
  std::array<uint8_t, kRepeatedBytesMaxRead> bytes{};
  if (available > 0 && !file.ReadAt(start, bytes.data(), static_cast<size_t>(available))) return false;

  std::array<int32_t, 256> counts{};
  for (int64_t k = kRepeatedBytesSkip; k < available; ++k) ++counts[bytes[static_cast<size_t>(k)]];
  // Rounded half to even, as the threshold has always been computed.
  const auto threshold = static_cast<int32_t>(std::nearbyint((n - kRepeatedBytesSkip) * kRepeatedBytesShare));
  return *std::max_element(counts.begin(), counts.end()) > threshold;
}

bool HasRepeatedBytes(const std::string& path, const FrameTable& table, int32_t r) {
  SourceFile file;
  // A file that cannot be opened holds no repeated bytes.
  return file.Open(path) && HasRepeatedBytes(file, table, r);
}

}  // namespace tarnwick
