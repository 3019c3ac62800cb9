// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/file_summary.h"

#include <cmath>

#include "common/number_text.h"

namespace tarnwick {
namespace {

// The only index with a non-zero count, or `mixed` when several have one.
template <size_t N>
uint8_t SoleIndex(const std::array<int32_t, N>& counts, uint8_t mixed) {
  int found = -1;
  for (size_t k = 0; k < N; ++k) {
    if (counts[k] == 0) continue;
    // A second non-zero count ends the search with the mixed value: frequency counts {5, 0, 2}
    // give 3.
    if (found >= 0) return mixed;
    found = static_cast<int>(k);
  }
  // All counts zero give 0, the same as a sole index 0.
  return static_cast<uint8_t>(found < 0 ? 0 : found);
}

// The index with the largest count; the lowest index wins a tie.
template <size_t N>
uint8_t MostFrequentIndex(const std::array<int32_t, N>& counts) {
  size_t best = 0;
  for (size_t k = 1; k < N; ++k) {
    // Strict greater-than keeps the earlier index on a tie: {4, 4, 1} gives 0.
    if (counts[k] > counts[best]) best = k;
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

void CompleteSummary(FileSummary& s, uint8_t firstModeExtension) {
  s.BitrateIndex = SoleIndex(s.BitrateCounts, 0);
  s.FrequencyIndex = SoleIndex(s.FrequencyCounts, 3);
  s.ChannelMode = SoleIndex(s.ChannelModeCounts, 4);
  s.MainFrequencyIndex = MostFrequentIndex(s.FrequencyCounts);
  s.MainChannelMode = MostFrequentIndex(s.ChannelModeCounts);
  // Index 9 gives 8; a variable bitrate (0) stays at 0 instead of wrapping below zero.
  s.SilenceBitrateIndex = s.BitrateIndex == 0 ? 0 : static_cast<uint8_t>(s.BitrateIndex - 1);
  s.FirstModeExtension = firstModeExtension;
}

double PlayTimeSeconds(const FileSummary& summary) {
  double total = 0;
  for (size_t i = 0; i < summary.FrequencyCounts.size(); ++i) {
    total += summary.FrequencyCounts[i] * FrameTiming{summary.Version, static_cast<uint8_t>(i)}.FrameSeconds();
  }
  return total;
}

std::string FreeFormatWarning(const FileSummary& summary) {
  const int32_t freeFrames = summary.BitrateCounts[0];
  if (freeFrames == 0) return {};
  const FrameTiming timing{summary.Version,
                           static_cast<uint8_t>(summary.FrequencyIndex < 2 ? summary.FrequencyIndex : 2)};
  const auto ms = static_cast<int32_t>(std::lround(1000.0 * timing.FrameSeconds() * freeFrames));
  std::string s = FormatZeroPadded(ms, 4);
  // The point goes three digits from the end, turning milliseconds into seconds: 1250 gives
  // "1.250", and 40, padded to "0040", gives "0.040".
  s.insert(s.end() - 3, '.');
  int removed = 0;
  // At most three trailing zeros are cut, and the point goes too when all three are gone: "1.250"
  // becomes "1.25", "2.000" becomes "2".
  while (removed < 3 && s.back() == '0') {
    s.pop_back();
    ++removed;
  }
  if (removed == 3 && s.back() == '.') s.pop_back();
  return "Possible playtime error < " + s + " sec\r\n(due to free format frame" + (freeFrames > 1 ? "s" : "") + ")";
}

}  // namespace tarnwick
