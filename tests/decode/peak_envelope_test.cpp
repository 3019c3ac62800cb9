// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform's buckets: extremes over all channels, joined across ranges, spread over columns;
// and the same envelope whether measured from one decode or gathered chunk by chunk.
#include <gtest/gtest.h>

#include <filesystem>

#include "decode/decode_harness.h"
#include "decode/peak_envelope.h"
#include "engine/source_file.h"

namespace tarnwick {
namespace {

// Two frames of 128 stereo samples, 4-sample buckets: left rises 0, 1, 2, ..., right falls.
DecodedFrames Ramp(int32_t firstFrame) {
  DecodedFrames frames;
  frames.firstFrame = firstFrame;
  frames.frameCount = 2;
  for (int k = 0; k < 256; ++k) {
    frames.samples.push_back(static_cast<float>(k) / 256);
    frames.samples.push_back(-static_cast<float>(k) / 512);
  }
  return frames;
}
constexpr PcmShape kShape{44100, 2, 128};

TEST(PeakEnvelope, BucketsHoldTheExtremesOfEveryChannel) {
  const PeakEnvelope envelope = MeasurePeaks(Ramp(3), kShape, 4);
  EXPECT_EQ(envelope.firstSample, 3 * 128);
  ASSERT_EQ(envelope.low.size(), 64u);
  EXPECT_EQ(envelope.EndSample(), 3 * 128 + 256);
  for (size_t b = 0; b < 64; ++b) {
    EXPECT_FLOAT_EQ(envelope.high[b], static_cast<float>(4 * b + 3) / 256);  // left, the bucket's last
    EXPECT_FLOAT_EQ(envelope.low[b], -static_cast<float>(4 * b + 3) / 512);  // right, the same sample
  }
  // A last bucket the samples do not fill is measured over the samples there are.
  const PeakEnvelope odd = MeasurePeaks(Ramp(0), kShape, 100);
  ASSERT_EQ(odd.low.size(), 3u);
  EXPECT_FLOAT_EQ(odd.high[2], 255.0f / 256);
}

TEST(PeakEnvelope, AppendsOnlyWhatFollows) {
  PeakEnvelope envelope;
  EXPECT_TRUE(AppendPeaks(envelope, MeasurePeaks(Ramp(0), kShape, 4)));
  EXPECT_TRUE(AppendPeaks(envelope, MeasurePeaks(Ramp(2), kShape, 4)));
  EXPECT_EQ(envelope.low.size(), 128u);
  EXPECT_FALSE(AppendPeaks(envelope, MeasurePeaks(Ramp(5), kShape, 4)));  // a gap
  EXPECT_FALSE(AppendPeaks(envelope, MeasurePeaks(Ramp(4), kShape, 8)));  // other buckets
  EXPECT_EQ(envelope.low.size(), 128u);
}

TEST(PeakEnvelope, ColumnsGatherTheBucketsTheyOverlap) {
  const PeakEnvelope envelope = MeasurePeaks(Ramp(1), kShape, 4);  // samples 128..383
  struct Case {
    int64_t from, to;
    int32_t columns;
    std::vector<PeakColumn> expected;
  };
  const std::vector<Case> cases = {
      // Two columns of 128 samples: each the extremes of its 32 buckets.
      {128, 384, 2, {{-127.0f / 512, 127.0f / 256, true}, {-255.0f / 512, 255.0f / 256, true}}},
      // Columns narrower than a bucket take the bucket they lie in.
      {128, 132, 2, {{-3.0f / 512, 3.0f / 256, true}, {-3.0f / 512, 3.0f / 256, true}}},
      // Outside what was decoded: no data.
      {0, 256, 2, {{0, 0, false}, {-127.0f / 512, 127.0f / 256, true}}},
      {400, 500, 1, {{0, 0, false}}},
      {300, 200, 1, {{0, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    const std::vector<PeakColumn> columns = PeaksPerColumn(envelope, c.from, c.to, c.columns);
    ASSERT_EQ(columns.size(), c.expected.size());
    for (size_t k = 0; k < columns.size(); ++k) {
      EXPECT_EQ(columns[k].decoded, c.expected[k].decoded);
      EXPECT_FLOAT_EQ(columns[k].low, c.expected[k].low);
      EXPECT_FLOAT_EQ(columns[k].high, c.expected[k].high);
    }
  }
  EXPECT_TRUE(PeaksPerColumn(envelope, 0, 100, 0).empty());
}

// Ten seconds: more frames than DecodePeaks decodes at a time.
TEST(PeakEnvelope, ChunkedDecodeGivesTheSameEnvelope) {
  testing::TempDir dir;
  const std::filesystem::path path = dir / "sweep.mp3";
  testing::Make("sox -R -D -n -r 44100 -c 2 -b 16 " + testing::Quoted(dir / "sweep.wav") +
                " synth 10 sine 100-3000 vol 0.5 pad 0.5 0.5");
  testing::Make("lame --quiet -V 2 " + testing::Quoted(dir / "sweep.wav") + " " + testing::Quoted(path));
  const AnalysisState state = testing::Analyze(path);
  ASSERT_GT(state.Frames.Count, 400);
  std::shared_ptr<const SourceFile> file;
  ASSERT_TRUE(SourceFile::Open(path.string(), file).Ok());
  const ByteSource& reader = *file;
  const PcmShape shape = *ProbePcmShape(reader, testing::Records(state));
  FrameDecoder decoder(reader, testing::Records(state), shape);
  DecodedFrames whole;
  ASSERT_TRUE(decoder.Decode(0, state.Frames.Count, whole).Ok());
  const PeakEnvelope expected = MeasurePeaks(whole, shape);
  PeakEnvelope chunked;
  std::vector<int32_t> damaged;
  ASSERT_TRUE(DecodePeaks(decoder, 0, state.Frames.Count + 10, chunked, damaged).Ok());
  EXPECT_EQ(chunked.firstSample, 0);
  EXPECT_EQ(chunked.low, expected.low);
  EXPECT_EQ(chunked.high, expected.high);
  EXPECT_TRUE(damaged.empty());
}

}  // namespace
}  // namespace tarnwick
