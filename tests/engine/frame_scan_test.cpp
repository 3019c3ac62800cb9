// SPDX-License-Identifier: GPL-3.0-or-later
// The scan's checks, questions, counters, chunking and yield points, seen through AnalyzeFile.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis_harness.h"
#include "common/number_text.h"
#include "engine/block_detection.h"
#include "engine/continue_on_error.h"

namespace tarnwick::testing {
namespace {

// One default frame as RepeatFrame builds it, 128 kbps at 44.1 kHz: 144 × 128000 / 44100 = 417.96,
// and its whole part, 417, is the unit every offset below is built from.
constexpr int64_t kFrameBytes = 417;

// A header the scan rejects, followed by bytes without a sync.
std::vector<uint8_t> Rejected(FrameSpec spec, int count) {
  // Each candidate takes 40 bytes, so 52 of them put the first good frame at offset 2080.
  spec.length = 40;
  return RepeatFrame(spec, count);
}

// The cases pin both edges of each tolerance. Wrong layers and versions still pass at 51 and fail
// at 52, bad bitrate and sample-rate indexes pass at 50 and fail at 51, and each failure names its
// kind.
TEST(FrameScan, BatchToleratesFiftyRejectionsOfEachKind) {
  struct Case {
    const char* name;
    FrameSpec bad;
    int count;
    const char* error;  // nullptr: succeeds
  } cases[] = {
      {"50 wrong layers", {.layerBits = 2}, 50, nullptr},
      {"51 wrong layers", {.layerBits = 2}, 51, nullptr},
      {"52 wrong layers", {.layerBits = 2}, 52, "Seems like mp2, not mp3 file."},
      {"51 wrong versions", {.versionBits = 2}, 51, nullptr},
      {"52 wrong versions", {.versionBits = 2}, 52, "Mpeg version 2 not supported."},
      {"50 bad bitrates", {.bitrateIndex = 15}, 50, nullptr},
      {"51 bad bitrates", {.bitrateIndex = 15}, 51, "Invalid bitrate detected."},
      {"50 bad sample rates", {.sampleRateIndex = 3}, 50, nullptr},
      {"51 bad sample rates", {.sampleRateIndex = 3}, 51, "Invalid frequency detected."},
  };
  for (const Case& c : cases) {
    // The rejected candidates come first, then 10 good frames. Only the good frames are counted,
    // and the rejected bytes are not reported as unknown header data.
    const Analysis a = AnalyzeBytes(Concat({Rejected(c.bad, c.count), RepeatFrame({}, 10)}), AnalysisMode::Batch);
    EXPECT_EQ(a.outcome.Ok(), c.error == nullptr) << c.name;
    EXPECT_EQ(a.outcome.text, c.error ? c.error : "") << c.name;
    if (!c.error) {
      EXPECT_EQ(a.state.Frames.Count, 10) << c.name;
      EXPECT_EQ(a.state.Layout.FirstFrameOffset, 0) << c.name;  // the first candidate, though rejected
      EXPECT_EQ(a.state.Layout.Blocks[SourceBlock::UnknownHeader].found, false) << c.name;
    }
  }
}

// A successful batch run can still carry a note. A trailing Layer II or MPEG-2 candidate sets it,
// a trailing bad bitrate leaves it empty, and the outcome text stays empty in every case.
TEST(FrameScan, BatchNoteKeepsTheLastCandidatesLayerOrVersionVerdict) {
  struct Case {
    const char* name;
    std::vector<uint8_t> tail;
    const char* note;
  } cases[] = {
      {"good last frame", {}, ""},
      {"Layer II behind the audio", Rejected({.layerBits = 2}, 1), "Seems like mp2, not mp3 file."},
      {"MPEG-2 behind the audio", Rejected({.versionBits = 2}, 1), "Mpeg version 2 not supported."},
      {"bad bitrate behind the audio", Rejected({.bitrateIndex = 15}, 1), ""},
  };
  for (const Case& c : cases) {
    const Analysis a = AnalyzeBytes(Concat({RepeatFrame({}, 10), c.tail}), AnalysisMode::Batch);
    ASSERT_TRUE(a.outcome.Ok()) << c.name;
    EXPECT_EQ(BatchNoteOf(a.outcome, a.state), c.note) << c.name;
    EXPECT_TRUE(a.outcome.text.empty()) << c.name;
  }
}

TEST(FrameScan, SingleFileAsksAboutEachRejectedCandidate) {
  // Layer bits 3 mark Layer I, hence the mp1 message. Three such candidates come before 10 good
  // frames, so Prompt needs three Yes answers to get through.
  const auto bytes = Concat({Rejected({.layerBits = 3}, 3), RepeatFrame({}, 10)});
  struct Case {
    uint8_t onError;
    std::deque<int> answers;
    bool ok;
    size_t questions;
  } cases[] = {
      {OnError::Fail, {}, false, 0},
      {OnError::Prompt, {MessageAnswer::Yes, MessageAnswer::No}, false, 2},
      {OnError::Prompt, {MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Yes}, true, 3},
      {OnError::TryToContinue, {}, true, 0},
      {3, {}, false, 0},
  };
  // With Prompt, the No at the second question ends the scan after two questions. TryToContinue
  // goes on silently, while Fail and the unknown choice 3 both fail without asking.
  for (const Case& c : cases) {
    FakeUserPort port;
    port.answers = c.answers;
    const Analysis a = AnalyzeBytes(bytes, AnalysisMode::SingleFile, c.onError, port);
    EXPECT_EQ(a.outcome.Ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(a.outcome.text, "Seems like mp1, not mp3 file.");
    }
    ASSERT_EQ(port.messages.size(), c.questions);
    for (const auto& m : port.messages) {
      EXPECT_EQ(m.text, "Seems like mp1, not mp3 file.\r\nTry to continue processing?");
      EXPECT_EQ(m.caption, "Error");
      EXPECT_EQ(m.style, MessageStyle::Question);
    }
    if (c.ok) {
      EXPECT_EQ(a.state.Frames.Count, 10);
      // The first candidate decoded while the table was empty is where the audio begins.
      EXPECT_EQ(a.state.Layout.FirstFrameOffset, 0);
    }
  }
}

TEST(FrameScan, JunkBetweenFramesAsksTheFrameSizeQuestion) {
  // The 100 filler bytes follow frame 9, which starts at 9 × 417 = 3753. The next sync is at 10 ×
  // 417 + 100 = 4270, and these two positions appear in the question.
  const auto bytes = Concat({RepeatFrame({}, 10), Filler(100), RepeatFrame({}, 10)});
  const std::string question = "Improper frame size at position " + FormatThousands(9 * kFrameBytes) + " to " +
                               FormatThousands(10 * kFrameBytes + 100) + ".\r\nTry to continue processing?";
  struct Case {
    AnalysisMode mode;
    uint8_t onError;
    std::deque<int> answers;
    bool ok;
    size_t questions;
  } cases[] = {
      {AnalysisMode::SingleFile, OnError::Prompt, {MessageAnswer::Yes}, true, 1},
      {AnalysisMode::SingleFile, OnError::Prompt, {MessageAnswer::No}, false, 1},
      {AnalysisMode::SingleFile, OnError::TryToContinue, {}, true, 0},
      {AnalysisMode::SingleFile, OnError::Fail, {}, false, 0},
      {AnalysisMode::Batch, OnError::Fail, {}, true, 0},
  };
  // Batch mode neither asks nor fails. Single-file mode follows the OnError choice, and when it
  // fails its text is the short "Improper frame size." without the positions.
  for (const Case& c : cases) {
    FakeUserPort port;
    port.answers = c.answers;
    const Analysis a = AnalyzeBytes(bytes, c.mode, c.onError, port);
    EXPECT_EQ(a.outcome.Ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(a.outcome.text, "Improper frame size.");
    }
    ASSERT_EQ(port.messages.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(port.messages[0].text, question);
    }
    if (c.ok) {
      ASSERT_EQ(a.state.Frames.Count, 20);
      // Accepted junk is absorbed into the frame in front of it: record 9 spans 417 + 100 = 517
      // bytes.
      EXPECT_EQ(+a.state.Frames.Frames[9].framelen, kFrameBytes + 100);
    }
  }
}

// Every improper length after the first is asked about too, in file order, and every record's
// length is the distance to the next one.
TEST(FrameScan, EachImproperFrameSizeIsAskedInOrder) {
  // Frame 2 starts at 834 and the next sync is at 3 × 417 + 7 = 1258. Frame 6 starts at 6 × 417 +
  // 7 = 2509 and the next sync is at 7 × 417 + 57 = 2976.
  const auto bytes = Concat({RepeatFrame({}, 3), Filler(7), RepeatFrame({}, 4), Filler(50), RepeatFrame({}, 2)});
  FakeUserPort port;
  port.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
  const Analysis a = AnalyzeBytes(bytes, AnalysisMode::SingleFile, OnError::Prompt, port);
  ASSERT_TRUE(a.outcome.Ok());
  ASSERT_EQ(port.messages.size(), 2u);
  EXPECT_EQ(port.messages[0].text, "Improper frame size at position " + FormatThousands(2 * kFrameBytes) + " to " +
                                       FormatThousands(3 * kFrameBytes + 7) + ".\r\nTry to continue processing?");
  EXPECT_EQ(port.messages[1].text, "Improper frame size at position " + FormatThousands(6 * kFrameBytes + 7) + " to " +
                                       FormatThousands(7 * kFrameBytes + 57) + ".\r\nTry to continue processing?");
  const auto& frames = a.state.Frames.Frames;
  ASSERT_EQ(frames.size(), 9u);
  // Records 2 and 6 carry the junk, giving 424 and 467 bytes, and every other record keeps 417.
  const int64_t lengths[] = {kFrameBytes, kFrameBytes,      kFrameBytes + 7, kFrameBytes, kFrameBytes,
                             kFrameBytes, kFrameBytes + 50, kFrameBytes,     kFrameBytes};
  for (size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(+frames[k].framelen, lengths[k]) << k;
}

TEST(FrameScan, IncompleteLastFrameQuestion) {
  // Cutting 3 bytes leaves 4167. The last frame starts at 9 × 417 = 3753, the position shown in
  // the question, and keeps 414 bytes.
  const auto bytes = Truncate(RepeatFrame({}, 10), 10 * kFrameBytes - 3);
  FakeUserPort port;
  port.answers = {MessageAnswer::Yes};
  const Analysis a = AnalyzeBytes(bytes, AnalysisMode::SingleFile, OnError::Prompt, port);
  ASSERT_TRUE(a.outcome.Ok());
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, "The last frame is incomplete (position 3,753).\r\nTry to continue processing?");
  EXPECT_EQ(+a.state.Frames.Frames.back().framelen, kFrameBytes - 3);

  // Two missing bytes are within the tolerance.
  FakeUserPort quiet;
  // With 4168 bytes the scan ends without a question, so the limit lies between two and three
  // missing bytes.
  const Analysis b = AnalyzeBytes(Truncate(RepeatFrame({}, 10), 10 * kFrameBytes - 2), AnalysisMode::SingleFile,
                                  OnError::Prompt, quiet);
  EXPECT_TRUE(b.outcome.Ok());
  EXPECT_TRUE(quiet.messages.empty());
}

TEST(FrameScan, SeekHeaderFrameIsRecordZeroOnlyInBatchMode) {
  // A Xing-tagged frame leads ten plain ones. Single-file mode leaves it out of the table, so
  // record 0 starts at 417, while batch mode keeps it as record 0 with the Xing kind bits set.
  const auto bytes = Concat({BuildFrame({.tag = "Xing"}), RepeatFrame({}, 10)});
  const Analysis single = AnalyzeBytes(bytes, AnalysisMode::SingleFile);
  const Analysis batch = AnalyzeBytes(bytes, AnalysisMode::Batch);
  ASSERT_TRUE(single.outcome.Ok());
  ASSERT_TRUE(batch.outcome.Ok());
  EXPECT_EQ(single.state.Frames.Count, 10);
  EXPECT_EQ(batch.state.Frames.Count, 11);
  EXPECT_EQ(+single.state.Frames.Frames[0].framepos, kFrameBytes);
  EXPECT_EQ(single.state.Frames.Frames[0].spec & SeekHeader::KindMask, 0);
  EXPECT_EQ(batch.state.Frames.Frames[0].spec & SeekHeader::KindMask, SeekHeader::Xing);
  // In both modes the audio starts at offset 0, no unknown header data is found, and every stored
  // record is counted at 44.1 kHz.
  for (const Analysis* a : {&single, &batch}) {
    EXPECT_EQ(a->state.Layout.FirstFrameOffset, 0);
    EXPECT_FALSE(a->state.Layout.Blocks[SourceBlock::UnknownHeader].found);
    EXPECT_EQ(a->state.Summary.FrequencyCounts[0], a->state.Frames.Count);
  }
}

// In the first case, an even 5 to 5 split of 44.1 and 48 kHz gives FrequencyIndex 3 (mixed) with
// index 0 as the main rate. In the second, three bitrates give BitrateIndex 0, and 4 stereo
// against 5 mono frames give ChannelMode 4 with mono, 3, as the main mode.
TEST(FrameScan, SummaryOfMixedFrames) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    FileSummary expected;
  } cases[] = {
      {"44.1 and 48 kHz in equal numbers",
       Concat({RepeatFrame({.sampleRateIndex = 1}, 5), RepeatFrame({}, 5)}),
       {.FrequencyCounts = {5, 5, 0},
        .ChannelModeCounts = {0, 10, 0, 0},
        .BitrateCounts = {0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0},
        .BitrateIndex = 9,
        .FrequencyIndex = 3,
        .MainFrequencyIndex = 0,
        .ChannelMode = 1,
        .MainChannelMode = 1,
        .SilenceBitrateIndex = 8}},
      {"variable bitrate, stereo and mono",
       Concat({RepeatFrame({.bitrateIndex = 5, .channelMode = 3}, 3), RepeatFrame({.channelMode = 0}, 4),
               RepeatFrame({.bitrateIndex = 14, .sampleRateIndex = 2, .channelMode = 3}, 2)}),
       {.FrequencyCounts = {7, 0, 2},
        .ChannelModeCounts = {4, 0, 0, 5},
        .BitrateCounts = {0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 2},
        .BitrateIndex = 0,
        .FrequencyIndex = 3,
        .MainFrequencyIndex = 0,
        .ChannelMode = 4,
        .MainChannelMode = 3,
        .SilenceBitrateIndex = 0}},
  };
  for (const Case& c : cases) {
    const Analysis a = AnalyzeBytes(c.bytes, AnalysisMode::Batch);
    ASSERT_TRUE(a.outcome.Ok()) << c.name;
    const FileSummary& s = a.state.Summary;
    const FileSummary& e = c.expected;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.FrequencyCounts, e.FrequencyCounts);
    EXPECT_EQ(s.ChannelModeCounts, e.ChannelModeCounts);
    EXPECT_EQ(s.BitrateCounts, e.BitrateCounts);
    EXPECT_EQ(s.BitrateIndex, e.BitrateIndex);
    EXPECT_EQ(s.FrequencyIndex, e.FrequencyIndex);
    EXPECT_EQ(s.MainFrequencyIndex, e.MainFrequencyIndex);
    EXPECT_EQ(s.ChannelMode, e.ChannelMode);
    EXPECT_EQ(s.MainChannelMode, e.MainChannelMode);
    EXPECT_EQ(s.SilenceBitrateIndex, e.SilenceBitrateIndex);
  }
}

// Mode extension sits in bits 5 and 4 of the header's fourth byte, so the second frame's value 2
// appears as 2 << 4 = 0x20. Batch mode leaves the field at 0.
TEST(FrameScan, FirstModeExtensionIsTheSecondFramesInSingleFileMode) {
  const auto bytes = Concat(
      {BuildFrame({.modeExtension = 1}), BuildFrame({.modeExtension = 2}), RepeatFrame({.modeExtension = 3}, 5)});
  EXPECT_EQ(AnalyzeBytes(bytes, AnalysisMode::SingleFile).state.Summary.FirstModeExtension, 0x20);
  EXPECT_EQ(AnalyzeBytes(bytes, AnalysisMode::Batch).state.Summary.FirstModeExtension, 0);
}

TEST(FrameScan, FreeFormatFramesWarnAndNeverAskAboutTheirSize) {
  // A free-format frame has bitrate index 0 and announces no length, so its 417 bytes come from
  // the distance to the next sync without a question. Only single-file mode sets the warning.
  const auto bytes = Concat({RepeatFrame({}, 5), BuildFrame({.bitrateIndex = 0, .length = 417}), RepeatFrame({}, 5)});
  FakeUserPort port;
  const Analysis a = AnalyzeBytes(bytes, AnalysisMode::SingleFile, OnError::Prompt, port);
  ASSERT_TRUE(a.outcome.Ok());
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(a.state.Frames.Count, 11);
  EXPECT_EQ(+a.state.Frames.Frames[5].framelen, 417);
  EXPECT_EQ(a.state.Warning, "Possible playtime error < 0.026 sec\r\n(due to free format frame)");
  EXPECT_TRUE(AnalyzeBytes(bytes, AnalysisMode::Batch).state.Warning.empty());
}

TEST(FrameScan, FreeFormatWarningText) {
  struct Case {
    int32_t frames;
    uint8_t frequencyIndex;
    const char* expected;
  } cases[] = {
      {1, 0, "Possible playtime error < 0.026 sec\r\n(due to free format frame)"},
      {1000, 1, "Possible playtime error < 24 sec\r\n(due to free format frames)"},
      {10, 1, "Possible playtime error < 0.24 sec\r\n(due to free format frames)"},
      {125, 2, "Possible playtime error < 4.5 sec\r\n(due to free format frames)"},
      {2, 3, "Possible playtime error < 0.072 sec\r\n(due to free format frames)"},  // mixed: timed as 32 kHz
      {0, 0, ""},
  };
  for (const Case& c : cases) {
    FileSummary s;
    // Only the free-format count BitrateCounts[0] and FrequencyIndex are set here; every other
    // field keeps its default.
    s.BitrateCounts[0] = c.frames;
    s.FrequencyIndex = c.frequencyIndex;
    EXPECT_EQ(FreeFormatWarning(s), c.expected) << c.frames;
  }
}

// One byte decides the case. A surplus of 1023 bytes past the frame's 29-byte step yields no
// footer, while 1024 yields unknown footer data.
TEST(FrameScan, LastFreeFormatFrameNeedsAKilobyteOfSurplusForFooterData) {
  struct Case {
    int32_t surplus;
    bool footer;
  } cases[] = {{1023, false}, {1024, true}};
  for (const Case& c : cases) {
    // A free-format frame steps 29 bytes; the surplus is counted past that step. Zero bytes never
    // look like a sync.
    auto last = BuildFrame({.bitrateIndex = 0, .channelMode = 0, .fill = 0, .length = 29 + c.surplus});
    const Analysis a = AnalyzeBytes(Concat({RepeatFrame({}, 5), last}), AnalysisMode::Batch);
    ASSERT_TRUE(a.outcome.Ok());
    EXPECT_EQ(a.state.Layout.Blocks[SourceBlock::UnknownFooter].found, c.footer) << c.surplus;
  }
}

// 2398 × 417 = 999,966, and 34 filler bytes bring it to 1,000,000; those 34 bytes come out as
// unknown footer data. Padded frames are one byte longer, so in the second case the chunk borders
// fall at different places inside frames.
TEST(FrameScan, FramesAcrossChunkBordersAreAllFound) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t frames;
    int64_t footer;
  } cases[] = {
      // 2398 frames and 34 bytes: exactly 1,000,000 bytes, one chunk with a short step, then the rest.
      {"one million bytes", Concat({RepeatFrame({}, 2398), Filler(34)}), 2398, 34},
      {"several chunks with padded frames",
       Concat({RepeatFrame({}, 3000), RepeatFrame({.padding = true}, 3000), RepeatFrame({}, 1)}), 6001, -1},
      {"junk in front shifts every border", Concat({Filler(333), RepeatFrame({}, 5000)}), 5000, -1},
  };
  for (const Case& c : cases) {
    const Analysis a = AnalyzeBytes(c.bytes, AnalysisMode::Batch);
    ASSERT_TRUE(a.outcome.Ok()) << c.name;
    EXPECT_EQ(a.state.Frames.Count, c.frames) << c.name;
    EXPECT_EQ(a.state.Layout.Blocks[SourceBlock::UnknownFooter].found, c.footer >= 0) << c.name;
    if (c.footer >= 0) {
      EXPECT_EQ(a.state.Layout.Blocks[SourceBlock::UnknownFooter].size, c.footer) << c.name;
    }
    // Back-to-back frames have exactly their announced lengths.
    for (const frametype& f : a.state.Frames.Frames) ASSERT_EQ(+f.framelen, +f.estimatedlen) << c.name;
  }
}

TEST(FrameScan, CandidatesInsideTrailingTagsAreNotFrames) {
  // The 128-byte ID3v1 block starts with "TAG" and is filled with spaces. Its title gets the first
  // 40 bytes of a frame whose header has its own bitrate, rate and mode.
  auto id3v1 = Filler(128, 0x20);
  std::copy_n("TAG", 3, id3v1.begin());
  // A frame header inside the title, with a rate and mode of its own that must not be counted.
  const auto fake = BuildFrame({.bitrateIndex = 5, .sampleRateIndex = 1, .channelMode = 3});
  std::copy_n(fake.begin(), 40, id3v1.begin() + 40);
  for (const AnalysisMode mode : {AnalysisMode::Batch, AnalysisMode::SingleFile}) {
    const Analysis a = AnalyzeBytes(Concat({RepeatFrame({}, 10), id3v1}), mode);
    ASSERT_TRUE(a.outcome.Ok());
    EXPECT_EQ(a.state.Frames.Count, 10);
    // The last frame keeps 417 bytes, so the tag was not folded into it. The summary shows only
    // the ten 128 kbps, 44.1 kHz joint-stereo frames.
    EXPECT_EQ(+a.state.Frames.Frames.back().framelen, kFrameBytes);
    const FileSummary& s = a.state.Summary;
    EXPECT_EQ(s.BitrateIndex, 9);
    EXPECT_EQ(s.FrequencyIndex, 0);
    EXPECT_EQ(s.ChannelMode, 1);
    EXPECT_EQ(s.BitrateCounts[9], 10);
    EXPECT_EQ(s.BitrateCounts[5], 0);
  }
}

// 1000 frames: yield points after 126, 382, 638 and 894 stored frames.
TEST(FrameScan, YieldPointsReportProgressAndObeyCancelAndClose) {
  // Yields come every 256 stored frames, so 1000 frames give four ProcessEvents calls when nothing
  // stops the scan.
  const auto bytes = RepeatFrame({}, 1000);
  struct Case {
    const char* name;
    AnalysisMode mode;
    int raiseAtCall;  // 0: never
    bool cancel;      // else close
    bool ok;
    int processEventsCalls;
  } cases[] = {
      {"single, undisturbed", AnalysisMode::SingleFile, 0, true, true, 4},
      {"single, Esc at the second yield", AnalysisMode::SingleFile, 2, true, false, 2},
      {"single, closing at the first yield", AnalysisMode::SingleFile, 1, false, false, 1},
      {"batch, undisturbed", AnalysisMode::Batch, 0, true, true, 4},
      {"batch, Stop at the third yield", AnalysisMode::Batch, 3, true, false, 3},
      {"batch, closing at the fourth yield", AnalysisMode::Batch, 4, false, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUserPort port;
    // The callback gets a call number counted from 1 and raises CancelRequested or Closing at the
    // chosen call. The scan stops at that same yield.
    port.onProcessEvents = [&c](int call, RunFlags& flags) {
      if (call != c.raiseAtCall) return;
      (c.cancel ? flags.CancelRequested : flags.Closing) = true;
    };
    port.flags.CancelRequested = c.mode == AnalysisMode::SingleFile;  // single-file mode clears a stale Esc
    Analysis a;
    a.state.AnalysisOk = true;  // left from an earlier file
    // Progress percents collect here; only single-file runs report any.
    AnalysisContext context{port, SharedBuffer(), [&a](int percent) { a.progress.push_back(percent); },
                            OnError::TryToContinue};
    TempDir dir;
    a.outcome = AnalyzeFile(WriteFrames(dir, "f.mp3", bytes).string(), c.mode, context, a.state);
    EXPECT_EQ(a.outcome.Ok(), c.ok);
    EXPECT_TRUE(port.messages.empty());
    EXPECT_TRUE(a.outcome.text.empty());
    EXPECT_EQ(port.processEventsCalls, c.processEventsCalls);
    EXPECT_EQ((a.outcome.ending == Ending::Cancelled), c.raiseAtCall != 0 && c.cancel);
    EXPECT_EQ((a.outcome.ending == Ending::Closing), c.raiseAtCall != 0 && !c.cancel);
    if (c.mode == AnalysisMode::SingleFile) {
      EXPECT_EQ(a.state.AnalysisOk, c.ok);
      EXPECT_FALSE(port.flags.Closing);  // handed back to the caller as closeRequested
      // Progress before each yield: the last stored frame's position over the file size.
      std::vector<int> expected;
      // Before yield k the last stored frame is number 125 + 256k, so the percent is its share of
      // 1000 frames: lround(12.5) = 13, then 38, 64 and 89.
      for (int k = 0; k < c.processEventsCalls; ++k)
        expected.push_back(static_cast<int>(std::lround((125 + 256 * k) / 10.0)));
      EXPECT_EQ(a.progress, expected);
    } else {
      EXPECT_TRUE(a.state.AnalysisOk);  // a stopped batch call leaves it as it was
      EXPECT_TRUE(a.progress.empty());
      // Batch mode leaves the raised flag set for its caller, whereas single-file mode clears
      // Closing.
      EXPECT_EQ(port.flags.CancelRequested, c.raiseAtCall != 0 && c.cancel);
      EXPECT_EQ(port.flags.Closing, c.raiseAtCall != 0 && !c.cancel);
    }
  }
}

// Fail and the unknown value 3 both refuse without a message. Prompt asks one question, the text
// followed by "Try to continue processing?", and returns the answer.
TEST(ContinueOnError, ByOnErrorChoice) {
  struct Case {
    uint8_t choice;
    std::deque<int> answers;
    bool result;
    size_t messages;
  } cases[] = {
      {OnError::Fail, {}, false, 0},
      {OnError::Prompt, {MessageAnswer::Yes}, true, 1},
      {OnError::Prompt, {MessageAnswer::No}, false, 1},
      {OnError::TryToContinue, {}, true, 0},
      {3, {}, false, 0},
  };
  for (const Case& c : cases) {
    FakeUserPort port;
    port.answers = c.answers;
    EXPECT_EQ(ContinueOnError(port, c.choice, "Something."), c.result);
    ASSERT_EQ(port.messages.size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(port.messages[0].text, "Something.\r\nTry to continue processing?");
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// 3000 frames make 1,251,000 bytes. Cutting the file to 500,000 at the first yield makes a later
// read come up short, and both modes report "Disk error." even with TryToContinue.
TEST(FrameScan, FileShrinkingDuringTheScanIsADiskError) {
  TempDir dir;
  const auto file = WriteFrames(dir, "shrinking.mp3", RepeatFrame({}, 3000));  // 1,251,000 bytes: two chunks
  for (const AnalysisMode mode : {AnalysisMode::SingleFile, AnalysisMode::Batch}) {
    FakeUserPort port;
    port.onProcessEvents = [&file](int call, RunFlags&) {
      if (call == 1) std::filesystem::resize_file(file, 500000);
    };
    const Analysis a = AnalyzePath(file.string(), mode, OnError::TryToContinue, port);
    EXPECT_FALSE(a.outcome.Ok());
    EXPECT_EQ(a.outcome.text, "Disk error.");
    // The file is rewritten at full size so the next mode starts again from all 3000 frames.
    WriteFrames(dir, "shrinking.mp3", RepeatFrame({}, 3000));
  }
}

}  // namespace
}  // namespace tarnwick::testing
