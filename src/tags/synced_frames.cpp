// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/synced_frames.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "tags/id3v2_bytes.h"

namespace tarnwick {
namespace {

// Stamp format byte: 1 counts MPEG frames, 2 milliseconds; ClockFor refuses any other value.
constexpr uint8_t kStampsInMpegFrames = 1;
constexpr uint8_t kStampsInMs = 2;
constexpr size_t kStampBytes = 4;
// Stamps are 32-bit unsigned, so a moved stamp above this cannot be written.
constexpr int64_t kLargestStamp = std::numeric_limits<uint32_t>::max();

// One entry of a list: the bytes in front of its stamp (text, event type, tempo code) and the stamp.
struct StampedEntry {
  // Offset in the frame content of the bytes in front of the stamp, and their count: SYLT's text
  // with its terminator, ETCO's event type, or SYTC's one- or two-byte tempo code.
  size_t leadAt = 0;
  size_t leadBytes = 0;
  uint32_t stamp = 0;
};

struct StampedList {
  size_t prefixBytes = 0;  // everything in front of the first entry
  uint8_t format = 0;
  std::vector<StampedEntry> entries;
};

// Length of a text and its terminator (two zero bytes at an even offset for the UTF-16
// encodings 1 and 2, one zero byte otherwise).
std::optional<size_t> TerminatedLength(std::span<const uint8_t> bytes, uint8_t encoding) {
  // UTF-16 terminators are looked for only at even offsets, so 'a' 00 00 00 gives 4, not a match
  // at offset 1.
  if (encoding == 1 || encoding == 2) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == 0 && bytes[i + 1] == 0) return i + 2;
    }
    return std::nullopt;
  }
  const auto zero = std::find(bytes.begin(), bytes.end(), 0);
  if (zero == bytes.end()) return std::nullopt;
  return static_cast<size_t>(zero - bytes.begin()) + 1;
}

bool ReadStamp(std::span<const uint8_t> content, size_t at, StampedEntry& entry) {
  // False when fewer than four bytes remain after `at`; each caller keeps `at` within the content,
  // so the subtraction does not wrap.
  if (content.size() - at < kStampBytes) return false;
  entry.stamp = ReadBigEndian(content.subspan(at, kStampBytes));
  return true;
}

std::optional<StampedList> ReadSyncedLyrics(std::span<const uint8_t> content) {
  // SYLT starts with encoding[1] language[3] format[1] content type[1] and a terminated
  // descriptor, all copied unchanged as the prefix. Each entry is a terminated text and a
  // four-byte stamp. A text with no terminator, or a stamp cut short, makes the whole list
  // unreadable.
  if (content.size() < 6 || content[0] > 3) return std::nullopt;
  const uint8_t encoding = content[0];
  StampedList list;
  list.format = content[4];
  const auto descriptor = TerminatedLength(content.subspan(6), encoding);
  if (!descriptor) return std::nullopt;
  size_t pos = 6 + *descriptor;
  list.prefixBytes = pos;
  while (pos < content.size()) {
    const auto text = TerminatedLength(content.subspan(pos), encoding);
    StampedEntry entry{pos, text.value_or(0), 0};
    if (!text || !ReadStamp(content, pos + *text, entry)) return std::nullopt;
    list.entries.push_back(entry);
    pos += *text + kStampBytes;
  }
  return list;
}

std::optional<StampedList> ReadEventTiming(std::span<const uint8_t> content) {
  // Every entry is exactly five bytes, type and stamp, so the content must be 1 + 5n bytes long;
  // this makes every ReadStamp below succeed.
  if (content.empty() || (content.size() - 1) % 5 != 0) return std::nullopt;
  StampedList list{1, content[0], {}};
  for (size_t pos = 1; pos < content.size(); pos += 5) {
    // 0xFF announces event types longer than a byte, which nobody has defined.
    if (content[pos] == 0xFF) return std::nullopt;
    StampedEntry entry{pos, 1, 0};
    ReadStamp(content, pos + 1, entry);
    list.entries.push_back(entry);
  }
  return list;
}

std::optional<StampedList> ReadTempoCodes(std::span<const uint8_t> content) {
  if (content.empty()) return std::nullopt;
  StampedList list{1, content[0], {}};
  size_t pos = 1;
  while (pos < content.size()) {
    // A first byte of 0xFF makes the tempo code two bytes long, as in FF 10 followed by the stamp.
    const size_t codeBytes = content[pos] == 0xFF ? 2 : 1;
    StampedEntry entry{pos, codeBytes, 0};
    if (content.size() - pos < codeBytes || !ReadStamp(content, pos + codeBytes, entry)) return std::nullopt;
    list.entries.push_back(entry);
    pos += codeBytes + kStampBytes;
  }
  return list;
}

// Milliseconds of a stamp, for the report.
int64_t StampMs(int64_t stamp, uint8_t format, const TimingShift& shift) {
  // Used only for the report: millisecond stamps are taken as they are, and MPEG-frame stamps are
  // converted with the shift.
  return format == kStampsInMs ? stamp : MpegFramesToMs(stamp, shift);
}

// Null for any format other than 1 or 2, which ClockProblem turns into a note.
const ClockShift* ClockFor(uint8_t format, const TimelineShift& timeline) {
  if (format == kStampsInMs) return &timeline.ms;
  if (format == kStampsInMpegFrames) return &timeline.mpegFrames;
  return nullptr;
}

std::optional<std::string> ClockProblem(const ClockShift* clock) {
  if (!clock) return "its time stamp format is unknown";
  if (!clock->known) return "its time stamps count MPEG frames and the frame size is not known";
  return std::nullopt;
}

// Which entries stay and at what stamp (-1: dropped).
std::vector<int64_t> NewStamps(const StampedList& list, const ClockShift& clock) {
  std::vector<int64_t> moved;
  for (const StampedEntry& e : list.entries) moved.push_back(Moved(e.stamp, clock));
  // The entry in effect at the new start: the latest at or before it (the last of equals).
  std::optional<size_t> inEffect;
  // For example, stamps of 0, 3000 and 8000 ms with 5000 ms cut off move to -5000, -2000 and 3000.
  // The entry at -2000 is in effect at the new start and is kept at 0, the one at -5000 goes, and
  // 3000 stays. An entry moved to exactly 0 always stays.
  for (size_t i = 0; i < moved.size(); ++i) {
    if (moved[i] <= 0 && (!inEffect || moved[i] >= moved[*inEffect])) inEffect = i;
  }
  std::vector<int64_t> stamps(moved.size(), -1);
  for (size_t i = 0; i < moved.size(); ++i) {
    if (moved[i] < 0 && i != inEffect) continue;
    // Entries past the new end or too large for four bytes are dropped, the entry in effect
    // included.
    if (PastEnd(moved[i], clock) || moved[i] > kLargestStamp) continue;
    stamps[i] = std::max<int64_t>(moved[i], 0);
  }
  return stamps;
}

void Widen(int64_t ms, int64_t& low, int64_t& high) {
  // Negative values leave the range unchanged, and a negative low counts as unset.
  if (ms < 0) return;
  low = low < 0 ? ms : std::min(low, ms);
  high = std::max(high, ms);
}

ShiftedContent ShiftList(std::span<const uint8_t> content, const std::optional<StampedList>& read,
                         const TimelineShift& timeline, const TimingShift& shift) {
  // Rebuilds the content as the unchanged prefix followed by each kept entry's lead bytes and new
  // stamp, so entries keep their order and their leads. The old range covers every entry; the new
  // range covers only those kept.
  if (!read) return ShiftedContent::Unreadable("its entries do not add up");
  const StampedList& list = *read;
  const ClockShift* clock = ClockFor(list.format, timeline);
  if (const auto problem = ClockProblem(clock)) return ShiftedContent::Unreadable(*problem);

  const std::vector<int64_t> stamps = NewStamps(list, *clock);
  ShiftedContent out;
  out.content.assign(content.begin(), content.begin() + static_cast<ptrdiff_t>(list.prefixBytes));
  bool anyKept = false;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const StampedEntry& e = list.entries[i];
    Widen(StampMs(e.stamp, list.format, shift), out.change.oldStartMs, out.change.oldEndMs);
    if (stamps[i] < 0) continue;
    anyKept = true;
    Widen(StampMs(stamps[i], list.format, shift), out.change.newStartMs, out.change.newEndMs);
    const auto lead = content.subspan(e.leadAt, e.leadBytes);
    out.content.insert(out.content.end(), lead.begin(), lead.end());
    AppendBigEndian(out.content, static_cast<uint32_t>(stamps[i]), kStampBytes);
  }
  // Removed only when there were entries and none stays. An empty list rebuilds to the same bytes
  // and counts as Same.
  if (!anyKept && !list.entries.empty()) {
    out.verdict = ShiftedContent::Verdict::Removed;
    out.change.removed = true;
  } else if (std::equal(content.begin(), content.end(), out.content.begin(), out.content.end())) {
    out.verdict = ShiftedContent::Verdict::Same;
  } else {
    out.verdict = ShiftedContent::Verdict::Changed;
  }
  return out;
}

}  // namespace

ShiftedContent ShiftSyncedLyrics(std::span<const uint8_t> content, const TimelineShift& timeline,
                                 const TimingShift& shift) {
  return ShiftList(content, ReadSyncedLyrics(content), timeline, shift);
}

ShiftedContent ShiftEventTiming(std::span<const uint8_t> content, const TimelineShift& timeline,
                                const TimingShift& shift) {
  return ShiftList(content, ReadEventTiming(content), timeline, shift);
}

ShiftedContent ShiftTempoCodes(std::span<const uint8_t> content, const TimelineShift& timeline,
                               const TimingShift& shift) {
  return ShiftList(content, ReadTempoCodes(content), timeline, shift);
}

ShiftedContent ShiftPositionSync(std::span<const uint8_t> content, const TimelineShift& timeline,
                                 const TimingShift& shift) {
  // POSS holds format[1] and a position of 1 to 4 bytes; the position is written back at the same
  // width.
  if (content.size() < 2 || content.size() > 5) return ShiftedContent::Unreadable("its position cannot be read");
  const uint8_t format = content[0];
  const ClockShift* clock = ClockFor(format, timeline);
  if (const auto problem = ClockProblem(clock)) return ShiftedContent::Unreadable(*problem);
  const size_t width = content.size() - 1;
  const int64_t position = ReadBigEndian(content.subspan(1));
  const int64_t moved = Moved(position, *clock);
  // The largest value that width holds, for example 65535 for two bytes. A position moved past it,
  // or past the new end, removes the frame.
  const int64_t largest = (int64_t{1} << (8 * width)) - 1;

  ShiftedContent out;
  out.change.oldStartMs = out.change.oldEndMs = StampMs(position, format, shift);
  if (PastEnd(moved, *clock) || moved > largest) {
    out.verdict = ShiftedContent::Verdict::Removed;
    out.change.removed = true;
    return out;
  }
  // A position before the new start becomes 0.
  const int64_t placed = std::max<int64_t>(moved, 0);
  out.change.newStartMs = out.change.newEndMs = StampMs(placed, format, shift);
  // An unmoved position returns with no content written.
  if (placed == position) return out;
  out.verdict = ShiftedContent::Verdict::Changed;
  out.content = {format};
  AppendBigEndian(out.content, static_cast<uint32_t>(placed), width);
  return out;
}

}  // namespace tarnwick
