// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/block_detection.h"

#include <gtest/gtest.h>

#include "analysis_harness.h"

namespace tarnwick::testing {
namespace {

constexpr int kFrames = 20;
constexpr int64_t kFrameBytes = 417;  // 128 kbps, 44.1 kHz
// 20 frames of 417 bytes make 8340 bytes of audio.
constexpr int64_t kAudioBytes = kFrames * kFrameBytes;

// Frames of the default FrameSpec, back to back.
std::vector<uint8_t> Audio() { return RepeatFrame({}, kFrames); }

// "ID3", version, revision, flags, size bytes as given, then `body` bytes.
std::vector<uint8_t> Id3v2(uint8_t major, uint8_t flags, std::array<uint8_t, 4> size, size_t body) {
  std::vector<uint8_t> tag = {'I', 'D', '3', major, 0, flags, size[0], size[1], size[2], size[3]};
  tag.resize(tag.size() + body, 0x20);
  return tag;
}

// "RIFF" + "WAVEfmt " stuff with the "data" chunk name `dataAt` bytes behind "RIFF".
std::vector<uint8_t> Riff(size_t dataAt, size_t total) {
  // Filler of 0x01 spells no name and no frame sync. "data" is written only where all four bytes
  // fit, so Riff(600, 600) has none.
  std::vector<uint8_t> riff = Filler(total, 0x01);
  std::copy_n("RIFF", 4, riff.begin());
  if (dataAt + 4 <= total) std::copy_n("data", 4, riff.begin() + static_cast<long>(dataAt));
  return riff;
}

std::vector<uint8_t> Id3v1() {
  // A 128-byte ID3v1 tag: TAG followed by spaces.
  auto tag = Filler(128, 0x20);
  std::copy_n("TAG", 3, tag.begin());
  return tag;
}

std::vector<uint8_t> Lyrics3v2(size_t body) {
  // The whole tag is body + 26 bytes, so a body of 40 gives 66. The size field reads 000123
  // whatever the body is.
  auto tag = Bytes("LYRICSBEGIN");
  const auto filler = Filler(body, 'x');
  tag.insert(tag.end(), filler.begin(), filler.end());
  const auto end = Bytes("000123LYRICS200");
  tag.insert(tag.end(), end.begin(), end.end());
  return tag;
}

std::vector<uint8_t> Truncate(std::vector<uint8_t> bytes, size_t size) {
  // Returns a copy resized to size: cut short, or padded with zeros.
  bytes.resize(size);
  return bytes;
}

// What one case expects of the layout. The defaults describe bare frames, with no header and no
// trailing block.
struct Expected {
  int64_t scanStart = 0;
  int64_t firstFrameOffset = 0;
  int64_t unknownHeaderSize = -1;  // -1: none
  bool id3v2Found = false;
  // Counts the 10-byte header and any footer, and is 0 when no tag is found.
  int64_t id3v2Size = 0;
  bool riffFound = false;
  // Bytes up to and including the data chunk's name and its four size bytes, so data at 36 gives
  // 44. It is 517 when the name lies past offset 516.
  int64_t riffSize = 0;
  uint8_t lyrics3Version = 0;
  // The layout is checked to report offset -1 and size 0 for a Lyrics3 or ID3v1 block it did not
  // find.
  int64_t lyrics3Offset = -1;
  int64_t lyrics3Size = 0;
  int64_t id3v1Offset = -1;
  int64_t unknownFooterSize = -1;  // -1: none
  int64_t audioEnd = 0;
};

// Bytes with `text` written at `at`.
std::vector<uint8_t> WithText(std::vector<uint8_t> bytes, size_t at, const std::string& text) {
  // Overwrites in place; text must fit inside bytes from at onward.
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(at));
  return bytes;
}

// Each case runs in both modes through the harness, which also checks the in-memory source. The
// layout must hold exactly the blocks listed, and all 20 frames must be found.
TEST(BlockDetection, HeaderAndTrailingBlocks) {
  // Lyrics3v2(40) is 66 bytes and Lyrics3v2(200) is 226.
  const auto lyrics = Lyrics3v2(40);
  const int64_t lyricsSize = static_cast<int64_t>(lyrics.size());
  const auto longLyrics = Lyrics3v2(200);
  const int64_t longLyricsSize = static_cast<int64_t>(longLyrics.size());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Expected e;
  } cases[] = {
      {"frames only", Audio(), {.audioEnd = kAudioBytes}},
      {"ID3v2 size 00 00 02 01",
       Concat({Id3v2(3, 0, {0, 0, 2, 1}, 257), Audio()}),
       {.scanStart = 267,
        .firstFrameOffset = 267,
        .id3v2Found = true,
        .id3v2Size = 267,
        .audioEnd = 267 + kAudioBytes}},
      {"ID3v2.4 with footer",
       Concat({Id3v2(4, 0x10, {0, 0, 2, 1}, 267), Audio()}),
       {.scanStart = 277,
        .firstFrameOffset = 277,
        .id3v2Found = true,
        .id3v2Size = 277,
        .audioEnd = 277 + kAudioBytes}},
      {"ID3v2.3 footer flag ignored",
       Concat({Id3v2(3, 0x10, {0, 0, 2, 1}, 257), Audio()}),
       {.scanStart = 267,
        .firstFrameOffset = 267,
        .id3v2Found = true,
        .id3v2Size = 267,
        .audioEnd = 267 + kAudioBytes}},
      {"ID3v2 of size 0 is valid",
       Concat({Id3v2(3, 0, {0, 0, 0, 0}, 0), Audio()}),
       {.scanStart = 10, .firstFrameOffset = 10, .id3v2Found = true, .id3v2Size = 10, .audioEnd = 10 + kAudioBytes}},
      {"ID3v2 version FF is no tag",
       Concat({Id3v2(0xFF, 0, {0, 0, 0, 0}, 0), Audio()}),
       {.scanStart = 0, .firstFrameOffset = 10, .unknownHeaderSize = 10, .audioEnd = 10 + kAudioBytes}},
      {"RIFF with data at 36, then ID3v2",
       Concat({Riff(36, 44), Id3v2(3, 0, {0, 0, 0, 20}, 20), Audio()}),
       {.scanStart = 74,
        .firstFrameOffset = 74,
        .id3v2Found = true,
        .id3v2Size = 30,
        .riffFound = true,
        .riffSize = 44,
        .audioEnd = 74 + kAudioBytes}},
      {"ID3v2, then RIFF",
       Concat({Id3v2(3, 0, {0, 0, 0, 20}, 20), Riff(36, 44), Audio()}),
       {.scanStart = 74,
        .firstFrameOffset = 74,
        .id3v2Found = true,
        .id3v2Size = 30,
        .riffFound = true,
        .riffSize = 44,
        .audioEnd = 74 + kAudioBytes}},
      {"data at RIFF + 516",
       Concat({Riff(516, 524), Audio()}),
       {.scanStart = 524, .firstFrameOffset = 524, .riffFound = true, .riffSize = 524, .audioEnd = 524 + kAudioBytes}},
      {"data at RIFF + 517 is out of reach",
       Concat({Riff(517, 530), Audio()}),
       {.scanStart = 517,
        .firstFrameOffset = 530,
        .unknownHeaderSize = 13,
        .riffFound = true,
        .riffSize = 517,
        .audioEnd = 530 + kAudioBytes}},
      {"junk in front",
       Concat({Filler(100), Audio()}),
       {.scanStart = 0, .firstFrameOffset = 100, .unknownHeaderSize = 100, .audioEnd = 100 + kAudioBytes}},
      {"Lyrics3 v2 then ID3v1",
       Concat({Audio(), lyrics, Id3v1()}),
       {.lyrics3Version = 2,
        .lyrics3Offset = kAudioBytes,
        .lyrics3Size = lyricsSize,
        .id3v1Offset = kAudioBytes + lyricsSize,
        .audioEnd = kAudioBytes}},
      // The tags behind the audio must follow each other to the end of the file: where the two
      // found overlap or leave bytes between them, one is not a tag of its own.
      {"Lyrics3 v2 without the ID3v1 its marker leaves room for",
       Concat({Audio(), lyrics, Filler(128)}),
       {.lyrics3Version = 2, .unknownFooterSize = lyricsSize + 128, .audioEnd = kAudioBytes + lyricsSize + 128}},
      {"Lyrics3 v2, three bytes, then a 125-byte ID3v1",
       Concat({Audio(), lyrics, Filler(3), Truncate(Id3v1(), 125)}),
       {.lyrics3Version = 2,
        .id3v1Offset = kAudioBytes + lyricsSize + 3,
        .unknownFooterSize = lyricsSize + 3,
        .audioEnd = kAudioBytes + lyricsSize + 3}},
      {"TAG in the lyrics of a Lyrics3 tag at the end",
       Concat({Audio(), WithText(longLyrics, longLyrics.size() - 128, "TAG")}),
       {.lyrics3Version = 2, .lyrics3Offset = kAudioBytes, .lyrics3Size = longLyricsSize, .audioEnd = kAudioBytes}},
      {"Lyrics3 v1 in the fields of an ID3v1 tag",
       Concat({Audio(), WithText(WithText(Id3v1(), 3, "LYRICSBEGIN"), 119, "LYRICSEND")}),
       {.lyrics3Version = 1, .id3v1Offset = kAudioBytes, .audioEnd = kAudioBytes}},
      {"LYRICSEND without LYRICSBEGIN",
       Concat({Audio(), Filler(300), Bytes("LYRICSEND")}),
       {.lyrics3Version = 1, .unknownFooterSize = 309, .audioEnd = kAudioBytes + 309}},
      {"TAG 129 bytes before the end",
       Concat({Audio(), Id3v1(), Filler(1)}),
       {.id3v1Offset = kAudioBytes, .audioEnd = kAudioBytes}},
      {"TAG 124 bytes before the end",
       Concat({Audio(), Truncate(Id3v1(), 124)}),
       {.unknownFooterSize = 124, .audioEnd = kAudioBytes + 124}},
      {"unknown footer", Concat({Audio(), Filler(100)}), {.unknownFooterSize = 100, .audioEnd = kAudioBytes + 100}},
      {"two stray bytes are part of the last frame", Concat({Audio(), Filler(2)}), {.audioEnd = kAudioBytes + 2}},
  };
  for (const Case& c : cases) {
    for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
      const Analysis a = AnalyzeBytes(c.bytes, mode);
      ASSERT_TRUE(a.outcome.Ok()) << c.name << ": " << a.outcome.text;
      const SourceLayout& l = a.state.Layout;
      const Expected& e = c.e;
      SCOPED_TRACE(c.name);
      EXPECT_EQ(l.FileSize, static_cast<int64_t>(c.bytes.size()));
      // ScanStart is where the known header blocks end, and FirstFrameOffset lies past any junk
      // behind them. For example, 100 bytes of junk give ScanStart 0, FirstFrameOffset 100 and an
      // unknown header of 100 bytes at 0.
      EXPECT_EQ(l.ScanStart, e.scanStart);
      EXPECT_EQ(l.FirstFrameOffset, e.firstFrameOffset);
      EXPECT_EQ(l.Blocks[SourceBlock::UnknownHeader].found, e.unknownHeaderSize >= 0);
      if (e.unknownHeaderSize >= 0) {
        EXPECT_EQ(l.Blocks[SourceBlock::UnknownHeader].offset, e.scanStart);
        EXPECT_EQ(l.Blocks[SourceBlock::UnknownHeader].size, e.unknownHeaderSize);
      }
      EXPECT_EQ(l.Blocks[SourceBlock::Id3v2].found, e.id3v2Found);
      // Checked even when the tag is absent, in which case the size reported is 0.
      EXPECT_EQ(l.Blocks[SourceBlock::Id3v2].size, e.id3v2Size);
      EXPECT_EQ(l.Blocks[SourceBlock::Riff].found, e.riffFound);
      if (e.riffFound) {
        EXPECT_EQ(l.Blocks[SourceBlock::Riff].size, e.riffSize);
      }
      EXPECT_EQ(l.Lyrics3Version, e.lyrics3Version);
      EXPECT_EQ(l.Blocks[SourceBlock::Lyrics3].found, e.lyrics3Offset >= 0);
      EXPECT_EQ(l.Blocks[SourceBlock::Lyrics3].offset, e.lyrics3Offset);
      EXPECT_EQ(l.Blocks[SourceBlock::Lyrics3].size, e.lyrics3Size);
      EXPECT_EQ(l.Blocks[SourceBlock::Id3v1].found, e.id3v1Offset >= 0);
      EXPECT_EQ(l.Blocks[SourceBlock::Id3v1].offset, e.id3v1Offset);
      if (e.id3v1Offset >= 0) {
        // The ID3v1 block runs to the end of the file, so TAG 129 bytes before the end makes a
        // 129-byte block. TAG 124 bytes before the end is too short to be one.
        EXPECT_EQ(l.Blocks[SourceBlock::Id3v1].size, l.FileSize - e.id3v1Offset);
      }
      EXPECT_EQ(AudioEnd(l), e.audioEnd);
      EXPECT_EQ(l.Blocks[SourceBlock::UnknownFooter].found, e.unknownFooterSize >= 0);
      if (e.unknownFooterSize >= 0) {
        // The unknown footer ends at the audio end, so 100 filler bytes give offset 8340 and audio
        // end 8440.
        EXPECT_EQ(l.Blocks[SourceBlock::UnknownFooter].offset, e.audioEnd - e.unknownFooterSize);
        EXPECT_EQ(l.Blocks[SourceBlock::UnknownFooter].size, e.unknownFooterSize);
      }
      ASSERT_EQ(a.state.Frames.Count, kFrames);
      const frametype& last = a.state.Frames.Frames.back();
      // The frames plus any unknown footer fill exactly to the audio end. With two stray bytes and
      // no footer, the last frame's length takes them in: 417 + 2 = 419.
      EXPECT_EQ(last.framepos + last.framelen + (e.unknownFooterSize >= 0 ? e.unknownFooterSize : 0), e.audioEnd);
    }
  }
}

// A file of one short frame behind an ID3v2 tag: the 128 bytes in front of the end reach into the
// tag, where "TAG" and "LYRICSBEGIN" are the tag's bytes, not tags behind the audio.
TEST(BlockDetection, TagsBehindTheAudioNeverBeginInTheHead) {
  const auto frame = BuildFrame({.bitrateIndex = 1});  // 104 bytes
  // Size bytes {0, 0, 2, 34} give 2 * 128 + 34 = 290 bytes of body, 300 with the header.
  const auto head = Id3v2(3, 0, {0, 0, 2, 34}, 290);   // 300 bytes
  const auto marker = Bytes("000123LYRICS200");
  // The frame ends at 404, so the 128 bytes before the end start at 276, inside the 300-byte head.
  const int64_t frameEnd = 300 + static_cast<int64_t>(frame.size());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t lyrics3Version;
    int64_t unknownFooterSize;  // -1: none
  } cases[] = {
      {"TAG 128 bytes before the end", Concat({WithText(head, frameEnd - 128, "TAG"), frame}), 0, -1},
      {"LYRICSBEGIN in the tag, the marker behind the frame",
       Concat({WithText(head, 100, "LYRICSBEGIN"), frame, marker}), 2, static_cast<int64_t>(marker.size())},
  };
  // In the second case only the marker is found. Lyrics3Version reads 2, but no Lyrics3 block is
  // placed, and the marker's 15 bytes become an unknown footer.
  for (const Case& c : cases) {
    for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
      SCOPED_TRACE(c.name);
      const Analysis a = AnalyzeBytes(c.bytes, mode);
      ASSERT_TRUE(a.outcome.Ok()) << a.outcome.text;
      const SourceLayout& l = a.state.Layout;
      // The frame search starts right after the ID3v2 tag.
      EXPECT_EQ(l.ScanStart, 300);
      EXPECT_FALSE(l.Blocks[SourceBlock::Id3v1].found);
      EXPECT_FALSE(l.Blocks[SourceBlock::Lyrics3].found);
      EXPECT_EQ(l.Lyrics3Version, c.lyrics3Version);
      // Nothing is taken as a trailing tag, so the audio runs to the end of the file.
      EXPECT_EQ(AudioEnd(l), l.FileSize);
      EXPECT_EQ(l.Blocks[SourceBlock::UnknownFooter].found, c.unknownFooterSize >= 0);
      if (c.unknownFooterSize >= 0) {
        EXPECT_EQ(l.Blocks[SourceBlock::UnknownFooter].size, c.unknownFooterSize);
      }
      EXPECT_EQ(a.state.Frames.Count, 1);
    }
  }
}

TEST(BlockDetection, RiffWithoutDataChunkByOnErrorChoice) {
  // A 600-byte RIFF block with no "data" name, followed by frames. How this is treated depends on
  // the mode and the on-error choice, and batch mode goes on even with Fail.
  const auto bytes = Concat({Riff(600, 600), Audio()});
  struct Case {
    AnalysisMode mode;
    uint8_t onError;
    std::deque<int> answers;
    bool ok;
    size_t questions;
  } cases[] = {
      {AnalysisMode::SingleFile, OnError::Fail, {}, false, 0},
      {AnalysisMode::SingleFile, OnError::Prompt, {MessageAnswer::No}, false, 1},
      {AnalysisMode::SingleFile, OnError::Prompt, {MessageAnswer::Yes}, true, 1},
      {AnalysisMode::SingleFile, OnError::TryToContinue, {}, true, 0},
      {AnalysisMode::Batch, OnError::Fail, {}, true, 0},
  };
  for (const Case& c : cases) {
    FakeUserPort port;
    port.answers = c.answers;
    const Analysis a = AnalyzeBytes(bytes, c.mode, c.onError, port);
    EXPECT_EQ(a.outcome.Ok(), c.ok);
    // A refusal, whether by Fail or by answering No, ends with the RIFF text.
    if (!c.ok) {
      EXPECT_EQ(a.outcome.text, "RIFF header doesn't seem to be of an mp3 file.");
    }
    // Only the Prompt choice asks, and it asks once.
    ASSERT_EQ(port.messages.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(port.messages[0].text, "Improper or unknown header format.\r\nTry to continue processing?");
      EXPECT_EQ(port.messages[0].caption, "Error");
      EXPECT_EQ(port.messages[0].style, 36);
    }
    if (c.ok) {
      // When the analysis goes on, the frame search starts at 517, the length the RIFF block takes
      // when no data chunk is found, so the rest of the 600 bytes lie in front of the frames.
      EXPECT_EQ(a.state.Layout.ScanStart, 517);
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing
