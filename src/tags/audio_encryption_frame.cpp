// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/audio_encryption_frame.h"

#include <algorithm>
#include <vector>

#include "tags/id3v2_bytes.h"

namespace tarnwick {

ShiftedContent ShiftAudioEncryption(std::span<const uint8_t> content, const TimelineShift& timeline,
                                    const TimingShift& shift) {
  const auto zero = std::find(content.begin(), content.end(), 0);
  const size_t fieldsAt = static_cast<size_t>(zero - content.begin()) + 1;
  if (zero == content.end() || content.size() - fieldsAt < 4) {
    return ShiftedContent::Unreadable("its preview fields cannot be read");
  }
  const int64_t start = ReadBigEndian(content.subspan(fieldsAt, 2));
  const int64_t length = ReadBigEndian(content.subspan(fieldsAt + 2, 2));
  ShiftedContent out;
  if (length == 0) return out;  // no preview: nothing to move
  out.change.oldStartMs = out.change.newStartMs = MpegFramesToMs(start, shift);
  out.change.oldEndMs = out.change.newEndMs = MpegFramesToMs(start + length, shift);
  const ClockShift& clock = timeline.mpegFrames;
  if (!clock.known) return ShiftedContent::Unreadable("its preview counts MPEG frames and the frame size is not known");

  const int64_t newStart = Clamped(Moved(start, clock), clock);
  const int64_t newEnd = Clamped(Moved(start + length, clock), clock);
  int64_t newLength = newEnd - newStart;
  int64_t placedStart = newStart;
  // What no longer fits the 16-bit fields, or no longer exists, is no preview at all.
  if (newLength <= 0 || placedStart > 0xFFFF || newLength > 0xFFFF) placedStart = newLength = 0;
  if (placedStart == start && newLength == length) return out;
  out.change.newStartMs = MpegFramesToMs(placedStart, shift);
  out.change.newEndMs = MpegFramesToMs(placedStart + newLength, shift);
  out.verdict = ShiftedContent::Verdict::Changed;
  out.content.assign(content.begin(), content.begin() + static_cast<ptrdiff_t>(fieldsAt));
  AppendBigEndian(out.content, static_cast<uint32_t>(placedStart), 2);
  AppendBigEndian(out.content, static_cast<uint32_t>(newLength), 2);
  out.content.insert(out.content.end(), content.begin() + static_cast<ptrdiff_t>(fieldsAt + 4), content.end());
  return out;
}

}  // namespace tarnwick
