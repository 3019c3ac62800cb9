// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/silence.h"

#include "engine/block_detection.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/silence_checks.h"

namespace tarnwick {
namespace {

constexpr int kMethod2Step = 2;           // mean gains closer than this count as the same level
constexpr int32_t kMethod3MinFrames = 8;  // frames needed between method 2's result and the limit
constexpr int kMethod3Rise = 2;

// One end of the table seen from outside in: k = 0 is the first (or last) record.
class TableEnd {
 public:
  TableEnd(const FrameTable& table, Side side) : table_(table), fromEnd_(side == Side::End) {}
  int32_t Record(int32_t k) const { return fromEnd_ ? table_.Count - 1 - k : k; }
  int Gain(int32_t k) const { return table_.Frames[static_cast<size_t>(Record(k))].amplify0; }

 private:
  const FrameTable& table_;
  bool fromEnd_;
};

int32_t Method1Begin(const FrameTable& table, ReadWindow& source, int32_t limit) {
  const auto& frames = table.Frames;
  int32_t d = 0;
  while ((IsExtremeGain(table, d) || HasRepeatedBytes(source, table, d)) && GainsEqual(table, d) &&
         ReservoirTest(table, d) && d < limit && frames[static_cast<size_t>(d)].kbps != 0) {
    ++d;
  }
  // One silent frame stays in front of a joint-stereo frame that raises the bitrate.
  if (d > 0) {
    const frametype& f = frames[static_cast<size_t>(d)];
    if ((f.spec & SeekHeader::ModeExtensionMask) != 0 && f.kbps > frames[static_cast<size_t>(d - 1)].kbps) --d;
  }
  return d;
}

int32_t Method1End(const FrameTable& table, ReadWindow& source, int32_t limit) {
  int32_t i = 0;
  while (true) {
    const int32_t r = table.Count - 1 - i;
    if (!((IsExtremeGain(table, r) || HasRepeatedBytes(source, table, r)) && GainsEqual(table, r) && i < limit)) break;
    ++i;
  }
  return i;
}

// Extends method 1's run over frames whose mean gain stays within 1 of the first frame behind it.
int32_t Method2(const FrameTable& table, const TableEnd& side, int32_t start, int32_t limit) {
  const int ref = side.Gain(start);
  int32_t j = start;
  while (std::abs(ref - side.Gain(j)) < kMethod2Step && j < limit && GainsEqual(table, side.Record(j))) ++j;
  return j;
}

// Looks past method 2 for the point where the gains start to rise against their average level
// and spread over the rest of the side.
int32_t Method3(const FrameTable& table, const TableEnd& side, int32_t s, int32_t limit) {
  if (limit - s < kMethod3MinFrames) return s;
  auto g = [&side](int32_t k) { return side.Gain(k); };

  const int start4 = (g(s) + g(s + 1) + g(s + 2) + g(s + 3)) / 4;
  int swing = (std::abs(g(s + 1) - g(s)) + std::abs(g(s + 2) - g(s + 1)) + std::abs(g(s + 3) - g(s + 2)) +
               std::abs(g(s + 4) - g(s + 3))) /
              4;
  if (swing < 1) swing = 1;

  // L - s gains over one less than their number; kept as an 8-bit value.
  const int32_t divisor = limit - s - 1;
  int64_t sum = 0;
  for (int32_t k = s; k < limit; ++k) sum += g(k);
  const auto level = static_cast<uint8_t>(sum / divisor);

  int64_t squares = 0;
  for (int32_t k = s; k <= limit - 2; ++k) {
    const int64_t rise = g(k + 1) - g(k);
    squares += rise * rise;
  }
  auto spread = static_cast<int>(std::nearbyint(std::sqrt(static_cast<double>(squares / divisor))));
  if (swing >= spread) spread += swing / 4 + 1;

  int32_t v = s;
  bool stopped = false;
  for (; v <= limit - 4; ++v) {
    if (!GainsEqual(table, side.Record(v))) {
      stopped = true;
      break;
    }
    // Only a frame at least as loud as the start is a candidate for the rise.
    if (g(v) < start4) continue;
    if (g(v) >= level && g(v + 1) >= level && g(v + 2) >= level && g(v + 3) >= level) {
      stopped = true;
      break;
    }
    const int d[4] = {g(v + 1) - g(v), g(v + 2) - g(v + 1), g(v + 3) - g(v + 2), g(v + 4) - g(v + 3)};
    bool anyLarge = false, allRise = true, allSwing = true;
    for (const int x : d) {
      anyLarge = anyLarge || x > 2 * spread;
      allRise = allRise && x > kMethod3Rise;
      allSwing = allSwing && std::abs(x) >= spread;
    }
    if (anyLarge || allRise || allSwing) {
      stopped = true;
      break;
    }
  }
  return stopped && v - s >= 2 ? v : s;
}

}  // namespace

void DetectSilence(const ByteSource& source, const FrameTable& table, SilenceResult& result) {
  for (const Method method : kGainMethods) {
    result.At(method, Side::Begin) = 0;
    result.At(method, Side::End) = 0;
  }
  result.Limit = 0;
  if (table.Count < 4 || table.Frames.size() < static_cast<size_t>(table.Count)) return;
  const int32_t limit = table.Count / 2 - 1;
  result.Limit = limit;

  // Method 1 reads frames of the file; where a read fails the repeated-bytes test says no.
  ReadWindow bytes(source);
  const TableEnd begin(table, Side::Begin), end(table, Side::End);
  result.At(Method::M1, Side::Begin) = Method1Begin(table, bytes, limit);
  result.At(Method::M1, Side::End) = Method1End(table, bytes, limit);
  result.At(Method::M2, Side::Begin) = Method2(table, begin, result.At(Method::M1, Side::Begin), limit);
  result.At(Method::M2, Side::End) = Method2(table, end, result.At(Method::M1, Side::End), limit);
  result.At(Method::M3, Side::Begin) = Method3(table, begin, result.At(Method::M2, Side::Begin), limit);
  result.At(Method::M3, Side::End) = Method3(table, end, result.At(Method::M2, Side::End), limit);
}

}  // namespace tarnwick
