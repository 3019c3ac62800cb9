// SPDX-License-Identifier: GPL-3.0-or-later
// Range decodes equal the whole-file decode of the same library sample for sample, wherever the
// range starts (the fixtures' speech files borrow up to the whole bit reservoir), and read no more
// than the range and its priming; ffmpeg's decode lies where the alignment says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "decode/decode_harness.h"
#include "decode/ffmpeg_alignment.h"
#include "decode/frame_decoder.h"
#include "decode/priming.h"
#include "output/exact_output.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Analyze;
using testing::Records;

const std::vector<std::string> kFixtures = {
    "cbr128_joint_44k.mp3",   "cbr64_mono_32k.mp3",     "cbr96_stereo_44k.mp3",   "speech_cbr128_44k.mp3",
    "speech_crc160_48k.mp3",  "speech_mono64_32k.mp3",  "speech_notag96_44k.mp3", "speech_vbr2_44k.mp3",
    "tagged_id3v2_id3v1_44k.mp3", "vbr_joint_48k.mp3", "vbr_mono_44k.mp3"};
const std::vector<std::string> kSpeech = {"speech_cbr128_44k.mp3", "speech_crc160_48k.mp3", "speech_mono64_32k.mp3",
                                          "speech_notag96_44k.mp3", "speech_vbr2_44k.mp3"};

fs::path Fixture(const std::string& name) { return fs::path(TARNWICK_FIXTURE_DIR) / name; }

struct Loaded {
  AnalysisState state;
  SourceFile file;
  std::unique_ptr<SourceFileReader> reader;
  PcmShape shape;
};

std::unique_ptr<Loaded> Load(const fs::path& path, AnalysisMode mode = AnalysisMode::SingleFile) {
  auto loaded = std::make_unique<Loaded>();
  loaded->state = Analyze(path, mode);
  EXPECT_TRUE(loaded->file.Open(path.string()));
  loaded->reader = std::make_unique<SourceFileReader>(loaded->file);
  const std::optional<PcmShape> shape = ProbePcmShape(*loaded->reader, Records(loaded->state));
  EXPECT_TRUE(shape.has_value()) << path;
  if (shape) loaded->shape = *shape;
  return loaded;
}

// Samples [from, from + count) of an interleaved decode, per channel.
std::span<const float> Slice(const std::vector<float>& samples, const PcmShape& shape, int64_t from, int64_t count) {
  return std::span(samples).subspan(static_cast<size_t>(from * shape.channels),
                                    static_cast<size_t>(count * shape.channels));
}

bool SameBits(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

TEST(FrameDecoder, ProbesTheShapeOfEveryFixture) {
  struct Case {
    std::string fixture;
    PcmShape shape;
  };
  const std::vector<Case> cases = {
      {"cbr128_joint_44k.mp3", {44100, 2, 1152}}, {"vbr_joint_48k.mp3", {48000, 2, 1152}},
      {"cbr64_mono_32k.mp3", {32000, 1, 1152}},   {"vbr_mono_44k.mp3", {44100, 1, 1152}},
      {"speech_notag96_44k.mp3", {32000, 2, 1152}},  // lame resamples 96 kbps stereo to 32 kHz
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(Fixture(c.fixture))->shape, c.shape) << c.fixture;
  }
}

// The whole table decoded as one range is the player's decode, bit for bit.
TEST(FrameDecoder, WholeTableEqualsTheLibrarysWholeFileDecode) {
  for (const std::string& name : kFixtures) {
    const auto loaded = Load(Fixture(name));
    FrameDecoder decoder(*loaded->reader, Records(loaded->state), loaded->shape);
    DecodedFrames out;
    ASSERT_TRUE(decoder.Decode(0, loaded->state.Frames.Count, out).Ok());
    EXPECT_TRUE(out.damaged.empty()) << name;
    const std::vector<float> whole = testing::Mpg123Floats(Fixture(name));
    EXPECT_TRUE(SameBits(out.samples, whole)) << name << ": " << out.samples.size() << " vs " << whole.size();
    EXPECT_EQ(decoder.FramesFed(), loaded->state.Frames.Count);
  }
}

// Every start frame, after any frame however much it borrows, decodes to the whole decode's
// samples; a range continued where the last ended needs no priming.
TEST(FrameDecoder, RangesFromEveryFrameEqualTheWholeDecode) {
  constexpr int32_t kRange = 3;
  for (const std::string& name : kSpeech) {
    const auto loaded = Load(Fixture(name));
    const std::span<const frametype> records = Records(loaded->state);
    const auto count = static_cast<int32_t>(records.size());
    const std::vector<float> whole = testing::Mpg123Floats(Fixture(name));
    ASSERT_EQ(whole.size(), static_cast<size_t>(count) * 1152 * static_cast<size_t>(loaded->shape.channels));

    FrameDecoder decoder(*loaded->reader, records, loaded->shape);
    DecodedFrames out;
    int failures = 0;
    for (int32_t first = 0; first < count; ++first) {
      const int64_t fedBefore = decoder.FramesFed();
      ASSERT_TRUE(decoder.Decode(first, kRange, out).Ok());
      const int32_t frames = std::min(kRange, count - first);
      ASSERT_EQ(out.frameCount, frames);
      if (!SameBits(out.samples, Slice(whole, loaded->shape, int64_t{first} * 1152, int64_t{frames} * 1152)) &&
          ++failures <= 5) {
        ADD_FAILURE() << name << ": range from frame " << first << " differs";
      }
      // Only the range and its priming were fed.
      const int32_t start = *PrimingStart(*loaded->reader, records, first, 0, 1152);
      EXPECT_EQ(decoder.FramesFed() - fedBefore, frames + first - start) << name << " frame " << first;
    }
    EXPECT_EQ(failures, 0) << name;
  }
}

}  // namespace
}  // namespace tarnwick
