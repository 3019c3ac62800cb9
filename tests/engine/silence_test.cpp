// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/silence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "analysis_harness.h"
#include "engine/silence_checks.h"
#include "engine/source_file.h"

namespace tarnwick::testing {
namespace {

constexpr const char* kNoFile = "/nonexistent/tarnwick-no-file.mp3";

frametype Record(uint8_t gain, uint8_t channelMode = 1) {
  frametype f;
  f.stereo = channelMode;
  f.kbps = 9;
  f.amplify0 = gain;
  f.amplify1 =
      channelMode == 3 ? std::array<uint8_t, 4>{gain, gain, 0, 0} : std::array<uint8_t, 4>{gain, gain, gain, gain};
  f.estimatedlen = 417;
  f.framelen = 417;
  f.main_data_end = 0;
  return f;
}

FrameTable Table(const std::vector<int>& gains, uint8_t channelMode = 1) {
  FrameTable t;
  for (size_t k = 0; k < gains.size(); ++k) {
    frametype f = Record(static_cast<uint8_t>(gains[k]), channelMode);
    f.framepos = static_cast<int64_t>(k) * 417;
    t.Frames.push_back(f);
  }
  t.Count = static_cast<int32_t>(t.Frames.size());
  return t;
}

std::vector<int> Gains(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> g;
  for (const auto& [count, gain] : runs) g.insert(g.end(), static_cast<size_t>(count), gain);
  return g;
}

// Audio whose mean gain swings by 10 from frame to frame.
std::vector<int> Loud(int count) {
  std::vector<int> g;
  for (int k = 0; k < count; ++k) g.push_back(k % 2 ? 160 : 150);
  return g;
}

std::vector<int> Concat2(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The file at `path`, or when there is none a source of no bytes: every read fails and the
// repeated-bytes test says no, so the gains alone decide.
std::shared_ptr<const ByteSource> SourceAt(const std::string& path) {
  std::shared_ptr<const SourceFile> file;
  if (SourceFile::Open(path, file).Ok()) return file;
  return std::make_shared<MemorySource>(std::vector<uint8_t>{});
}

SilenceResult Detect(const FrameTable& table, const std::string& path = kNoFile) {
  SilenceResult r;
  DetectSilence(*SourceAt(path), table, r);
  return r;
}

bool HasRepeatedBytesAlone(const std::string& path, const FrameTable& table, int32_t r) {
  const std::shared_ptr<const ByteSource> source = SourceAt(path);
  ReadWindow window(*source);
  return HasRepeatedBytes(window, table, r);
}

TEST(SilenceChecks, ExtremeGainBounds) {
  struct Case {
    int gain;
    bool extreme;
  } cases[] = {{0, true}, {3, true}, {4, false}, {150, false}, {207, false}, {208, true}, {210, true}, {255, true}};
  for (const Case& c : cases) EXPECT_EQ(IsExtremeGain(Table({c.gain}), 0), c.extreme) << c.gain;
}

TEST(SilenceChecks, GainsEqualSpreadBelowFive) {
  struct Case {
    std::array<uint8_t, 4> gains;
    uint8_t channelMode;
    bool equal;
  } cases[] = {
      {{100, 102, 103, 104}, 1, true}, {{100, 102, 103, 105}, 0, false},
      {{210, 210, 0, 0}, 1, false},  // a two-channel frame uses all four
      {{210, 212, 0, 0}, 3, true},   // mono: only its two real gains
      {{210, 214, 0, 0}, 3, true},     {{210, 215, 0, 0}, 3, false},
      {{2, 4, 0, 0}, 3, true},
  };
  for (const Case& c : cases) {
    FrameTable t = Table({0});
    t.Frames[0].stereo = c.channelMode;
    t.Frames[0].amplify1 = c.gains;
    EXPECT_EQ(GainsEqual(t, 0), c.equal) << int(c.gains[0]) << "," << int(c.gains[1]) << " mode " << int(c.channelMode);
  }
}

TEST(SilenceChecks, ReservoirTest) {
  struct Case {
    uint16_t reservoir, nextReservoir;
    int32_t framelen;
    bool pass;
  } cases[] = {{100, 50, 417, true}, {417, 50, 417, false}, {500, 501, 417, true}, {500, 500, 417, false}};
  for (const Case& c : cases) {
    FrameTable t = Table({0, 0});
    t.Frames[0].main_data_end = c.reservoir;
    t.Frames[0].framelen = c.framelen;
    t.Frames[1].main_data_end = c.nextReservoir;
    EXPECT_EQ(ReservoirTest(t, 0), c.pass) << c.reservoir << " " << c.nextReservoir;
    EXPECT_TRUE(ReservoirTest(t, 1));  // the last record
  }
}

TEST(SilenceChecks, RepeatedBytesThreshold) {
  // A 417-byte frame: 401 bytes are counted (file offsets 32..432); the threshold is 291.
  struct Case {
    int repeated;
    int32_t framelen;
    bool result;
  } cases[] = {{292, 417, true}, {291, 417, false}, {0, 19, true}, {0, 20, false}};
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(433 + 100);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k % 200);
    for (int k = 0; k < c.repeated; ++k) bytes[static_cast<size_t>(32 + k)] = 0xFE;  // a value the pattern never has
    const auto file = WriteFrames(dir, "r.mp3", bytes);
    FrameTable t = Table({100});
    t.Frames[0].framelen = c.framelen;
    EXPECT_EQ(HasRepeatedBytesAlone(file.string(), t, 0), c.result) << c.repeated << " of " << c.framelen;
  }
  EXPECT_FALSE(HasRepeatedBytesAlone(kNoFile, Table({100}), 0));
}

// The test reads the frames of a side through a window of the file, forward from the beginning
// and backward from the end: each answer is the one a read of that frame alone gives, also for
// frames on both sides of a window's edge and for the last frame, which ends with the file.
TEST(SilenceChecks, RepeatedBytesThroughTheWindowInEitherDirection) {
  constexpr int kFrames = 1500;  // 625,500 bytes: more than two windows
  std::vector<uint8_t> bytes;
  FrameTable table;
  for (int k = 0; k < kFrames; ++k) {
    // Frames of one repeated byte, of a few, and of none, in runs that do not follow the windows.
    const int kind = (k / 7 + k % 3) % 3;
    auto frame = BuildFrame({.fill = kind == 0 ? std::optional<uint8_t>(0x55) : std::nullopt});
    if (kind == 1) std::fill(frame.begin() + 100, frame.begin() + 400, uint8_t{0xAA});
    frametype f;
    f.framepos = static_cast<int64_t>(bytes.size());
    f.framelen = static_cast<int32_t>(frame.size());
    // The last frame reaches past the end of the file, as one whose tail was cut off.
    if (k == kFrames - 1) f.framelen += 100;
    table.Frames.push_back(f);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  table.Count = kFrames;
  TempDir dir;
  const auto file = WriteFrames(dir, "window.mp3", bytes);

  std::vector<bool> alone;
  for (int32_t r = 0; r < kFrames; ++r) alone.push_back(HasRepeatedBytesAlone(file.string(), table, r));
  EXPECT_GT(std::count(alone.begin(), alone.end(), true), kFrames / 4);
  EXPECT_GT(std::count(alone.begin(), alone.end(), false), kFrames / 4);

  const std::shared_ptr<const ByteSource> source = SourceAt(file.string());
  ReadWindow forward(*source);
  for (int32_t r = 0; r < kFrames; ++r)
    EXPECT_EQ(HasRepeatedBytes(forward, table, r), alone[static_cast<size_t>(r)]) << r;
  ReadWindow backward(*source);
  for (int32_t r = kFrames - 1; r >= 0; --r) {
    EXPECT_EQ(HasRepeatedBytes(backward, table, r), alone[static_cast<size_t>(r)]) << r;
  }
}

TEST(DetectSilence, LimitAndSilentThroughout) {
  struct Case {
    int frames;
    int32_t limit;
  } cases[] = {{3, 0}, {4, 1}, {100, 49}, {101, 49}};
  for (const Case& c : cases) {
    const SilenceResult r = Detect(Table(Gains({{c.frames, 0}})));
    EXPECT_EQ(r.Limit, c.limit) << c.frames;
    for (const Method m : kGainMethods) {
      EXPECT_EQ(r.At(m, Side::Begin), c.limit) << c.frames << " method " << Index(m);
      EXPECT_EQ(r.At(m, Side::End), c.limit) << c.frames << " method " << Index(m);
    }
  }
}

TEST(DetectSilence, Methods1And2OnGainSequences) {
  struct Case {
    const char* name;
    std::vector<int> gains;
    uint8_t channelMode;
    // Method 1 begin, end; method 2 begin, end. Method 2 always takes the first frame behind
    // method 1's run when its gains are equal: that frame is its reference.
    std::array<int32_t, 4> expected;
  } cases[] = {
      {"silence 210 at both ends", Concat2(Concat2(Gains({{5, 210}}), Loud(30)), Gains({{7, 210}})), 1, {5, 7, 6, 8}},
      {"silence 0 at both ends", Concat2(Concat2(Gains({{3, 0}}), Loud(30)), Gains({{2, 2}})), 1, {3, 2, 4, 3}},
      {"mono silence at 210", Concat2(Concat2(Gains({{6, 210}}), Loud(30)), Gains({{4, 210}})), 3, {6, 4, 7, 5}},
      {"method 2 runs over gains within 1",
       Concat2(Gains({{2, 0}, {3, 100}, {1, 101}, {1, 99}, {1, 100}}), Loud(30)),
       1,
       {2, 0, 8, 1}},
      {"method 2 from the end", Concat2(Loud(30), Gains({{1, 120}, {2, 119}, {2, 120}, {3, 210}})), 1, {0, 3, 1, 8}},
      {"constant gain is all alike to method 2", Gains({{40, 150}}), 1, {0, 0, 19, 19}},
  };
  for (const Case& c : cases) {
    const SilenceResult r = Detect(Table(c.gains, c.channelMode));
    EXPECT_EQ(r.At(Method::M1, Side::Begin), c.expected[0]) << c.name;
    EXPECT_EQ(r.At(Method::M1, Side::End), c.expected[1]) << c.name;
    EXPECT_EQ(r.At(Method::M2, Side::Begin), c.expected[2]) << c.name;
    EXPECT_EQ(r.At(Method::M2, Side::End), c.expected[3]) << c.name;
  }
}

TEST(DetectSilence, Method1BeginningStops) {
  struct Case {
    const char* name;
    std::function<void(FrameTable&)> change;
    int32_t begin;
  } cases[] = {
      {"plain", [](FrameTable&) {}, 6},
      {"free-format frame", [](FrameTable& t) { t.Frames[3].kbps = 0; }, 3},
      {"reservoir reaches into the frame", [](FrameTable& t) { t.Frames[2].main_data_end = 500; }, 2},
      {"joint stereo raises the bitrate",
       [](FrameTable& t) {
         t.Frames[6].kbps = 10;
         t.Frames[6].spec = 0x20;
       },
       5},
      {"higher bitrate without mode extension", [](FrameTable& t) { t.Frames[6].kbps = 10; }, 6},
      {"mode extension, same bitrate", [](FrameTable& t) { t.Frames[6].spec = 0x20; }, 6},
  };
  for (const Case& c : cases) {
    FrameTable t = Table(Gains({{6, 210}, {30, 150}}));
    c.change(t);
    EXPECT_EQ(Detect(t).At(Method::M1, Side::Begin), c.begin) << c.name;
  }
}

TEST(DetectSilence, Method3FindsTheRise) {
  // 44 frames (Limit 21); two silent frames, then method 2 stops at 3 where the gain jumps by 3.
  const std::vector<int> climb = Concat2(Gains({{2, 0}}), {100, 103, 100, 103, 100, 103, 100, 103, 106, 109, 112, 115});
  const std::vector<int> flat = Concat2(Gains({{2, 0}}), {100, 103});
  struct Case {
    const char* name;
    std::vector<int> gains;
    int unequalAt;  // a frame whose four gains differ; -1 none
    int32_t method3;
  } cases[] = {
      // Level 129, spread 9: frames 9..13 rise by 3 four times in a row.
      {"four rises above 2", Concat2(climb, Gains({{30, 150}})), -1, 9},
      {"no stop keeps method 2's result", Concat2(flat, Gains({{40, 150}})), -1, 3},
      {"a stop one frame on keeps method 2's result", Concat2(flat, Gains({{40, 150}})), 4, 3},
      {"a stop two frames on moves", Concat2(flat, Gains({{40, 150}})), 5, 5},
  };
  for (const Case& c : cases) {
    FrameTable t = Table(c.gains);
    if (c.unequalAt >= 0) t.Frames[static_cast<size_t>(c.unequalAt)].amplify1 = {140, 160, 150, 150};
    const SilenceResult r = Detect(t);
    ASSERT_EQ(r.Limit, 21) << c.name;
    EXPECT_EQ(r.At(Method::M2, Side::Begin), 3) << c.name;
    EXPECT_EQ(r.At(Method::M3, Side::Begin), c.method3) << c.name;
  }
  // The end side runs the same steps from the other end.
  std::vector<int> reversed = Concat2(Concat2(climb, Gains({{30, 150}})), {});
  std::reverse(reversed.begin(), reversed.end());
  const SilenceResult r = Detect(Table(reversed));
  EXPECT_EQ(r.At(Method::M2, Side::End), 3);
  EXPECT_EQ(r.At(Method::M3, Side::End), 9);
}

TEST(DetectSilence, Method3EqualsMethod2WithFewerThanEightFramesLeft) {
  // 24 frames: Limit 11; method 2 ends at 4, leaving 7.
  const SilenceResult r = Detect(Table(Gains({{4, 0}, {1, 100}, {1, 110}, {1, 120}, {17, 130}})));
  EXPECT_EQ(r.Limit, 11);
  EXPECT_EQ(r.At(Method::M2, Side::Begin), 5);
  EXPECT_EQ(r.At(Method::M3, Side::Begin), 5);
}

TEST(DetectSilence, ASourceThatCannotBeReadLeavesTheGainsAlone) {
  // Repeated bytes would extend nothing here: the gains alone give the methods' values, and the
  // Manual entries are not the detection's to touch.
  const FrameTable table = Table(Gains({{20, 0}, {40, 150}}));
  SilenceResult r;
  r.At(Method::Manual, Side::Begin) = 7;
  DetectSilence(MemorySource(std::vector<uint8_t>{}), table, r);
  EXPECT_EQ(r.At(Method::M1, Side::Begin), 20);
  EXPECT_EQ(r.At(Method::Manual, Side::Begin), 7);
}

TEST(DetectSilence, RealFilesFindTheirSilentSeconds) {
  // Every fixture has one second (half a second for the mono 44.1 kHz one) of digital silence at
  // each end; the encoder's delay and padding add up to two frames.
  struct Case {
    const char* file;
    double seconds;
  } cases[] = {{"cbr128_joint_44k.mp3", 1.0}, {"cbr96_stereo_44k.mp3", 1.0}, {"cbr64_mono_32k.mp3", 1.0},
               {"vbr_joint_48k.mp3", 1.0},    {"vbr_mono_44k.mp3", 0.5},     {"tagged_id3v2_id3v1_44k.mp3", 1.0}};
  for (const Case& c : cases) {
    FakeUserPort port;
    const Analysis a = AnalyzePath(FixturePath(c.file), AnalysisMode::SingleFile, OnError::Fail, port);
    ASSERT_TRUE(a.outcome.Ok()) << c.file;
    const SilenceResult r = Detect(a.state.Frames, FixturePath(c.file));
    const double frameSeconds = a.state.Summary.Timing().FrameSeconds();
    const int32_t silentFrames = static_cast<int32_t>(c.seconds / frameSeconds);
    for (const Side side : kSides) {
      EXPECT_GE(r.At(Method::M2, side), silentFrames - 3) << c.file << " side " << Index(side);
      EXPECT_LE(r.At(Method::M2, side), silentFrames + 3) << c.file << " side " << Index(side);
      EXPECT_LE(r.At(Method::M1, side), r.At(Method::M2, side));
      EXPECT_LE(r.At(Method::M2, side), r.At(Method::M3, side));
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing
