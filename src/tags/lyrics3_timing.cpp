// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/lyrics3_timing.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::string_view kBegin = "LYRICSBEGIN";
constexpr std::string_view kEnd = "LYRICS200";
constexpr size_t kBlockSizeDigits = 6;
constexpr size_t kFieldSizeDigits = 5;
// Three id letters and five size digits.
constexpr size_t kFieldHeaderBytes = 3 + kFieldSizeDigits;
constexpr size_t kStampBytes = 7;  // "[mm:ss]"
// 5999 seconds, the latest time two minute digits can write ([99:59]).
constexpr int64_t kLatestStampMs = int64_t{99 * 60 + 59} * 1000;

// Id and data position as offsets into the whole block.
struct Field {
  std::string_view id;
  size_t dataAt = 0;
  size_t dataBytes = 0;
};

// Reads fixed-width digit text; any other character gives nullopt.
std::optional<size_t> Decimal(std::string_view digits) {
  size_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value;
}

// The fields between "LYRICSBEGIN" and the size digits, which must be exactly filled.
std::optional<std::vector<Field>> ReadFields(std::string_view block) {
  // The caller has already checked the block's length, so this cannot underflow. The six digits
  // must equal the bytes from "LYRICSBEGIN" up to them: with 100 bytes of fields, fieldsEnd is 111
  // and the digits must read 000111.
  const size_t fieldsEnd = block.size() - kBlockSizeDigits - kEnd.size();
  if (Decimal(block.substr(fieldsEnd, kBlockSizeDigits)) != fieldsEnd) return std::nullopt;
  std::vector<Field> fields;
  for (size_t pos = kBegin.size(); pos < fieldsEnd;) {
    if (fieldsEnd - pos < kFieldHeaderBytes) return std::nullopt;
    const std::string_view id = block.substr(pos, 3);
    if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return std::nullopt;
    const std::optional<size_t> size = Decimal(block.substr(pos + 3, kFieldSizeDigits));
    // A field whose size runs past the size digits fails the whole block, so the loop can only end
    // exactly at fieldsEnd.
    if (!size || *size > fieldsEnd - pos - kFieldHeaderBytes) return std::nullopt;
    fields.push_back({id, pos + kFieldHeaderBytes, *size});
    pos += kFieldHeaderBytes + *size;
  }
  return fields;
}

// Seconds of a "[mm:ss]" stamp.
std::optional<int64_t> StampSeconds(std::string_view text) {
  // Both digit pairs are taken as they stand, so "[00:75]" reads as 75 seconds.
  if (text.size() < kStampBytes || text[0] != '[' || text[3] != ':' || text[6] != ']') return std::nullopt;
  const auto minutes = Decimal(text.substr(1, 2));
  const auto seconds = Decimal(text.substr(4, 2));
  if (!minutes || !seconds) return std::nullopt;
  return static_cast<int64_t>(*minutes * 60 + *seconds);
}

// "[mm:ss]" of 0 to 5999 seconds.
std::string StampText(int64_t seconds) {
  // Each digit is taken mod 10, so 125 seconds gives [02:05].
  const auto digit = [](int64_t value) { return static_cast<char>('0' + value % 10); };
  const int64_t minutes = seconds / 60;
  return {'[', digit(minutes / 10), digit(minutes), ':', digit(seconds % 60 / 10), digit(seconds % 60), ']'};
}

// A negative low counts as not yet set, so the first value sets it.
void Widen(int64_t ms, int64_t& low, int64_t& high) {
  low = low < 0 ? ms : std::min(low, ms);
  high = std::max(high, ms);
}

// One line without its line break: its stamps moved, or nullopt when it loses them all.
std::optional<std::string> ShiftLine(std::string_view line, const ClockShift& clock, TimingFrameChange& change) {
  std::string stamps;
  size_t pos = 0;
  bool hadStamps = false;
  // Only stamps that follow one another at the start of the line are read. The first thing that is
  // not a stamp ends them and is kept, with everything after it, as text.
  while (const std::optional<int64_t> seconds = StampSeconds(line.substr(pos))) {
    hadStamps = true;
    pos += kStampBytes;
    Widen(*seconds * 1000, change.oldStartMs, change.oldEndMs);
    const int64_t moved = Moved(*seconds * 1000, clock);
    // A stamp past the new end or beyond [99:59] is left out, and the line's remaining stamps are
    // still read.
    if (PastEnd(moved, clock) || moved > kLatestStampMs) continue;
    // To the nearest second, but not past the last whole second of the audio.
    int64_t placed = (std::max<int64_t>(moved, 0) + 500) / 1000;
    // For example, 12,499 ms gives 12 s, 12,500 ms gives 13 s, and anything before the new start
    // gives 0. With a length of 200,700 ms, no stamp goes past 200 s.
    if (clock.length != kLengthUnknown) placed = std::min(placed, clock.length / 1000);
    Widen(placed * 1000, change.newStartMs, change.newEndMs);
    // A stamp that stays keeps its own spelling ("[00:75]" included).
    stamps += placed == *seconds ? std::string(line.substr(pos - kStampBytes, kStampBytes)) : StampText(placed);
  }
  // A line with no stamps is kept whole. One whose stamps were all left out returns nullopt, so
  // its caller drops it.
  if (!hadStamps) return std::string(line);
  if (stamps.empty()) return std::nullopt;
  return stamps + std::string(line.substr(pos));
}

// Splits at '\n' and keeps each line's break ("\r\n" or "\n") with it, so a dropped line takes its
// break along. For example, "a\n[09:00]b\n" with the second line dropped gives "a\n".
std::string ShiftLyrics(std::string_view lyrics, const ClockShift& clock, TimingFrameChange& change) {
  std::string out;
  size_t lastBreakBytes = 0;  // the line break written after the last line kept
  for (size_t pos = 0; pos < lyrics.size();) {
    const size_t newline = lyrics.find('\n', pos);
    const size_t end = newline == std::string_view::npos ? lyrics.size() : newline + 1;
    std::string_view line = lyrics.substr(pos, end - pos);
    size_t breakBytes = 0;
    if (!line.empty() && line.back() == '\n') breakBytes = line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1;
    const std::optional<std::string> shifted = ShiftLine(line.substr(0, line.size() - breakBytes), clock, change);
    if (shifted) {
      out += *shifted;
      out += line.substr(line.size() - breakBytes);
      lastBreakBytes = breakBytes;
    } else if (breakBytes == 0) {
      // The last line went: the line break in front of it ends nothing now.
      out.resize(out.size() - lastBreakBytes);
    }
    pos = end;
  }
  return out;
}

// Pads with zeros to `digits`: 42 with 5 digits gives "00042". A longer number is written whole.
std::string FieldSize(size_t bytes, size_t digits) {
  std::string text = std::to_string(bytes);
  return std::string(digits - std::min(digits, text.size()), '0') + text;
}

RewrittenTag KeptWithNote(const std::string& why) {
  RewrittenTag kept;
  kept.notes.push_back("Lyrics3 tag kept as it was: " + why + ".");
  return kept;
}

}  // namespace

RewrittenTag RewriteLyrics3Timing(std::span<const uint8_t> bytes, const TimingShift& shift) {
  const std::string_view block(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!block.starts_with(kBegin)) return KeptWithNote("it does not start with LYRICSBEGIN");
  // An empty result, with neither a note nor a change.
  if (block.ends_with("LYRICSEND")) return {};  // version 1: no fields, no marked time stamps
  if (!block.ends_with(kEnd) || block.size() < kBegin.size() + kBlockSizeDigits + kEnd.size()) {
    return KeptWithNote("it does not end with a size and LYRICS200");
  }
  const std::optional<std::vector<Field>> fields = ReadFields(block);
  if (!fields) return KeptWithNote("its fields and sizes do not add up");
  const auto field = [&](std::string_view id) -> const Field* {
    const auto it = std::find_if(fields->begin(), fields->end(), [&](const Field& f) { return f.id == id; });
    return it == fields->end() ? nullptr : &*it;
  };
  const Field* indications = field("IND");
  const Field* lyrics = field("LYR");
  // Without an IND field whose second byte is '1', or without a LYR field, there are no marked
  // stamps and the result is empty. Only the first field of each id is looked at.
  if (!indications || indications->dataBytes < 2 || block[indications->dataAt + 1] != '1' || !lyrics) return {};

  const TimelineShift timeline = ConvertShift(shift);
  if (!timeline.usable) return KeptWithNote(timeline.problem);
  // Used when the audio did not change: stamps are read only for the report, and the shifted text
  // is not used below.
  const ClockShift unchanged{0, kLengthUnknown, true};
  RewrittenTag result;
  TimingFrameChange change;
  change.id = "LYR";
  const std::string shifted = ShiftLyrics(block.substr(lyrics->dataAt, lyrics->dataBytes),
                                          timeline.audioChanged ? timeline.ms : unchanged, change);
  // A change is reported only when at least one stamp was found.
  if (change.oldStartMs >= 0) result.changes.push_back(change);
  if (!timeline.audioChanged || shifted == block.substr(lyrics->dataAt, lyrics->dataBytes)) return result;

  // Keeps everything up to the LYR size digits, the id included, then writes the new size and the
  // lyrics, then the fields after LYR up to the old block-size digits. The new block size is then
  // the length of all of that, as ReadFields requires.
  std::string out(block.substr(0, lyrics->dataAt - kFieldSizeDigits));
  out += FieldSize(shifted.size(), kFieldSizeDigits);
  out += shifted;
  out += block.substr(lyrics->dataAt + lyrics->dataBytes,
                      block.size() - kBlockSizeDigits - kEnd.size() - (lyrics->dataAt + lyrics->dataBytes));
  out += FieldSize(out.size(), kBlockSizeDigits);
  out += kEnd;
  result.changed = true;
  result.bytes.assign(out.begin(), out.end());
  return result;
}

}  // namespace tarnwick
