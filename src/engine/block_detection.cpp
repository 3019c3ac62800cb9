// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/block_detection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace tarnwick {
namespace {

constexpr int64_t kLyrics3V1Window = 5100;
constexpr int64_t kLyrics3V2Window = 301000;
constexpr size_t kLyrics3MarkerBytes = 9;
constexpr size_t kLyricsBeginBytes = 11;
constexpr int64_t kRiffSkipWithoutData = 517;  // how far past "RIFF" the scan starts when "data" is missing

bool Matches(const uint8_t* bytes, const char* text, size_t count) { return std::memcmp(bytes, text, count) == 0; }

// Reads bytes [offset, offset + count) of the file's head into the buffer at the same index and
// returns how many of them lie inside the head window (the first kHeaderReadLimit bytes, or the
// whole file when it is shorter). Bytes outside the window are never read nor looked at.
int64_t LoadHead(SourceFile& file, ScanBuffer& buffer, int64_t offset, int64_t count, bool& readError) {
  const int64_t limit = std::min(file.Size(), kHeaderReadLimit);
  if (offset < 0 || offset >= limit) return 0;
  const int64_t available = std::min(count, limit - offset);
  if (!file.ReadAt(offset, buffer.data() + offset, static_cast<size_t>(available))) readError = true;
  return readError ? 0 : available;
}

}  // namespace

SourceLayout EmptyLayout(int64_t fileSize) {
  SourceLayout layout;
  layout.FileSize = fileSize;
  return layout;
}

bool DetectTrailingBlocks(SourceFile& file, ScanBuffer& buffer, SourceLayout& layout) {
  const int64_t size = layout.FileSize;

  // Lyrics3: the end marker right at the end, or in front of a 128-byte ID3v1 tag.
  for (const int64_t distance : {int64_t{9}, int64_t{137}}) {
    if (size <= distance) break;
    const int64_t markerOffset = size - distance;
    uint8_t marker[kLyrics3MarkerBytes];
    if (!file.ReadAt(markerOffset, marker, sizeof marker)) return false;
    const bool v2 = Matches(marker, "LYRICS200", 9);
    if (!v2 && !Matches(marker, "LYRICSEND", 9)) continue;
    layout.Lyrics3Version = v2 ? 2 : 1;
    layout.Lyrics3MarkerOffset = markerOffset;
    const int64_t window = v2 ? kLyrics3V2Window : kLyrics3V1Window;
    const int64_t windowStart = std::max<int64_t>(0, size - window);
    const int64_t readCount = markerOffset - windowStart;
    if (readCount < static_cast<int64_t>(kLyricsBeginBytes)) continue;
    if (!file.ReadAt(windowStart, buffer.data(), static_cast<size_t>(readCount))) return false;
    const int64_t lastPosition =
        std::min(readCount, window) - static_cast<int64_t>(kLyricsBeginBytes);
    const uint8_t* bytes = buffer.data();
    for (int64_t p = 0; p <= lastPosition; ++p) {
      if (bytes[p] == 'L' && Matches(bytes + p, "LYRICSBEGIN", kLyricsBeginBytes)) {
        layout.Lyrics3Found = true;
        layout.Lyrics3Offset = windowStart + p;
        layout.Lyrics3Size = markerOffset - layout.Lyrics3Offset + static_cast<int64_t>(kLyrics3MarkerBytes);
        break;
      }
    }
    if (layout.Lyrics3Found) break;
  }

  // ID3v1: "TAG" 129 down to 125 bytes before the end (a few stray bytes may follow a tag).
  if (size > 130) {
    uint8_t tail[7];
    if (!file.ReadAt(size - 129, tail, sizeof tail)) return false;
    for (int k = 0; k <= 4; ++k) {
      if (Matches(tail + k, "TAG", 3)) {
        layout.Id3v1Found = true;
        layout.Id3v1Offset = size - 129 + k;
        layout.Id3v1Size = size - layout.Id3v1Offset;
        break;
      }
    }
  }
  return true;
}

std::string DetectHeaderBlocks(SourceFile& file, ScanBuffer& buffer, SourceLayout& layout,
                               const ContinueQuestion& continueAfterBadRiff) {
  bool readError = false;
  const uint8_t* head = buffer.data();
  int64_t p = 0;
  while (true) {
    // ID3v2 at p: "ID3", version, revision, flags, four size bytes.
    if (!layout.Id3v2Found && LoadHead(file, buffer, p, 10, readError) == 10 && Matches(head + p, "ID3", 3)) {
      const uint8_t* b = head + p;
      // The size bytes are taken as they stand, without clearing their top bits.
      int64_t tagSize = int64_t{b[9]} + int64_t{b[8]} * 128 + int64_t{b[7]} * 16384 + int64_t{b[6]} * 2097152 + 10;
      if (tagSize > 0 && tagSize <= kId3v2SizeLimit && b[3] != 0xFF && b[4] != 0xFF) {
        if ((b[5] & 0x10) && b[3] > 3) tagSize += 10;  // footer
        layout.Id3v2Found = true;
        layout.Id3v2Offset = p;
        layout.Id3v2Size = tagSize;
        p += tagSize;
      } else {
        // Not a tag after all: the scan looks for frames from the "ID3" on.
        layout.Id3v2Found = false;
        layout.Id3v2Offset = 0;
        layout.Id3v2Size = 0;
        break;
      }
    }
    if (readError) return kDiskErrorText;

    // RIFF at p (only where it lies inside the head window: behind a tag that runs past the window
    // there is no RIFF header).
    if (layout.RiffFound || LoadHead(file, buffer, p, 4, readError) != 4 || !Matches(head + p, "RIFF", 4)) break;
    layout.RiffFound = true;
    layout.RiffOffset = p;
    const int64_t available = LoadHead(file, buffer, p, kRiffDataSearchEnd + 4, readError);
    if (readError) return kDiskErrorText;
    int64_t dataAt = -1;
    for (int64_t q = 4; q <= kRiffDataSearchEnd && q + 4 <= available; ++q) {
      if (Matches(head + p + q, "data", 4)) {
        dataAt = p + q;
        break;
      }
    }
    if (dataAt < 0) {
      if (!continueAfterBadRiff(kImproperHeaderText)) return kRiffNotMp3Text;
      // The header's real size is unknown; the skipped bytes are counted as the header so that
      // removing it removes exactly what the scan passed over.
      p = layout.RiffOffset + kRiffSkipWithoutData;
      layout.RiffSize = kRiffSkipWithoutData;
      break;
    }
    p = dataAt + 8;
    layout.RiffSize = p - layout.RiffOffset;
    if (layout.Id3v2Found) break;
  }
  if (readError) return kDiskErrorText;
  layout.ScanStart = p;
  return {};
}

int64_t AudioEnd(const SourceLayout& layout) {
  int64_t end = layout.FileSize;
  if (layout.Id3v1Found) end = layout.Id3v1Offset;
  if (layout.Lyrics3Found && layout.Lyrics3Offset < end) end = layout.Lyrics3Offset;
  return end;
}

void CompleteLayout(const FrameTable& table, int64_t workingFirstFrameOffset, SourceLayout& layout) {
  layout.FirstFrameOffset = workingFirstFrameOffset;
  if (layout.FirstFrameOffset == -1 && table.Count > 0) layout.FirstFrameOffset = table.Frames[0].framepos;
  layout.UnknownHeaderFound = layout.ScanStart != layout.FirstFrameOffset;
  if (layout.UnknownHeaderFound) {
    layout.UnknownHeaderOffset = layout.ScanStart;
    layout.UnknownHeaderSize = layout.FirstFrameOffset - layout.ScanStart;
  }
}

void DetectUnknownFooter(FrameTable& table, SourceLayout& layout) {
  frametype& last = table.Frames[static_cast<size_t>(table.Count - 1)];
  const int64_t end = AudioEnd(layout);
  const int64_t length = std::clamp<int64_t>(end - last.framepos, 0, std::numeric_limits<int32_t>::max());
  last.framelen = static_cast<int32_t>(length);
  const int64_t surplus = int64_t{last.framelen} - last.estimatedlen;
  // A free-format frame's announced length is only a step, so only a large surplus is data.
  layout.UnknownFooterFound = last.kbps == 0 ? surplus >= 1024 : surplus > 2;
  if (!layout.UnknownFooterFound) return;
  layout.UnknownFooterOffset = last.framepos + last.estimatedlen;
  layout.UnknownFooterSize = end - layout.UnknownFooterOffset;
  last.framelen = static_cast<int32_t>(std::max<int64_t>(0, last.framelen - layout.UnknownFooterSize));
}

}  // namespace tarnwick
