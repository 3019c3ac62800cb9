// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/chapter_frames.h"

#include <algorithm>

#include "tags/id3v2_bytes.h"

namespace tarnwick {
namespace {

// A text ended by 0x00 at `at`; false when there is no terminator.
bool ReadTerminated(std::span<const uint8_t> content, size_t& at, std::string& text) {
  const auto rest = content.subspan(at);
  const auto zero = std::find(rest.begin(), rest.end(), 0);
  if (zero == rest.end()) return false;
  text.assign(rest.begin(), zero);
  at += text.size() + 1;
  return true;
}

}  // namespace

std::optional<ChapterHead> ReadChapterHead(std::span<const uint8_t> content) {
  ChapterHead head;
  size_t pos = 0;
  if (!ReadTerminated(content, pos, head.element) || content.size() - pos < 16) return std::nullopt;
  head.startMs = ReadBigEndian(content.subspan(pos, 4));
  head.endMs = ReadBigEndian(content.subspan(pos + 4, 4));
  head.startOffset = ReadBigEndian(content.subspan(pos + 8, 4));
  head.endOffset = ReadBigEndian(content.subspan(pos + 12, 4));
  head.headBytes = pos + 16;
  return head;
}

ShiftedContent ShiftChapter(std::span<const uint8_t> content, const TimelineShift& timeline) {
  const std::optional<ChapterHead> head = ReadChapterHead(content);
  if (!head) return ShiftedContent::Unreadable("its element ID or times cannot be read");
  ShiftedContent out;
  out.change.element = head->element;
  out.change.oldStartMs = out.change.newStartMs = head->startMs;
  out.change.oldEndMs = out.change.newEndMs = head->endMs;
  if (!timeline.audioChanged) return out;

  const ClockShift& clock = timeline.ms;
  const int64_t start = Moved(head->startMs, clock);
  const int64_t end = Moved(head->endMs, clock);
  // Wholly inside what was cut off at the beginning (a chapter that ends where the audio now
  // starts included) or at the end.
  const bool cutAtStart = end <= 0 && start < 0;
  const bool cutAtEnd = clock.length != kLengthUnknown && start >= clock.length && end > clock.length;
  if (cutAtStart || cutAtEnd) {
    out.verdict = ShiftedContent::Verdict::Removed;
    out.change.removed = true;
    out.change.newStartMs = out.change.newEndMs = -1;
    return out;
  }
  // Times past 32 bits (silence added in front of a chapter near the end of that range) stop there.
  const auto stamp = [&](int64_t moved) {
    return static_cast<uint32_t>(std::min<int64_t>(Clamped(moved, clock), kOffsetNotUsed));
  };
  out.change.newStartMs = stamp(start);
  out.change.newEndMs = stamp(end);
  std::vector<uint8_t> rewritten(content.begin(), content.begin() + static_cast<ptrdiff_t>(head->headBytes - 16));
  AppendBigEndian(rewritten, stamp(start), 4);
  AppendBigEndian(rewritten, stamp(end), 4);
  AppendBigEndian(rewritten, kOffsetNotUsed, 4);
  AppendBigEndian(rewritten, kOffsetNotUsed, 4);
  rewritten.insert(rewritten.end(), content.begin() + static_cast<ptrdiff_t>(head->headBytes), content.end());
  if (!std::equal(content.begin(), content.end(), rewritten.begin(), rewritten.end())) {
    out.verdict = ShiftedContent::Verdict::Changed;
    out.content = std::move(rewritten);
  }
  return out;
}

std::optional<TocHead> ReadTocHead(std::span<const uint8_t> content) {
  TocHead head;
  size_t pos = 0;
  if (!ReadTerminated(content, pos, head.element) || content.size() - pos < 2) return std::nullopt;
  head.flags = content[pos];
  const uint8_t count = content[pos + 1];
  pos += 2;
  for (uint8_t k = 0; k < count; ++k) {
    std::string child;
    if (!ReadTerminated(content, pos, child)) return std::nullopt;
    head.children.push_back(std::move(child));
  }
  head.headBytes = pos;
  return head;
}

std::vector<uint8_t> WriteToc(std::span<const uint8_t> content, const TocHead& head,
                              const std::vector<std::string>& children) {
  std::vector<uint8_t> out(head.element.begin(), head.element.end());
  out.push_back(0);
  out.push_back(head.flags);
  out.push_back(static_cast<uint8_t>(children.size()));
  for (const std::string& child : children) {
    out.insert(out.end(), child.begin(), child.end());
    out.push_back(0);
  }
  out.insert(out.end(), content.begin() + static_cast<ptrdiff_t>(head.headBytes), content.end());
  return out;
}

}  // namespace tarnwick
