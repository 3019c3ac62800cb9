// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analyze_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "analysis_harness.h"
#include "engine/block_detection.h"
#include "support/known_tag_bytes.h"

namespace tarnwick::testing {
namespace {

// The audio frames a real decoder counts in the file (it skips a seek-header frame as we do).
int DecoderFrameCount(const std::string& path) {
  // Asks ffprobe to read every packet and print only the stream's packet count: -count_packets
  // fills nb_read_packets, and csv=p=0 drops the section name so the output is a bare number.
  const std::string command =
      "ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" + path + "'";
  // popen runs the command through the shell. A pipe that cannot open, or output that is not a
  // number, gives -1, and the caller's check for more than 50 frames then fails the case instead
  // of matching by chance.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int count = -1;
  if (std::fscanf(pipe, "%d", &count) != 1) count = -1;
  pclose(pipe);
  return count;
}

// Each fixture is analysed in single-file mode and then in batch mode. The indices are the
// header's raw field values: frequencyIndex 0, 1 and 2 are 44.1, 48 and 32 kHz, channelMode 0, 1
// and 3 are stereo, joint stereo and mono, and bitrate indices 9, 7 and 5 are 128, 96 and 64 kbps.
// The VBR files expect bitrate index 0.
TEST(AnalyzeFile, RealFilesMatchDecoder) {
  struct Case {
    const char* file;
    uint8_t bitrateIndex, frequencyIndex, channelMode;
    bool id3v2, id3v1;
  } cases[] = {
      {"cbr128_joint_44k.mp3", 9, 0, 1, false, false}, {"cbr96_stereo_44k.mp3", 7, 0, 0, false, false},
      {"cbr64_mono_32k.mp3", 5, 2, 3, false, false},   {"vbr_joint_48k.mp3", 0, 1, 1, false, false},
      {"vbr_mono_44k.mp3", 0, 0, 3, false, false},     {"tagged_id3v2_id3v1_44k.mp3", 9, 0, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = FixturePath(c.file);
    const int expected = DecoderFrameCount(path);
    // More than 50 frames shows that ffprobe ran and read the file; a -1 from a missing tool stops
    // this case here.
    ASSERT_GT(expected, 50);
    FakeUserPort port;
    const Analysis single = AnalyzePath(path, AnalysisMode::SingleFile, OnError::Fail, port);
    ASSERT_TRUE(single.outcome.Ok()) << single.outcome.text;
    // A clean file must neither ask the user anything nor leave a warning.
    EXPECT_TRUE(port.messages.empty());
    EXPECT_TRUE(single.state.Warning.empty());
    const FileSummary& s = single.state.Summary;
    EXPECT_EQ(single.state.Frames.Count, expected);
    EXPECT_EQ(single.state.Frames.Frames.size(), static_cast<size_t>(expected));
    EXPECT_EQ(s.BitrateIndex, c.bitrateIndex);
    // The silence bitrate is expected one index below the main one, so 9 (128 kbps) gives 8. The
    // VBR files, whose main index is 0, expect 0.
    EXPECT_EQ(s.SilenceBitrateIndex, c.bitrateIndex ? c.bitrateIndex - 1 : 0);
    EXPECT_EQ(s.FrequencyIndex, c.frequencyIndex);
    EXPECT_EQ(s.MainFrequencyIndex, c.frequencyIndex);
    EXPECT_EQ(s.ChannelMode, c.channelMode);
    // Every decoded frame is counted at the file's one frequency index.
    EXPECT_EQ(s.FrequencyCounts[c.frequencyIndex], expected);
    // The play time must equal the frame count times the length of one frame at that rate, to
    // within 1e-9 s.
    EXPECT_NEAR(PlayTimeSeconds(s), expected * FrameTiming{.rateIndex = c.frequencyIndex}.FrameSeconds(), 1e-9);
    const SourceLayout& l = single.state.Layout;
    // Only the tag blocks the file name promises are found, and nothing is left over as an unknown
    // header or footer.
    EXPECT_EQ(l.Blocks[SourceBlock::Id3v2].found, c.id3v2);
    EXPECT_EQ(l.Blocks[SourceBlock::Id3v1].found, c.id3v1);
    EXPECT_FALSE(l.Blocks[SourceBlock::UnknownHeader].found);
    EXPECT_FALSE(l.Blocks[SourceBlock::UnknownFooter].found);
    // Record 0 is the first audio frame behind the seek-header frame the encoder wrote.
    EXPECT_EQ(l.FirstFrameOffset, l.ScanStart);
    const auto& last = single.state.Frames.Frames.back();
    // The last record ends exactly where the audio ends, so no stray bytes lie between the frames
    // and the trailing tags.
    EXPECT_EQ(last.framepos + last.framelen, AudioEnd(l));

    // Batch mode keeps the seek-header frame as record 0.
    const Analysis batch = AnalyzePath(path, AnalysisMode::Batch, OnError::Fail, port);
    ASSERT_TRUE(batch.outcome.Ok()) << batch.outcome.text;
    // The extra record is the seek-header frame, which the decoder's count leaves out.
    EXPECT_EQ(batch.state.Frames.Count, expected + 1);
    // Record 0 carries a seek-header kind in the bits of spec under KindMask.
    EXPECT_NE(batch.state.Frames.Frames[0].spec & SeekHeader::KindMask, 0);
    const frametype& seekFrame = batch.state.Frames.Frames[0];
    // The unary plus passes framepos to EXPECT_EQ as a plain integer value; the macro takes its
    // arguments by const reference.
    EXPECT_EQ(+seekFrame.framepos, l.FirstFrameOffset);
    // Single-file record 0 starts where the batch seek-header frame ends, so that mode skips
    // exactly that one frame.
    EXPECT_EQ(+single.state.Frames.Frames[0].framepos, +seekFrame.framepos + seekFrame.framelen);
    // A successful batch run leaves no batch note.
    EXPECT_TRUE(BatchNoteOf(batch.outcome, batch.state).empty());
  }
}

// mt19937 seeded with seed yields the same bytes on every run, so a failing seed reproduces. Each
// byte is the low 8 bits of one 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// Builds a minimal RIFF/WAVE file. The four size bytes after RIFF stay as dots and bytes 16 to 35
// are 0x10. "data" sits at 36, and from 40 on every byte is zero: a zero chunk size, then 20000
// silent sample bytes. No byte in it is 0xFF, so it holds no frame sync.
std::vector<uint8_t> Wav() {
  std::vector<uint8_t> wav = Bytes("RIFF....WAVEfmt ");
  wav.resize(36, 0x10);
  const auto data = Bytes("data");
  wav.insert(wav.end(), data.begin(), data.end());
  wav.resize(44 + 20000, 0);  // silent 16-bit samples
  return wav;
}

// The default FrameSpec gives 417-byte frames. A 255-byte cut therefore falls under the 256-byte
// minimum, and 20 frames less 100 bytes cuts the last frame short.
TEST(AnalyzeFile, BadInputEndsInErrorText) {
  const FrameSpec good;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* singleFailError;  // single-file mode, on-error choice Fail
    const char* batchError;       // nullptr: batch analysis succeeds
  } cases[] = {
      {"empty", {}, "Can't process files smaller than 0.25 KB!", "Can't process files smaller than 0.25 KB!"},
      {"255 bytes of frame", Truncate(BuildFrame(good), 255), "Can't process files smaller than 0.25 KB!",
       "Can't process files smaller than 0.25 KB!"},
      {"256 zero bytes", Filler(256, 0), "Doesn't seem like a 32-48 KHz mp3 file.",
       "Doesn't seem like a 32-48 KHz mp3 file."},
      {"WAV", Wav(), "Doesn't seem like a 32-48 KHz mp3 file.", "Doesn't seem like a 32-48 KHz mp3 file."},
      {"MPEG-2", RepeatFrame({.versionBits = 2}, 60), "Mpeg version 2 not supported.", "Mpeg version 2 not supported."},
      {"MPEG-2.5", RepeatFrame({.versionBits = 0}, 60), "Mpeg version 2.5 not supported.",
       "Mpeg version 2.5 not supported."},
      {"reserved version", RepeatFrame({.versionBits = 1}, 60), "Unknown mpeg version.", "Unknown mpeg version."},
      {"Layer II", RepeatFrame({.layerBits = 2}, 60), "Seems like mp2, not mp3 file.", "Seems like mp2, not mp3 file."},
      {"Layer I", RepeatFrame({.layerBits = 3}, 60), "Seems like mp1, not mp3 file.", "Seems like mp1, not mp3 file."},
      {"reserved layer", RepeatFrame({.layerBits = 0}, 60), "Unknown mpeg layer version.",
       "Unknown mpeg layer version."},
      {"bitrate 15", RepeatFrame({.bitrateIndex = 15, .length = 400}, 60), "Invalid bitrate detected.",
       "Invalid bitrate detected."},
      {"sample rate 3", RepeatFrame({.sampleRateIndex = 3}, 60), "Invalid frequency detected.",
       "Invalid frequency detected."},
      {"seek-header frame only", Concat({BuildFrame({.tag = "Xing"}), Filler(300)}),
       "Doesn't seem like a 32-48 KHz mp3 file.", "Doesn't seem like a 32-48 KHz mp3 file."},
      {"truncated last frame", Truncate(RepeatFrame(good, 20), 20 * 417 - 100), "Improper frame size.", nullptr},
      // Size bytes used as they stand give far more than 64 MiB: no tag, and its bytes are searched
      // for frames (0xFF 0xFF decodes as Layer I).
      {"ID3v2 of an absurd size", Concat({{'I', 'D', '3', 3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, RepeatFrame(good, 5)}),
       "Seems like mp1, not mp3 file.", nullptr},
      {"ID3v2 past the end of the file",
       Concat({{'I', 'D', '3', 3, 0, 0, 0x1f, 0x7f, 0x7f, 0x70}, RepeatFrame(good, 5)}),
       "Doesn't seem like a 32-48 KHz mp3 file.", "Doesn't seem like a 32-48 KHz mp3 file."},
      // A tag that ends exactly at the end of the file, or a byte before it: no audio, no read past it.
      {"ID3v2 ending at the end of the file", Concat({Id3v2HeaderBytes("ID3", 3, 0, 5 * 417), RepeatFrame(good, 5)}),
       "Doesn't seem like a 32-48 KHz mp3 file.", "Doesn't seem like a 32-48 KHz mp3 file."},
      {"ID3v2 ending a byte before it", Concat({Id3v2HeaderBytes("ID3", 3, 0, 5 * 417 - 1), RepeatFrame(good, 5)}),
       "Doesn't seem like a 32-48 KHz mp3 file.", "Doesn't seem like a 32-48 KHz mp3 file."},
  };
  // Each case runs in single-file mode with Fail, which must fail with its exact text and leave
  // AnalysisOk false. It also runs in batch mode with the default TryToContinue, which succeeds
  // only where batchError is nullptr and whose note repeats the outcome text, empty on success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Analysis single = AnalyzeBytes(c.bytes, AnalysisMode::SingleFile, OnError::Fail);
    EXPECT_FALSE(single.outcome.Ok());
    EXPECT_FALSE(single.state.AnalysisOk);
    EXPECT_EQ(single.outcome.text, c.singleFailError);
    const Analysis batch = AnalyzeBytes(c.bytes, AnalysisMode::Batch);
    EXPECT_EQ(batch.outcome.Ok(), c.batchError == nullptr);
    EXPECT_EQ(batch.outcome.text, c.batchError ? c.batchError : "");
    EXPECT_EQ(BatchNoteOf(batch.outcome, batch.state), batch.outcome.text);
  }
}

// A file trimmed down to one or two frames of a lower rate is still that version: frames that run
// exactly to the end of the audio (here in front of an ID3v1 tag) need no third frame to tell it.
TEST(AnalyzeFile, OneOrTwoLowRateFramesUpToTheEndKeepTheirVersion) {
  // Version bits 2 make these MPEG-2 frames, and 72000 * 80 / 22050 comes to 261 bytes in integer
  // division.
  const FrameSpec lsf{.bitrateIndex = 9, .versionBits = 2, .length = 72000 * 80 / 22050};  // 80 kbps at 22.05 kHz
  // A 128-byte ID3v1 tag: "TAG" followed by zeros.
  std::vector<uint8_t> id3v1(128, 0);
  id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
  for (const int frames : {1, 2}) {
    for (const bool tagBehind : {false, true}) {
      SCOPED_TRACE(std::to_string(frames) + (tagBehind ? " frames, ID3v1 behind" : " frames"));
      // An ID3v2 tag in front, then one or two frames that run exactly to the end of the file, or
      // to the ID3v1 tag when one is added.
      std::vector<uint8_t> bytes = Concat({Id3v2TagBytes(3, 200), RepeatFrame(lsf, frames)});
      if (tagBehind) bytes = Concat({bytes, id3v1});
      for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
        const Analysis a = AnalyzeBytes(bytes, mode, OnError::Fail);
        ASSERT_TRUE(a.outcome.Ok()) << a.outcome.text;
        EXPECT_EQ(a.state.Frames.Count, frames);
        // 576 samples per frame is the MPEG-2 Layer III count, half of MPEG-1's 1152, so the lower
        // version was kept.
        EXPECT_EQ(a.state.Summary.Timing().SamplesPerFrame(), 576);
      }
      // One frame short of the end is no run: junk that happens to hold a sync.
      bytes.insert(bytes.end() - (tagBehind ? 128 : 0), 0x55);
      // The 0x55 goes in right after the last frame, in front of the ID3v1 tag when there is one.
      EXPECT_FALSE(AnalyzeBytes(bytes, AnalysisMode::SingleFile, OnError::Fail).outcome.Ok());
    }
  }
}

TEST(AnalyzeFile, UnreadablePathsAreDiskErrors) {
  TempDir dir;
  // Five frames are written and then every permission is removed from the file.
  const std::filesystem::path locked = WriteFrames(dir, "locked.mp3", RepeatFrame({}, 5));
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  const bool canStillRead = std::ifstream(locked).is_open();  // root ignores permissions
  struct Case {
    std::string path;
    bool skip;
  } cases[] = {{(dir / "missing.mp3").string(), false}, {dir.path().string(), false}, {locked.string(), canStillRead}};
  for (const Case& c : cases) {
    if (c.skip) continue;
    for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
      FakeUserPort port;
      // TryToContinue does not get past a disk error; every path must fail with the same text in
      // both modes.
      const Analysis a = AnalyzePath(c.path, mode, OnError::TryToContinue, port);
      EXPECT_FALSE(a.outcome.Ok()) << c.path;
      EXPECT_EQ(a.outcome.text, "Disk error.") << c.path;
    }
  }
}

// Twenty seeds give sizes from 3997 to 22940 bytes. Each input need only end in an outcome, and
// any accepted input must hold frames that fit the file.
TEST(AnalyzeFile, RandomBytesNeverCrash) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const auto bytes = RandomBytes(3000 + seed * 997, seed);
    for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
      const Analysis a = AnalyzeBytes(bytes, mode, OnError::TryToContinue);
      if (!a.outcome.Ok()) {
        // A failure must carry text that says why.
        EXPECT_FALSE(a.outcome.text.empty());
        continue;
      }
      // Whatever was accepted lies inside the file, in order, with lengths that add up.
      const auto& frames = a.state.Frames.Frames;
      // Count and the record vector must agree before they are walked.
      ASSERT_EQ(frames.size(), static_cast<size_t>(a.state.Frames.Count));
      // Each frame must start where the one before it ends.
      for (size_t k = 0; k + 1 < frames.size(); ++k)
        EXPECT_EQ(frames[k].framepos + frames[k].framelen, +frames[k + 1].framepos);
      EXPECT_LE(frames.back().framepos + frames.back().framelen, AudioEnd(a.state.Layout));
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// Offsets past 2 GiB: the tags at the end of a sparse file (no disk space is used, and only the
// end of the file is read).
TEST(BlockDetectionLargeFile, TrailingTagsPastTwoGibibytes) {
  TempDir dir;
  const auto path = dir / "large.mp3";
  // 2^32 + 1000 bytes of hole lie in front of the tags, an offset beyond what 32 bits hold.
  constexpr int64_t kAudioEnd = (int64_t{1} << 32) + 1000;
  // The tail is LYRICSBEGIN, four bytes, the six-digit size field and LYRICS200, 30 bytes in all.
  // Then come TAG and 125 spaces, making a 128-byte ID3v1.
  std::vector<uint8_t> tail = Bytes("LYRICSBEGIN");
  const auto end = Bytes("xxxx000020LYRICS200TAG");
  tail.insert(tail.end(), end.begin(), end.end());
  tail.resize(tail.size() + 125, 0x20);
  {
    std::ofstream out(path, std::ios::binary);
    // Seeking past the end of the empty file and writing there leaves the skipped bytes as a hole
    // that reads as zero.
    out.seekp(kAudioEnd);
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  }
  std::shared_ptr<const SourceFile> file;
  ASSERT_TRUE(SourceFile::Open(path.string(), file).Ok());
  // Only trailing-block detection runs, on a layout that starts out empty for the file's size.
  SourceLayout layout = EmptyLayout(file->Size());
  ASSERT_TRUE(DetectTrailingBlocks(*file, SharedBuffer(), layout).Ok());
  EXPECT_EQ(layout.FileSize, kAudioEnd + static_cast<int64_t>(tail.size()));
  EXPECT_TRUE(layout.Blocks[SourceBlock::Lyrics3].found);
  EXPECT_EQ(layout.Blocks[SourceBlock::Lyrics3].offset, kAudioEnd);
  EXPECT_EQ(layout.Blocks[SourceBlock::Lyrics3].size, 11 + 4 + 6 + 9);
  EXPECT_TRUE(layout.Blocks[SourceBlock::Id3v1].found);
  // TAG sits 30 bytes past the audio end, right behind the Lyrics3 block.
  EXPECT_EQ(layout.Blocks[SourceBlock::Id3v1].offset, kAudioEnd + 30);
  // The audio ends where the first trailing tag begins.
  EXPECT_EQ(AudioEnd(layout), kAudioEnd);
}

}  // namespace
}  // namespace tarnwick::testing
