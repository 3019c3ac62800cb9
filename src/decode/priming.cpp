// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/priming.h"

#include <algorithm>
#include <numeric>

#include "decode/frame_layout_read.h"
#include "format/main_data.h"

namespace tarnwick {
namespace {

constexpr int32_t kMostBorrowed = 511;  // main_data_begin has 9 bits at most
constexpr int32_t kSynthesisSlots = 16;
constexpr int32_t kTwoGranulesSamples = 1152;
constexpr int32_t kSamplesPerSlot = 32;
// A bound for frames that lend too little to count (damaged, or free format with its short
// announced length): the reservoir is never reached for further back than this.
constexpr int32_t kMostPrimingFrames = 64;

struct Lending {
  int64_t borrows = kMostBorrowed;  // bytes its main data starts in front of its area
  int64_t lends = 0;                // bytes of its main-data area
};

std::optional<Lending> ReadLending(const ByteSource& source, const frametype& record, Outcome* failure) {
  const std::optional<FrameLayoutRead> read = ReadFrameLayout(source, record, failure);
  if (!read) return std::nullopt;
  if (read->length == 0) return Lending{};
  const MainDataLayout layout = ReadMainDataLayout(read->Bytes());
  if (!layout.ok) return Lending{};
  return Lending{layout.mainDataBegin, std::max<int64_t>(read->length - static_cast<int64_t>(layout.areaOffset), 0)};
}

}  // namespace

int32_t SynthesisPeriodFrames(int32_t samplesPerFrame) {
  const int32_t slots = std::max(samplesPerFrame / kSamplesPerSlot, 1);
  return kSynthesisSlots / std::gcd(slots, kSynthesisSlots);
}

std::optional<Priming> PrimingFor(const ByteSource& source, std::span<const frametype> frames, int32_t first,
                                  int32_t firstAudio, int32_t samplesPerFrame, Outcome* failure) {
  const auto size = static_cast<int32_t>(frames.size());
  first = std::min(first, size);
  // The frames that hold the two granules in front of `first`.
  const int32_t whole = first - std::max(kTwoGranulesSamples / std::max(samplesPerFrame, 1), 1);
  if (whole <= firstAudio) return Priming{firstAudio, firstAudio, firstAudio};
  // How far in front of frame `whole`'s area the main data of the whole frames begins.
  int64_t reach = 0;
  int64_t lentInside = 0;
  for (int32_t k = whole; k < first; ++k) {
    const std::optional<Lending> frame = ReadLending(source, frames[static_cast<size_t>(k)], failure);
    if (!frame) return std::nullopt;
    reach = std::max(reach, frame->borrows - lentInside);
    lentInside += frame->lends;
  }
  int32_t start = whole;
  int64_t lent = 0;
  while (lent < reach && start > firstAudio && whole - start < kMostPrimingFrames) {
    --start;
    const std::optional<Lending> lender = ReadLending(source, frames[static_cast<size_t>(start)], failure);
    if (!lender) return std::nullopt;
    lent += lender->lends;
  }
  // The lenders must follow the first frame fed, which only opens the stream.
  if (start < whole) start = std::max(start - 1, firstAudio);
  const int32_t period = SynthesisPeriodFrames(samplesPerFrame);
  return Priming{firstAudio + (start - firstAudio) / period * period, whole, start};
}

}  // namespace tarnwick
