// SPDX-License-Identifier: GPL-3.0-or-later
// The timing rewriters (ID3v2 and Lyrics3) over any tag and trim. The first six bytes choose:
//   [0] bit 0 Lyrics3 (else ID3v2), bit 1 wrap the rest in a header (ID3v2: version 2 + bits 2-3
//       mod 3 and the flags of bits 4-7, a footer when that sets it; Lyrics3: markers and sizes),
//   [1..2] start in 5 ms steps (signed), [3..4] new length in 5 ms steps, [5] bit 0 the old length
//       is the new one, bits 1-7 the sample rate.
// Whatever the input: the listing changes nothing; a trim either keeps the tag or writes one that
// reads again, in the same version and flags, with every frame without time as it was and in its
// order, whose chapters and length lie inside the new audio (when it changed), and that a second
// pass with the audio unchanged leaves alone.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "tags/id3v2_tag_reader.h"
#include "tags/id3v2_timing.h"
#include "tags/lyrics3_timing.h"

namespace {

using namespace tarnwick;
using Bytes = std::vector<uint8_t>;

struct Choices {
  bool lyrics3;
  bool wrap;
  uint8_t headerBits;
  TimingShift shift;
};

Choices Choose(const uint8_t* d) {
  constexpr int32_t kRates[] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 8000};
  Choices c{};
  c.lyrics3 = d[0] & 1;
  c.wrap = d[0] & 2;
  c.headerBits = d[0];
  const auto start = static_cast<int16_t>((d[1] << 8) | d[2]);
  const int64_t lengthMs = ((d[3] << 8) | d[4]) * 5;
  const int32_t rate = kRates[(d[5] >> 1) % 8];
  const int64_t length = lengthMs * rate / 1000;
  c.shift = {int64_t{start} * 5 * rate / 1000, length, (d[5] & 1) ? length : length + rate, rate,
             rate >= 32000 ? 1152 : 576};
  return c;
}

Bytes WrapId3v2(std::span<const uint8_t> body, uint8_t bits) {
  const uint8_t major = 2 + (bits >> 2) % 3;
  const uint8_t flags = bits & 0xF0;
  const auto size = static_cast<uint32_t>(body.size() & 0x0FFFFFFF);
  Bytes tag = {'I',
               'D',
               '3',
               major,
               0,
               flags,
               uint8_t((size >> 21) & 0x7F),
               uint8_t((size >> 14) & 0x7F),
               uint8_t((size >> 7) & 0x7F),
               uint8_t(size & 0x7F)};
  tag.insert(tag.end(), body.begin(), body.end());
  if (major == 4 && (flags & 0x10)) {
    const Bytes footer = {'3', 'D', 'I', tag[3], tag[4], tag[5], tag[6], tag[7], tag[8], tag[9]};
    tag.insert(tag.end(), footer.begin(), footer.end());
  }
  return tag;
}

Bytes WrapLyrics3(std::span<const uint8_t> fields) {
  Bytes block = {'L', 'Y', 'R', 'I', 'C', 'S', 'B', 'E', 'G', 'I', 'N'};
  block.insert(block.end(), fields.begin(), fields.end());
  char size[16];
  std::snprintf(size, sizeof size, "%06zu", block.size() % 1000000);
  block.insert(block.end(), size, size + 6);
  for (const char c : std::string_view("LYRICS200")) block.push_back(static_cast<uint8_t>(c));
  return block;
}

enum class Skip : uint8_t { TimingFrames, LengthAndSeekFrames };

// The frames the rewriter must copy, as a reader sees them, in order.
std::vector<Bytes> FramesBut(std::span<const uint8_t> tag, Skip skip) {
  Id3v2Tag parsed;
  FuzzCheck(ReadId3v2Tag(tag, parsed).Ok());
  std::vector<Bytes> out;
  for (const Id3v2Frame& frame : parsed.frames) {
    // SEEK goes too when the length changes the tag's size.
    const bool skipped = skip == Skip::TimingFrames ? IsTimingFrameId(frame.id)
                                                    : frame.id == "TLEN" || frame.id == "TLE" || frame.id == "SEEK";
    if (skipped) continue;
    const auto bytes = parsed.FrameBytes(frame);
    out.emplace_back(bytes.begin(), bytes.end());
  }
  return out;
}

void CheckKept(const RewrittenTag& result) {
  FuzzCheck(!result.changed);
  FuzzCheck(result.bytes.empty());
}

void CheckId3v2(std::span<const uint8_t> tag, const TimingShift& shift) {
  CheckKept(RewriteId3v2Timing(tag, ListingShift(shift.sampleRate, shift.samplesPerFrame)));
  // The audio as it was: nothing but TLEN may change.
  const TimingShift same = {0, shift.lengthSamples, shift.lengthSamples, shift.sampleRate, shift.samplesPerFrame};
  const RewrittenTag lengthOnly = RewriteId3v2Timing(tag, same);
  if (lengthOnly.changed)
    FuzzCheck(FramesBut(lengthOnly.bytes, Skip::LengthAndSeekFrames) == FramesBut(tag, Skip::LengthAndSeekFrames));

  const RewrittenTag result = RewriteId3v2Timing(tag, shift);
  if (!result.changed) {
    FuzzCheck(result.bytes.empty());
    return;
  }
  FuzzCheck(std::memcmp(result.bytes.data(), tag.data(), 6) == 0);
  FuzzCheck(FramesBut(result.bytes, Skip::TimingFrames) == FramesBut(tag, Skip::TimingFrames));
  // Chapters move only with the audio; while it stays as it was, they stay too.
  const TimelineShift timeline = ConvertShift(shift);
  const int64_t lengthMs = timeline.audioChanged ? timeline.ms.length : std::numeric_limits<int64_t>::max();
  for (const TimingFrameChange& change : result.changes) {
    if (change.removed || (change.id != "CHAP" && change.id != "TLEN" && change.id != "TLE")) continue;
    FuzzCheck(change.newEndMs <= lengthMs && change.newStartMs <= lengthMs);
    FuzzCheck(change.newEndMs >= -1 && change.newStartMs >= -1);
  }
  CheckKept(RewriteId3v2Timing(result.bytes,
                               {0, shift.lengthSamples, shift.lengthSamples, shift.sampleRate, shift.samplesPerFrame}));
}

void CheckLyrics3(std::span<const uint8_t> block, const TimingShift& shift) {
  CheckKept(RewriteLyrics3Timing(block, ListingShift(shift.sampleRate, shift.samplesPerFrame)));
  const RewrittenTag result = RewriteLyrics3Timing(block, shift);
  if (!result.changed) {
    FuzzCheck(result.bytes.empty());
    return;
  }
  FuzzCheck(result.notes.empty());
  FuzzCheck(result.bytes.size() <= block.size());
  // The new block reads cleanly and holds no stamp outside the new audio any more.
  const RewrittenTag again = RewriteLyrics3Timing(
      result.bytes, {0, shift.lengthSamples, shift.lengthSamples, shift.sampleRate, shift.samplesPerFrame});
  FuzzCheck(again.notes.empty() && !again.changed);
  const RewrittenTag clamp = RewriteLyrics3Timing(
      result.bytes, {0, shift.lengthSamples, kLengthUnknown, shift.sampleRate, shift.samplesPerFrame});
  FuzzCheck(clamp.notes.empty() && !clamp.changed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 6) return 0;
  const Choices c = Choose(bytes);
  const std::span<const uint8_t> rest(bytes + 6, size - 6);
  if (c.lyrics3) {
    const Bytes block = c.wrap ? WrapLyrics3(rest) : Bytes(rest.begin(), rest.end());
    CheckLyrics3(block, c.shift);
  } else {
    const Bytes tag = c.wrap ? WrapId3v2(rest, c.headerBits) : Bytes(rest.begin(), rest.end());
    CheckId3v2(tag, c.shift);
  }
  return 0;
}
