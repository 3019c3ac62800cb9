// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/silence_checks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick {
namespace {

const frametype& Record(const FrameTable& table, int32_t r) { return table.Frames[static_cast<size_t>(r)]; }

// Bytes the repeated-bytes test reads at once: a few hundred frames.
constexpr int64_t kFrameBytesWindow = 256 * 1024;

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

std::span<const uint8_t> ReadWindow::Bytes(int64_t offset, size_t count) {
  const auto bytes = static_cast<int64_t>(count);
  if (offset < windowStart_ || offset + bytes > windowStart_ + static_cast<int64_t>(windowBytes_)) {
    // No larger than the file: a batch of short files does not clear 256 KiB for each.
    if (window_.empty()) window_.resize(static_cast<size_t>(std::clamp<int64_t>(source_.Size(), 1, kFrameBytesWindow)));
    if (count > window_.size() || offset < 0 || offset + bytes > source_.Size()) return {};
    // Walking back from the end of the table, the window ends with the frame asked for; walking
    // forward, it starts with it.
    const auto window = static_cast<int64_t>(window_.size());
    const int64_t start = offset < windowStart_ ? std::max<int64_t>(0, offset + bytes - window) : offset;
    const int64_t end = std::min(start + window, source_.Size());
    windowStart_ = start;
    windowBytes_ = static_cast<size_t>(end - start);
    if (!source_.ReadAt(start, std::span(window_).first(windowBytes_)).Ok()) {
      // The file may have shrunk since it was opened: the bytes asked for may still be there.
      windowStart_ = offset;
      windowBytes_ = source_.ReadAt(offset, std::span(window_).first(count)).Ok() ? count : 0;
      if (windowBytes_ == 0) return {};
    }
  }
  return {window_.data() + (offset - windowStart_), count};
}

bool HasRepeatedBytes(ReadWindow& source, const FrameTable& table, int32_t r) {
  const frametype& f = Record(table, r);
  const int32_t framelen = f.framelen;  // a copy: the packed field must not be bound to a reference
  const int32_t n = std::min(framelen, kRepeatedBytesMaxRead);
  if (n < kRepeatedBytesMinFrame) return true;

  // Near the end of the file fewer bytes may be there; only those are counted, against the same
  // threshold.
  const int64_t start = f.framepos + kRepeatedBytesSkip;
  const int64_t available = std::clamp<int64_t>(source.Size() - start, 0, n);
  std::span<const uint8_t> bytes;
  if (available > 0) {
    bytes = source.Bytes(start, static_cast<size_t>(available));
    if (bytes.empty()) return false;
  }

  std::array<int32_t, 256> counts{};
  for (size_t k = kRepeatedBytesSkip; k < bytes.size(); ++k) ++counts[bytes[k]];
  // Rounded half to even, as the threshold has always been computed.
  const auto threshold = static_cast<int32_t>(std::nearbyint((n - kRepeatedBytesSkip) * kRepeatedBytesShare));
  return *std::max_element(counts.begin(), counts.end()) > threshold;
}

}  // namespace tarnwick
