// SPDX-License-Identifier: GPL-3.0-or-later
// How the scan reads the file: where the blocks are cut changes no record, no question, no
// progress report; the fast path over back-to-back frames makes the records the decoder makes; a
// file cut short while it is analysed is a disk error, never a crash; analyses in several threads
// do not meet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <thread>

#include "analysis_harness.h"
#include "engine/block_detection.h"
#include "format/header_decoder.h"

namespace tarnwick::testing {
namespace {

constexpr int32_t kFrameBytes = 417;

// Frames of every kind the scan meets, in a fixed pseudo-random order: each channel mode and
// sample rate, with and without CRC and padding, low and high bitrates, free format now and then,
// assorted gains and reservoir pointers.
std::vector<uint8_t> AssortedFrames(size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < bytes) {
    FrameSpec s;
    s.bitrateIndex = static_cast<uint8_t>(rng() % 20 == 0 ? 0 : 1 + rng() % 14);
    s.sampleRateIndex = static_cast<uint8_t>(rng() % 3);
    s.padding = rng() % 2 == 0;
    s.crc = rng() % 4 == 0;
    s.channelMode = static_cast<uint8_t>(rng() % 4);
    s.modeExtension = static_cast<uint8_t>(rng() % 4);
    for (auto& g : s.gains) g = static_cast<uint8_t>(rng());
    s.mainDataBegin = static_cast<uint16_t>(rng() % 512);
    if (s.bitrateIndex == 0) s.length = 100 + static_cast<int32_t>(rng() % 900);
    const auto frame = BuildFrame(s);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

std::vector<uint8_t> Id3v2(size_t bodyBytes) {
  std::vector<uint8_t> tag = {
      'I', 'D', '3', 3, 0, 0, 0, 0, static_cast<uint8_t>(bodyBytes >> 7), static_cast<uint8_t>(bodyBytes & 0x7F)};
  tag.resize(10 + bodyBytes, 0);
  return tag;
}

std::vector<uint8_t> Id3v1() {
  auto tag = Filler(128, 0x20);
  std::copy_n("TAG", 3, tag.begin());
  return tag;
}

struct Input {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  for (const char* fixture : {"cbr128_joint_44k.mp3", "cbr64_mono_32k.mp3", "cbr96_stereo_44k.mp3", "vbr_joint_48k.mp3",
                              "vbr_mono_44k.mp3", "tagged_id3v2_id3v1_44k.mp3"}) {
    inputs.push_back({fixture, ReadBytes(FixturePath(fixture))});
  }
  const auto lyrics = Concat({Bytes("LYRICSBEGIN"), Filler(40), Bytes("000051LYRICS200")});
  inputs.push_back({"assorted frames over several blocks", AssortedFrames(1500000, 1)});
  inputs.push_back(
      {"junk, rejected headers and stray syncs between frames",
       Concat({Filler(333), AssortedFrames(200000, 2), Filler(40, 0xFF), RepeatFrame({.layerBits = 2}, 3),
               Filler(57, 0x00), RepeatFrame({}, 300), Bytes("\xFF\xE0\xFF\xFB"), AssortedFrames(300000, 3)})});
  inputs.push_back({"tags on both ends", Concat({Id3v2(5000), RepeatFrame({}, 1500), lyrics, Id3v1()})});
  inputs.push_back({"truncated last frame", Truncate(RepeatFrame({}, 2000), 2000 * kFrameBytes - 100)});
  inputs.push_back({"a seek-header frame first", Concat({BuildFrame({.tag = "Xing"}), AssortedFrames(400000, 4)})});
  // 2398 frames and 34 bytes: 1,000,000 bytes after the scan start.
  inputs.push_back({"one million bytes", Concat({RepeatFrame({}, 2398), Filler(34)})});
  inputs.push_back({"exactly one block", Truncate(RepeatFrame({.channelMode = 3}, 1300), kScanBlockBytes)});
  inputs.push_back({"one block and one byte", Truncate(RepeatFrame({.channelMode = 3}, 1300), kScanBlockBytes + 1)});
  return inputs;
}

void ExpectSameRecords(const FrameTable& a, const FrameTable& b) {
  ASSERT_EQ(a.Count, b.Count);
  ASSERT_EQ(a.Frames.size(), b.Frames.size());
  for (size_t k = 0; k < a.Frames.size(); ++k) {
    const frametype& x = a.Frames[k];
    const frametype& y = b.Frames[k];
    SCOPED_TRACE("record " + std::to_string(k));
    EXPECT_EQ(x.freqb, y.freqb);
    EXPECT_EQ(x.stereo, y.stereo);
    EXPECT_EQ(x.kbps, y.kbps);
    EXPECT_EQ(x.amplify0, y.amplify0);
    EXPECT_EQ(x.spec, y.spec);
    EXPECT_EQ(+x.main_data_end, +y.main_data_end);
    EXPECT_EQ(+x.framepos, +y.framepos);
    EXPECT_EQ(+x.estimatedlen, +y.estimatedlen);
    EXPECT_EQ(+x.framelen, +y.framelen);
    EXPECT_EQ(x.amplify1, y.amplify1);
    if (::testing::Test::HasFailure()) return;  // one broken record is enough to see
  }
}

void ExpectSameLayout(const SourceLayout& a, const SourceLayout& b) {
  const auto fields = [](const SourceLayout& l) {
    std::vector<int64_t> values{l.FileSize, l.Lyrics3Version, l.Lyrics3MarkerOffset, l.ScanStart, l.FirstFrameOffset};
    for (const SourceBlock block : kSourceBlocks) {
      const BlockPlace& place = l.Blocks[block];
      values.insert(values.end(), {place.found, place.offset, place.size});
    }
    return values;
  };
  EXPECT_EQ(fields(a), fields(b));
}

void ExpectSameSummary(const FileSummary& a, const FileSummary& b) {
  EXPECT_EQ(a.FrequencyCounts, b.FrequencyCounts);
  EXPECT_EQ(a.ChannelModeCounts, b.ChannelModeCounts);
  EXPECT_EQ(a.BitrateCounts, b.BitrateCounts);
  const auto indexes = [](const FileSummary& s) {
    return std::vector<int>{s.BitrateIndex,    s.FrequencyIndex,      s.MainFrequencyIndex, s.ChannelMode,
                            s.MainChannelMode, s.SilenceBitrateIndex, s.FirstModeExtension};
  };
  EXPECT_EQ(indexes(a), indexes(b));
}

struct ReadRun {
  Analysis analysis;
  std::vector<std::string> messages;
  int yields = 0;
};

ReadRun AnalyzeWith(const std::filesystem::path& file, AnalysisMode mode, int64_t blockBytes = kScanBlockBytes) {
  ReadRun run;
  FakeUserPort port;
  port.answers = std::deque<int>(1000, MessageAnswer::Yes);
  Analysis& a = run.analysis;
  AnalysisContext context{port, SharedBuffer(), [&a](int percent) { a.progress.push_back(percent); }, OnError::Prompt,
                          blockBytes};
  a.outcome = AnalyzeFile(file.string(), mode, context, a.state);
  for (const auto& m : port.messages) run.messages.push_back(m.text);
  run.yields = port.processEventsCalls;
  return run;
}

void ExpectSameRun(const ReadRun& a, const ReadRun& b) {
  EXPECT_EQ(a.analysis.outcome.Ok(), b.analysis.outcome.Ok());
  EXPECT_EQ(a.analysis.outcome.text, b.analysis.outcome.text);
  EXPECT_EQ(a.analysis.state.Warning, b.analysis.state.Warning);
  EXPECT_EQ(BatchNoteOf(a.analysis.outcome, a.analysis.state), BatchNoteOf(b.analysis.outcome, b.analysis.state));
  EXPECT_EQ(a.messages, b.messages);
  EXPECT_EQ(a.analysis.progress, b.analysis.progress);
  EXPECT_EQ(a.yields, b.yields);
  if (!a.analysis.outcome.Ok() || !b.analysis.outcome.Ok()) return;
  ExpectSameRecords(a.analysis.state.Frames, b.analysis.state.Frames);
  ExpectSameLayout(a.analysis.state.Layout, b.analysis.state.Layout);
  ExpectSameSummary(a.analysis.state.Summary, b.analysis.state.Summary);
}

TEST(ScanReading, SameAnalysisWhereverTheBlocksAreCut) {
  // The chunks the scan used to read, against the blocks it reads now and blocks of a few
  // kilobytes, of a thousand bytes, and shorter than a frame.
  constexpr int64_t kReference = 1000000;
  const int64_t others[] = {kScanBlockBytes, 4096, 1000, 300};
  TempDir dir;
  for (const Input& input : Inputs()) {
    const auto file = WriteFrames(dir, "input.mp3", input.bytes);
    for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
      const ReadRun reference = AnalyzeWith(file, mode, kReference);
      EXPECT_TRUE(reference.analysis.outcome.Ok()) << input.name << ": " << reference.analysis.outcome.text;
      for (const int64_t blockBytes : others) {
        SCOPED_TRACE(std::string(input.name) + (mode == AnalysisMode::Batch ? ", batch" : ", single file") +
                     ", blocks of " + std::to_string(blockBytes));
        ExpectSameRun(reference, AnalyzeWith(file, mode, blockBytes));
      }
    }
  }
}

// The tight loop over back-to-back frames and the general path must agree: every record is what
// the decoder makes of the bytes at its position, with the distance to the next as its length,
// and the summary counts exactly the records.
TEST(ScanReading, RecordsAreWhatTheDecoderMakesOfTheirBytes) {
  const auto bytes = AssortedFrames(1500000, 5);
  const Analysis a = AnalyzeBytes(bytes, AnalysisMode::Batch);
  ASSERT_TRUE(a.outcome.Ok());
  const auto& frames = a.state.Frames.Frames;
  ASSERT_GT(frames.size(), 2000u);
  FileSummary counted;
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    frametype expected;
    int64_t first = -1;
    DecodeFrameHeader(bytes, static_cast<size_t>(frames[k].framepos), 0, k == 0, first, expected);
    expected.framelen = k + 1 < frames.size()
                            ? static_cast<int32_t>(frames[k + 1].framepos - frames[k].framepos)
                            : static_cast<int32_t>(bytes.size() - static_cast<size_t>(frames[k].framepos));
    FrameTable one{{frames[k]}, 1}, other{{expected}, 1};
    ExpectSameRecords(one, other);
    if (HasFailure()) return;
    CountFrame(counted, frames[k]);
  }
  EXPECT_EQ(a.state.Summary.FrequencyCounts, counted.FrequencyCounts);
  EXPECT_EQ(a.state.Summary.ChannelModeCounts, counted.ChannelModeCounts);
  EXPECT_EQ(a.state.Summary.BitrateCounts, counted.BitrateCounts);
}

// A port that runs `onMessage` before it answers, as a user might do something to the file while
// a question is open.
class MessageHookPort : public FakeUserPort {
 public:
  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override {
    if (onMessage) onMessage();
    return FakeUserPort::ShowMessageBox(text, style, caption);
  }
  std::function<void()> onMessage;
};

TEST(ScanReading, FileCutShortWhileAnalysedIsADiskError) {
  // A RIFF header without "data" asks its question after the file's size was taken and before the
  // scan starts.
  const auto riff = Concat({Bytes("RIFF"), Filler(600, 0)});
  const auto frames = RepeatFrame({}, 8000);  // 3,336,000 bytes: seven blocks
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool cutAtQuestion;  // else at the first yield
    int64_t cutTo;       // -1: one byte less
    int64_t blockBytes;
  } cases[] = {
      {"between the size check and the scan", Concat({riff, frames}), true, 100000, kScanBlockBytes},
      {"by one byte, between the size check and the scan", Concat({riff, frames}), true, -1, kScanBlockBytes},
      {"at the first yield", frames, false, 500000, kScanBlockBytes},
      {"by one byte at the first yield", frames, false, -1, kScanBlockBytes},
      {"to nothing at the first yield", frames, false, 0, kScanBlockBytes},
      {"at the first yield, small blocks", frames, false, 2000000, 4096},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = WriteFrames(dir, "cut.mp3", c.bytes);
    const auto cut = [&] {
      std::filesystem::resize_file(file, c.cutTo >= 0 ? static_cast<uintmax_t>(c.cutTo) : c.bytes.size() - 1);
    };
    MessageHookPort port;
    if (c.cutAtQuestion) port.onMessage = cut;
    port.onProcessEvents = [&](int call, RunFlags&) {
      if (!c.cutAtQuestion && call == 1) cut();
    };
    Analysis a;
    AnalysisContext context{port, SharedBuffer(), {}, OnError::Prompt, c.blockBytes};
    a.outcome = AnalyzeFile(file.string(), AnalysisMode::SingleFile, context, a.state);
    EXPECT_FALSE(a.outcome.Ok());
    EXPECT_EQ(a.outcome.text, "Disk error.");
    EXPECT_FALSE(a.state.AnalysisOk);
    EXPECT_EQ(port.messages.size(), c.cutAtQuestion ? 1u : 0u);
  }
}

TEST(ScanReading, FileRemovedWhileAnalysedIsReadToTheEnd) {
  TempDir dir;
  const auto bytes = AssortedFrames(2000000, 6);
  const auto kept = WriteFrames(dir, "kept.mp3", bytes);
  const ReadRun reference = AnalyzeWith(kept, AnalysisMode::Batch);
  ASSERT_TRUE(reference.analysis.outcome.Ok());
  const auto removed = WriteFrames(dir, "removed.mp3", bytes);
  FakeUserPort port;
  port.onProcessEvents = [&](int call, RunFlags&) {
    if (call == 1) std::filesystem::remove(removed);
  };
  Analysis a;
  AnalysisContext context{port, SharedBuffer(), {}, OnError::Prompt};
  a.outcome = AnalyzeFile(removed.string(), AnalysisMode::Batch, context, a.state);
  ASSERT_TRUE(a.outcome.Ok()) << a.outcome.text;
  ExpectSameRecords(a.state.Frames, reference.analysis.state.Frames);
}

TEST(ScanReading, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  TempDir dir;
  const auto fifo = dir / "pipe.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* error;
  } cases[] = {
      {fifo.string(), "Disk error."},  // no writer: opening it for reading must not wait for one
      {dir.path().string(), "Disk error."},
      // A file of the process file system tells a size of 0 whatever it holds.
      {"/proc/self/status", "Can't process files smaller than 0.25 KB!"},
  };
  for (const Case& c : cases) {
    for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
      FakeUserPort port;
      const Analysis a = AnalyzePath(c.path, mode, OnError::TryToContinue, port);
      EXPECT_FALSE(a.outcome.Ok()) << c.path;
      EXPECT_EQ(a.outcome.text, c.error) << c.path;
    }
  }
}

// A batch may analyse files in several threads: each analysis has its own buffer and port and
// gets what it gets alone.
TEST(ScanReading, AnalysesInSeveralThreadsAtOnce) {
  TempDir dir;
  constexpr int kThreads = 3;
  std::vector<std::filesystem::path> files;
  std::vector<ReadRun> alone;
  for (int t = 0; t < kThreads; ++t) {
    files.push_back(WriteFrames(dir, "f" + std::to_string(t) + ".mp3", AssortedFrames(2500000, 10 + t)));
    alone.push_back(AnalyzeWith(files.back(), AnalysisMode::Batch));
    ASSERT_TRUE(alone.back().analysis.outcome.Ok());
  }
  std::vector<std::vector<AnalysisState>> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ScanBuffer buffer;
      FakeUserPort port;
      for (int round = 0; round < 3; ++round) {
        AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
        AnalysisState state;
        (void)AnalyzeFile(files[static_cast<size_t>(t)].string(), AnalysisMode::Batch, context,
                          state);  // the records are compared below
        together[static_cast<size_t>(t)].push_back(std::move(state));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (const AnalysisState& state : together[static_cast<size_t>(t)]) {
      SCOPED_TRACE("thread " + std::to_string(t));
      ASSERT_TRUE(state.AnalysisOk);
      ExpectSameRecords(state.Frames, alone[static_cast<size_t>(t)].analysis.state.Frames);
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing
