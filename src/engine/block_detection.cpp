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

// The tags behind the audio follow each other up to the end of the file: a Lyrics3 tag ends at the
// end or where the ID3v1 tag begins. Two found tags that do not fit that way mean that one of them
// is bytes of the other ("TAG" in the lyrics, a Lyrics3 tag in the ID3v1 fields), or that the
// Lyrics3 tag lacks the 128-byte ID3v1 tag its marker left room for. That one is no block of its
// own, so that the writer neither copies a byte twice nor leaves out the bytes between them.
void FitTrailingBlocks(SourceLayout& layout) {
  BlockPlace& lyrics3 = layout.Blocks[SourceBlock::Lyrics3];
  BlockPlace& id3v1 = layout.Blocks[SourceBlock::Id3v1];
  if (!lyrics3.found) return;
  const int64_t lyricsEnd = lyrics3.offset + lyrics3.size;
  if (lyricsEnd == (id3v1.found ? id3v1.offset : layout.FileSize)) return;
  if (id3v1.found && lyricsEnd == layout.FileSize && id3v1.offset > lyrics3.offset) {
    id3v1 = NoBlocksFound()[SourceBlock::Id3v1];
  } else {
    lyrics3 = NoBlocksFound()[SourceBlock::Lyrics3];
  }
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
    BlockPlace& lyrics3 = layout.Blocks[SourceBlock::Lyrics3];
    if (readCount < static_cast<int64_t>(kLyricsBeginBytes)) continue;
    if (!file.ReadAt(windowStart, buffer.data(), static_cast<size_t>(readCount))) return false;
    const int64_t lastPosition = std::min(readCount, window) - static_cast<int64_t>(kLyricsBeginBytes);
    const uint8_t* bytes = buffer.data();
    for (int64_t p = 0; p <= lastPosition; ++p) {
      if (bytes[p] == 'L' && Matches(bytes + p, "LYRICSBEGIN", kLyricsBeginBytes)) {
        lyrics3.found = true;
        lyrics3.offset = windowStart + p;
        lyrics3.size = markerOffset - lyrics3.offset + static_cast<int64_t>(kLyrics3MarkerBytes);
        break;
      }
    }
    if (lyrics3.found) break;
  }

  // ID3v1: "TAG" 129 down to 125 bytes before the end (a few stray bytes may follow a tag).
  if (size > 130) {
    uint8_t tail[7];
    if (!file.ReadAt(size - 129, tail, sizeof tail)) return false;
    for (int k = 0; k <= 4; ++k) {
      if (Matches(tail + k, "TAG", 3)) {
        const int64_t offset = size - 129 + k;
        layout.Blocks[SourceBlock::Id3v1] = {true, offset, size - offset};
        break;
      }
    }
  }
  FitTrailingBlocks(layout);
  return true;
}

std::string DetectHeaderBlocks(SourceFile& file, ScanBuffer& buffer, SourceLayout& layout,
                               const ContinueQuestion& continueAfterBadRiff) {
  bool readError = false;
  const uint8_t* head = buffer.data();
  int64_t p = 0;
  BlockPlace& id3v2 = layout.Blocks[SourceBlock::Id3v2];
  BlockPlace& riff = layout.Blocks[SourceBlock::Riff];
  while (true) {
    // ID3v2 at p: "ID3", version, revision, flags, four size bytes.
    if (!id3v2.found && LoadHead(file, buffer, p, 10, readError) == 10 && Matches(head + p, "ID3", 3)) {
      const uint8_t* b = head + p;
      // The size bytes are taken as they stand, without clearing their top bits.
      int64_t tagSize = int64_t{b[9]} + int64_t{b[8]} * 128 + int64_t{b[7]} * 16384 + int64_t{b[6]} * 2097152 + 10;
      if (tagSize > 0 && tagSize <= kId3v2SizeLimit && b[3] != 0xFF && b[4] != 0xFF) {
        if ((b[5] & 0x10) && b[3] > 3) tagSize += 10;  // footer
        id3v2 = {true, p, tagSize};
        p += tagSize;
      } else {
        // Not a tag after all: the scan looks for frames from the "ID3" on.
        id3v2 = {};
        break;
      }
    }
    if (readError) return kDiskErrorText;

    // RIFF at p (only where it lies inside the head window: behind a tag that runs past the window
    // there is no RIFF header).
    if (riff.found || LoadHead(file, buffer, p, 4, readError) != 4 || !Matches(head + p, "RIFF", 4)) break;
    riff.found = true;
    riff.offset = p;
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
      p = riff.offset + kRiffSkipWithoutData;
      riff.size = kRiffSkipWithoutData;
      break;
    }
    p = dataAt + 8;
    riff.size = p - riff.offset;
    if (id3v2.found) break;
  }
  if (readError) return kDiskErrorText;
  layout.ScanStart = p;
  // The tags behind the audio never begin among the blocks in front of it: a "TAG" or
  // "LYRICSBEGIN" found there is bytes of the ID3v2 tag or the RIFF header (a file of a frame or two
  // behind them). Taken for a tag, it would end the audio before the scan starts.
  for (const SourceBlock tail : {SourceBlock::Lyrics3, SourceBlock::Id3v1}) {
    if (layout.Blocks[tail].found && layout.Blocks[tail].offset < p) layout.Blocks[tail] = NoBlocksFound()[tail];
  }
  return {};
}

int64_t AudioEnd(const SourceLayout& layout) {
  int64_t end = layout.FileSize;
  if (const BlockPlace& id3v1 = layout.Blocks[SourceBlock::Id3v1]; id3v1.found) end = id3v1.offset;
  if (const BlockPlace& lyrics3 = layout.Blocks[SourceBlock::Lyrics3]; lyrics3.found && lyrics3.offset < end) {
    end = lyrics3.offset;
  }
  return end;
}

void CompleteLayout(const FrameTable& table, int64_t workingFirstFrameOffset, SourceLayout& layout) {
  layout.FirstFrameOffset = workingFirstFrameOffset;
  if (layout.FirstFrameOffset == -1 && table.Count > 0) layout.FirstFrameOffset = table.Frames[0].framepos;
  BlockPlace& unknown = layout.Blocks[SourceBlock::UnknownHeader];
  unknown.found = layout.ScanStart != layout.FirstFrameOffset;
  if (unknown.found) {
    unknown.offset = layout.ScanStart;
    unknown.size = layout.FirstFrameOffset - layout.ScanStart;
  }
}

void DetectUnknownFooter(FrameTable& table, SourceLayout& layout) {
  frametype& last = table.Frames[static_cast<size_t>(table.Count - 1)];
  const int64_t end = AudioEnd(layout);
  const int64_t length = std::clamp<int64_t>(end - last.framepos, 0, std::numeric_limits<int32_t>::max());
  last.framelen = static_cast<int32_t>(length);
  const int64_t surplus = int64_t{last.framelen} - last.estimatedlen;
  // A free-format frame's announced length is only a step, so only a large surplus is data.
  BlockPlace& unknown = layout.Blocks[SourceBlock::UnknownFooter];
  unknown.found = last.kbps == 0 ? surplus >= 1024 : surplus > 2;
  if (!unknown.found) return;
  unknown.offset = last.framepos + last.estimatedlen;
  unknown.size = end - unknown.offset;
  last.framelen = static_cast<int32_t>(std::max<int64_t>(0, last.framelen - unknown.size));
}

}  // namespace tarnwick
