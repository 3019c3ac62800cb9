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

// The head of the file: the first kHeaderReadLimit bytes (or the whole file when it is shorter),
// read into the buffer at the same index as they are needed. Bytes outside it are never read nor
// looked at. The first failed read is kept; every later one reads nothing.
class Head {
 public:
  Head(const ByteSource& source, ScanBuffer& buffer)
      : source_(source), bytes_(buffer.data()), limit_(std::min(source.Size(), kHeaderReadLimit)) {}

  // Reads bytes [offset, offset + count) and returns how many of them lie inside the head.
  int64_t Load(int64_t offset, int64_t count) {
    if (!failure_.Ok() || offset < 0 || offset >= limit_) return 0;
    const int64_t available = std::min(count, limit_ - offset);
    failure_ = source_.ReadAt(offset, {bytes_ + offset, static_cast<size_t>(available)});
    return failure_.Ok() ? available : 0;
  }
  const uint8_t* At(int64_t offset) const { return bytes_ + offset; }
  const Outcome& Failure() const { return failure_; }

 private:
  const ByteSource& source_;
  uint8_t* bytes_;
  int64_t limit_;
  Outcome failure_;
};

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

// Lyrics3: the end marker right at the end, or in front of a 128-byte ID3v1 tag, and
// "LYRICSBEGIN" within the version's window in front of it.
Outcome FindLyrics3(const ByteSource& source, ScanBuffer& buffer, SourceLayout& layout) {
  const int64_t size = layout.FileSize;
  for (const int64_t distance : {int64_t{9}, int64_t{137}}) {
    if (size <= distance) break;
    const int64_t markerOffset = size - distance;
    std::array<uint8_t, kLyrics3MarkerBytes> marker{};
    if (Outcome read = source.ReadAt(markerOffset, marker); !read.Ok()) return read;
    const bool v2 = Matches(marker.data(), "LYRICS200", 9);
    if (!v2 && !Matches(marker.data(), "LYRICSEND", 9)) continue;
    layout.Lyrics3Version = v2 ? 2 : 1;
    layout.Lyrics3MarkerOffset = markerOffset;
    const int64_t window = v2 ? kLyrics3V2Window : kLyrics3V1Window;
    const int64_t windowStart = std::max<int64_t>(0, size - window);
    const int64_t readCount = markerOffset - windowStart;
    if (readCount < static_cast<int64_t>(kLyricsBeginBytes)) continue;
    if (Outcome read = source.ReadAt(windowStart, {buffer.data(), static_cast<size_t>(readCount)}); !read.Ok()) {
      return read;
    }
    const int64_t lastPosition = std::min(readCount, window) - static_cast<int64_t>(kLyricsBeginBytes);
    const uint8_t* bytes = buffer.data();
    for (int64_t p = 0; p <= lastPosition; ++p) {
      if (bytes[p] == 'L' && Matches(bytes + p, "LYRICSBEGIN", kLyricsBeginBytes)) {
        const int64_t offset = windowStart + p;
        layout.Blocks[SourceBlock::Lyrics3] = {true, offset,
                                               markerOffset - offset + static_cast<int64_t>(kLyrics3MarkerBytes)};
        return Outcome::Success();
      }
    }
  }
  return Outcome::Success();
}

// ID3v1: "TAG" 129 down to 125 bytes before the end (a few stray bytes may follow a tag).
Outcome FindId3v1(const ByteSource& source, SourceLayout& layout) {
  const int64_t size = layout.FileSize;
  if (size <= 130) return Outcome::Success();
  std::array<uint8_t, 7> tail{};
  if (Outcome read = source.ReadAt(size - 129, tail); !read.Ok()) return read;
  for (int k = 0; k <= 4; ++k) {
    if (Matches(tail.data() + k, "TAG", 3)) {
      const int64_t offset = size - 129 + k;
      layout.Blocks[SourceBlock::Id3v1] = {true, offset, size - offset};
      break;
    }
  }
  return Outcome::Success();
}

// ID3v2 at p: "ID3", version, revision, flags, four size bytes. Returns where the tag ends, or p when
// there is none there. Bytes that start like a tag but are none leave it unfound.
int64_t FindId3v2(Head& head, int64_t p, BlockPlace& id3v2) {
  if (head.Load(p, 10) != 10 || !Matches(head.At(p), "ID3", 3)) return p;
  const uint8_t* b = head.At(p);
  // The size bytes are taken as they stand, without clearing their top bits.
  int64_t tagSize = int64_t{b[9]} + int64_t{b[8]} * 128 + int64_t{b[7]} * 16384 + int64_t{b[6]} * 2097152 + 10;
  if (tagSize <= 0 || tagSize > kId3v2SizeLimit || b[3] == 0xFF || b[4] == 0xFF) return p;
  if ((b[5] & 0x10) && b[3] > 3) tagSize += 10;  // footer
  id3v2 = {true, p, tagSize};
  return p + tagSize;
}

// A RIFF header at p (only where it lies inside the head: behind a tag that runs past it there is
// no RIFF header). Moves p behind it; `withData` tells whether it had a "data" chunk in reach. Fails
// with the RIFF error when it has none and the caller declines to go on.
Outcome FindRiff(Head& head, int64_t& p, BlockPlace& riff, const ContinueQuestion& continueAfterBadRiff,
                 bool& withData) {
  withData = false;
  if (head.Load(p, 4) != 4 || !Matches(head.At(p), "RIFF", 4)) return head.Failure();
  riff.found = true;
  riff.offset = p;
  const int64_t available = head.Load(p, kRiffDataSearchEnd + 4);
  if (!head.Failure().Ok()) return head.Failure();
  for (int64_t q = 4; q <= kRiffDataSearchEnd && q + 4 <= available; ++q) {
    if (Matches(head.At(p + q), "data", 4)) {
      p += q + 8;
      riff.size = p - riff.offset;
      withData = true;
      return Outcome::Success();
    }
  }
  if (!continueAfterBadRiff(kImproperHeaderText)) return Outcome::Failure(kRiffNotMp3Text);
  // The header's real size is unknown; the skipped bytes are counted as the header so that
  // removing it removes exactly what the scan passed over.
  p = riff.offset + kRiffSkipWithoutData;
  riff.size = kRiffSkipWithoutData;
  return Outcome::Success();
}

}  // namespace

SourceLayout EmptyLayout(int64_t fileSize) {
  SourceLayout layout;
  layout.FileSize = fileSize;
  return layout;
}

Outcome DetectTrailingBlocks(const ByteSource& source, ScanBuffer& buffer, SourceLayout& layout) {
  if (Outcome found = FindLyrics3(source, buffer, layout); !found.Ok()) return found;
  if (Outcome found = FindId3v1(source, layout); !found.Ok()) return found;
  FitTrailingBlocks(layout);
  return Outcome::Success();
}

Outcome DetectHeaderBlocks(const ByteSource& source, ScanBuffer& buffer, SourceLayout& layout,
                           const ContinueQuestion& continueAfterBadRiff) {
  Head head(source, buffer);
  BlockPlace& id3v2 = layout.Blocks[SourceBlock::Id3v2];
  BlockPlace& riff = layout.Blocks[SourceBlock::Riff];
  int64_t p = 0;
  // A tag and a RIFF header, in either order, each at most once.
  while (true) {
    if (!id3v2.found) {
      const int64_t behindTag = FindId3v2(head, p, id3v2);
      if (!head.Failure().Ok()) return head.Failure();
      // Bytes that start like a tag but are none: the scan looks for frames from the "ID3" on.
      if (behindTag == p && head.Load(p, 3) == 3 && Matches(head.At(p), "ID3", 3)) break;
      p = behindTag;
    }
    if (riff.found) break;
    bool withData = false;
    if (Outcome found = FindRiff(head, p, riff, continueAfterBadRiff, withData); !found.Ok()) return found;
    if (!withData || id3v2.found) break;
  }
  layout.ScanStart = p;
  // The tags behind the audio never begin among the blocks in front of it: a "TAG" or
  // "LYRICSBEGIN" found there is bytes of the ID3v2 tag or the RIFF header (a file of a frame or two
  // behind them). Taken for a tag, it would end the audio before the scan starts.
  for (const SourceBlock tail : {SourceBlock::Lyrics3, SourceBlock::Id3v1}) {
    if (layout.Blocks[tail].found && layout.Blocks[tail].offset < p) layout.Blocks[tail] = NoBlocksFound()[tail];
  }
  return Outcome::Success();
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
