// SPDX-License-Identifier: GPL-3.0-or-later
// "Play the cut": the frames around each cut, and their file written by the preview's writer. With
// exact output its gapless decode is the source's own samples around the cuts, as ffmpeg decodes
// the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "format/lame_tag.h"
#include "output/exact_output.h"
#include "output/pcm_decoders.h"
#include "session/trim_session.h"
#include "support/fake_user_port.h"
#include "support/session_write.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int64_t kFrame = 1152;

TEST(CutListeningRanges, ContextEitherSideOfEachCutWithinTheFile) {
  struct Case {
    const char* name;
    std::array<int32_t, 2> cut;
    int32_t count;
    std::vector<FrameRange> expected;
  } cases[] = {
      {"both cuts inside", {200, 150}, 1000, {{85, 315}, {735, 965}}},
      {"nothing cut", {0, 0}, 1000, {{0, 115}, {885, 1000}}},
      {"ranges that overlap become one", {100, 300}, 500, {{0, 315}}},
      {"ranges that meet become one", {115, 655}, 1000, {{0, 460}}},
      {"a file shorter than the context", {2, 1}, 20, {{0, 20}}},
      {"an empty file", {0, 0}, 0, {}},
  };
  for (const Case& c : cases) {
    TrimPlan plan;
    plan.CutFrames = c.cut;
    EXPECT_EQ(CutListeningRanges(plan, c.count, 115), c.expected) << c.name;
  }
}

// A 20 s lame file with its tag (delay and padding), made by ffmpeg.
fs::path MakeSource(const TempDir& dir) {
  const fs::path path = dir / "source.mp3";
  int status = -1;
  testing::RunCommand(
      "ffmpeg -nostdin -v error -f lavfi -i 'sine=frequency=330:duration=20' -f lavfi -i "
      "'anoisesrc=duration=20:amplitude=0.1:seed=7' -filter_complex amix=inputs=2 -ac 2 "
      "-c:a libmp3lame -b:a 128k " +
          testing::Quoted(path),
      status);
  EXPECT_EQ(status, 0);
  return path;
}

TEST(CutListening, ExactFilesDecodeToTheSourcesSamplesAroundTheCuts) {
  TempDir dir;
  const fs::path source = MakeSource(dir);
  testing::FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
  TrimSession session;
  session.Rules().UseExactOutput(true);
  ASSERT_TRUE(session.Load(source.string(), AnalysisMode::SingleFile, analysis).Ok());
  session.Rules().SetManualFrames(Side::Begin, 200);
  session.Rules().SetManualFrames(Side::End, 150);
  const int32_t count = session.Analysis().Frames.Count;

  // The source as ffmpeg decodes it without gapless trimming, and where its gapless decode lies.
  const std::vector<int16_t> raw = testing::DecodeWithFfmpegToPcm(source, false).samples;
  ASSERT_EQ(static_cast<int64_t>(raw.size()), count * kFrame * 2);
  const std::optional<LameTag>& tag = session.File()->SourceTag();
  ASSERT_TRUE(tag.has_value());
  const int64_t start = tag->delay + kDecoderDelaySamples;
  const int64_t end = count * kFrame - std::max(tag->padding - kDecoderDelaySamples, 0);

  const int32_t context = 115;  // 3 s at 44.1 kHz
  const std::vector<FrameRange> ranges = CutListeningRanges(session.Rules().Plan(), count, context);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].first, 200 - context);
  EXPECT_EQ(ranges[1].end, count - 150 + context);
  for (size_t k = 0; k < ranges.size(); ++k) {
    SCOPED_TRACE(k);
    const fs::path out = dir / ("cut" + std::to_string(k) + ".mp3");
    WriterContext writer{port, buffer, {}};
    WritePlan written;
    ASSERT_TRUE(testing::SaveFramesTo(session, ranges[k], out.string(), writer, &written).Ok());
    const testing::Pcm pcm = testing::DecodeWithFfmpegToPcm(out, true);
    EXPECT_EQ(pcm.errors, "");
    const int64_t from = std::max<int64_t>(ranges[k].first * kFrame, start);
    const int64_t to = std::min<int64_t>(ranges[k].end * kFrame, end);
    const std::vector<int16_t> expected(raw.begin() + from * 2, raw.begin() + to * 2);
    ASSERT_EQ(pcm.samples.size(), expected.size());
    EXPECT_TRUE(pcm.samples == expected);
    // About six seconds: three either side of the cut.
    EXPECT_NEAR(static_cast<double>(pcm.samples.size()) / 2 / 44100, 6.0, 0.05);
  }
  EXPECT_TRUE(port.messages.empty());
}

}  // namespace
}  // namespace tarnwick
