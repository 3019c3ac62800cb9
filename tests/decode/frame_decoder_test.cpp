// SPDX-License-Identifier: GPL-3.0-or-later
// Range decodes equal the whole-file decode of the same library sample for sample, wherever the
// range starts (the speech files borrow up to the whole bit reservoir), for every MPEG version,
// and read no more than the range and its priming; ffmpeg's decode lies where the alignment says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "decode/decode_harness.h"
#include "decode/ffmpeg_alignment.h"
#include "decode/frame_decoder.h"
#include "decode/priming.h"
#include "engine/source_file.h"
#include "output/exact_output.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Analyze;
using testing::Records;
using testing::TempDir;

const std::vector<std::string> kFixtures = {
    "cbr128_joint_44k.mp3",  "cbr64_mono_32k.mp3",    "cbr96_stereo_44k.mp3",      "speech_cbr128_44k.mp3",
    "speech_crc160_48k.mp3", "speech_mono64_32k.mp3", "speech_notag96_44k.mp3",    "speech_vbr2_44k.mp3",
    "vbr_joint_48k.mp3",     "vbr_mono_44k.mp3",      "tagged_id3v2_id3v1_44k.mp3"};
const std::vector<std::string> kSpeech = {"speech_cbr128_44k.mp3", "speech_crc160_48k.mp3", "speech_mono64_32k.mp3",
                                          "speech_notag96_44k.mp3", "speech_vbr2_44k.mp3"};

fs::path Fixture(const std::string& name) { return fs::path(TARNWICK_FIXTURE_DIR) / name; }

// A file opened for decoding with its table and shape.
struct Source {
  FrameTable table;
  std::shared_ptr<const SourceFile> reader;
  PcmShape shape;

  std::span<const frametype> records() const { return std::span(table.Frames).first(static_cast<size_t>(table.Count)); }
};

std::unique_ptr<Source> Open(const fs::path& path, FrameTable table) {
  auto source = std::make_unique<Source>();
  source->table = std::move(table);
  EXPECT_TRUE(SourceFile::Open(path.string(), source->reader).Ok());
  const std::optional<PcmShape> shape = ProbePcmShape(*source->reader, source->records());
  EXPECT_TRUE(shape.has_value()) << path;
  if (shape) source->shape = *shape;
  return source;
}

std::unique_ptr<Source> OpenAnalyzed(const fs::path& path, AnalysisMode mode = AnalysisMode::SingleFile) {
  return Open(path, Analyze(path, mode).Frames);
}

std::span<const float> Slice(std::span<const float> samples, const PcmShape& shape, int64_t from, int64_t count) {
  return samples.subspan(static_cast<size_t>(from * shape.channels), static_cast<size_t>(count * shape.channels));
}

bool SameBits(std::span<const float> a, std::span<const float> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

// The whole table decoded as one range, and ranges of three frames from every frame: each equal
// to the player's whole-file decode (which starts `rawOffset` samples into the raw decode), each
// fed only its frames and its priming.
void ExpectRangesEqualWholeDecode(const fs::path& path, const Source& source, int64_t rawOffset = 0) {
  SCOPED_TRACE(path.filename().string());
  constexpr int32_t kRange = 3;
  const std::span<const frametype> records = source.records();
  const auto count = static_cast<int32_t>(records.size());
  const int32_t spf = source.shape.samplesPerFrame;
  const int32_t firstAudio = rawOffset > 0 ? 1 : 0;
  const std::vector<float> player = testing::Mpg123Floats(path);
  std::vector<float> whole(static_cast<size_t>(rawOffset * source.shape.channels), 0.0f);
  whole.insert(whole.end(), player.begin(), player.end());
  ASSERT_EQ(whole.size(), static_cast<size_t>(count) * static_cast<size_t>(spf * source.shape.channels));

  FrameDecoder decoder(*source.reader, records, source.shape);
  DecodedFrames out;
  ASSERT_TRUE(decoder.Decode(0, count, out).Ok());
  EXPECT_TRUE(out.damaged.empty());
  EXPECT_TRUE(SameBits(out.samples, whole));
  EXPECT_EQ(decoder.FramesFed(), count - firstAudio);

  int failures = 0;
  for (int32_t first = 0; first < count; ++first) {
    const int64_t fedBefore = decoder.FramesFed();
    ASSERT_TRUE(decoder.Decode(first, kRange, out).Ok());
    const int32_t frames = std::min(kRange, count - first);
    ASSERT_EQ(out.frameCount, frames);
    if (!SameBits(out.samples, Slice(whole, source.shape, int64_t{first} * spf, int64_t{frames} * spf)) &&
        ++failures <= 5) {
      ADD_FAILURE() << "range from frame " << first << " differs";
    }
    const int32_t start = PrimingFor(*source.reader, records, first, firstAudio, spf)->start;
    EXPECT_EQ(decoder.FramesFed() - fedBefore, first + frames - start) << "frame " << first;
  }
  EXPECT_EQ(failures, 0);
}

TEST(FrameDecoder, ProbesTheShapeOfEveryVersion) {
  struct Case {
    std::string fixture;
    PcmShape shape;
  };
  const std::vector<Case> cases = {
      {"cbr128_joint_44k.mp3", {44100, 2, 1152}},   {"vbr_joint_48k.mp3", {48000, 2, 1152}},
      {"cbr64_mono_32k.mp3", {32000, 1, 1152}},     {"vbr_mono_44k.mp3", {44100, 1, 1152}},
      {"speech_notag96_44k.mp3", {32000, 2, 1152}},  // lame resamples 96 kbps stereo to 32 kHz
  };
  for (const Case& c : cases) EXPECT_EQ(OpenAnalyzed(Fixture(c.fixture))->shape, c.shape) << c.fixture;

  TempDir dir;
  testing::Make("sox -R -n -r 22050 -c 1 -b 16 " + testing::Quoted(dir / "a.wav") + " synth 0.5 sine 440");
  testing::Make("lame --quiet -b 32 " + testing::Quoted(dir / "a.wav") + " " + testing::Quoted(dir / "a.mp3"));
  testing::Make("lame --quiet -b 16 --resample 8 " + testing::Quoted(dir / "a.wav") + " " +
                testing::Quoted(dir / "b.mp3"));
  EXPECT_EQ(Open(dir / "a.mp3", testing::WalkAnyVersion(dir / "a.mp3"))->shape, (PcmShape{22050, 1, 576}));
  EXPECT_EQ(Open(dir / "b.mp3", testing::WalkAnyVersion(dir / "b.mp3"))->shape, (PcmShape{8000, 1, 576}));
}

TEST(FrameDecoder, RangesOfTheFixturesEqualTheWholeFileDecode) {
  for (const std::string& name : kFixtures) ExpectRangesEqualWholeDecode(Fixture(name), *OpenAnalyzed(Fixture(name)));
}

// The fixtures are the hard case only if frames really reach back the whole reservoir.
TEST(FrameDecoder, SpeechFixturesBorrowTheWholeReservoir) {
  for (const std::string& name : kSpeech) {
    const AnalysisState state = Analyze(Fixture(name));
    int most = 0;
    for (const frametype& record : Records(state)) {
      const int begin = record.main_data_end;  // packed: read by value
      most = std::max(most, begin);
    }
    EXPECT_GE(most, 480) << name;
  }
}

// A batch analysis keeps the seek-header frame as record 0: it decodes to a frame of zeros, and
// the audio frames' samples stay where a whole-file decode has them, one frame later.
TEST(FrameDecoder, SeekHeaderRecordDecodesToSilence) {
  for (const std::string& name : {std::string("speech_cbr128_44k.mp3"), std::string("speech_mono64_32k.mp3")}) {
    const auto source = OpenAnalyzed(Fixture(name), AnalysisMode::Batch);
    ASSERT_NE(source->records()[0].spec & SeekHeader::KindMask, 0);
    ExpectRangesEqualWholeDecode(Fixture(name), *source, source->shape.samplesPerFrame);
  }
}

// MPEG-2 and 2.5: 576-sample frames, a reservoir of up to 255 bytes, rates down to 8 kHz.
TEST(FrameDecoder, RangesOfLowSampleRateFilesEqualTheWholeFileDecode) {
  struct Case {
    int rate;
    int channels;
    std::string lame;
  };
  const std::vector<Case> cases = {
      {22050, 2, "-V 2"},
      {24000, 1, "-b 32 --resample 24"},
      {16000, 2, "-b 24 --resample 16"},
      {11025, 1, "-V 6 --resample 11.025"},
      {8000, 1, "-b 8 --resample 8"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path wav = dir / "speech.wav";
    const fs::path mp3 = dir / "speech.mp3";
    testing::MakeSpeechWav(wav, c.rate, c.channels);
    testing::Make("lame --quiet " + c.lame + " " + testing::Quoted(wav) + " " + testing::Quoted(mp3));
    const auto source = Open(mp3, testing::WalkAnyVersion(mp3));
    ASSERT_EQ(source->shape, (PcmShape{c.rate, c.channels, 576}));
    ExpectRangesEqualWholeDecode(mp3, *source);
  }
}

// A range that begins where the last ended continues the decode without priming.
TEST(FrameDecoder, ContinuedRangesEqualOneRange) {
  const auto source = OpenAnalyzed(Fixture("speech_vbr2_44k.mp3"));
  FrameDecoder decoder(*source->reader, source->records(), source->shape);
  DecodedFrames one;
  ASSERT_TRUE(decoder.Decode(40, 30, one).Ok());
  std::vector<float> joined;
  DecodedFrames part;
  const int64_t fedBefore = decoder.FramesFed();
  for (int32_t first = 40; first < 70; first += 7) {
    ASSERT_TRUE(decoder.Decode(first, std::min(7, 70 - first), part).Ok());
    joined.insert(joined.end(), part.samples.begin(), part.samples.end());
  }
  EXPECT_TRUE(SameBits(joined, one.samples));
  EXPECT_EQ(decoder.FramesFed() - fedBefore,
            30 + 40 - PrimingFor(*source->reader, source->records(), 40, 0, 1152)->start);
}

// ffmpeg's decode, where the alignment puts it, equals the raw decode up to rounding: behind a
// LAME tag (skipping delay + 529), behind ffmpeg's own tag, without a tag, behind a tag of an
// encoder ffmpeg does not trust, and with the seek-header frame kept as a record.
TEST(FfmpegAlignment, PutsFfmpegsDecodeWhereItIs) {
  TempDir dir;
  testing::MakeSpeechWav(dir / "speech.wav", 44100, 2);
  testing::Make("ffmpeg -nostdin -v error -i " + testing::Quoted(dir / "speech.wav") + " -c:a libmp3lame -b:a 128k " +
                testing::Quoted(dir / "lavf.mp3"));
  fs::copy_file(Fixture("speech_cbr128_44k.mp3"), dir / "other.mp3");
  {
    std::vector<uint8_t> bytes = testing::ReadBytes(dir / "other.mp3");
    const auto name = std::search(bytes.begin(), bytes.begin() + 400, std::begin("LAME3"), std::end("LAME3") - 1);
    ASSERT_NE(name, bytes.begin() + 400);
    *name = 'X';  // "XAME3.100": a tag ffmpeg reads no delay from
    testing::WriteBytes(dir / "other.mp3", bytes);
  }
  struct Case {
    fs::path file;
    AnalysisMode mode;
    int64_t expectedOffset;  // raw position of ffmpeg's first sample
  };
  const std::vector<Case> cases = {
      {Fixture("speech_cbr128_44k.mp3"), AnalysisMode::SingleFile, 576 + 529},
      {Fixture("speech_cbr128_44k.mp3"), AnalysisMode::Batch, 1152 + 576 + 529},
      {Fixture("speech_mono64_32k.mp3"), AnalysisMode::SingleFile, 576 + 529},
      {Fixture("speech_notag96_44k.mp3"), AnalysisMode::SingleFile, 0},
      {dir / "lavf.mp3", AnalysisMode::SingleFile, 1105 + 0},
      {dir / "other.mp3", AnalysisMode::SingleFile, 0},
      {dir / "other.mp3", AnalysisMode::Batch, 1152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + (c.mode == AnalysisMode::Batch ? " (batch)" : ""));
    const AnalysisState state = Analyze(c.file, c.mode);
    const auto source = Open(c.file, state.Frames);
    const std::optional<LameTag> tag = ReadSourceLameTag(*source->reader, state);
    const int32_t firstAudio = (source->records()[0].spec & SeekHeader::KindMask) != 0 ? 1 : 0;
    const FfmpegAlignment alignment = AlignWithFfmpeg(firstAudio, source->shape.samplesPerFrame, tag ? &*tag : nullptr);
    EXPECT_EQ(alignment.rawOffset, c.expectedOffset);
    EXPECT_EQ(alignment.ToRaw(alignment.ToFfmpeg(12345)), 12345);

    FrameDecoder decoder(*source->reader, source->records(), source->shape);
    DecodedFrames raw;
    ASSERT_TRUE(decoder.Decode(0, source->table.Count, raw).Ok());
    const std::vector<float> ffmpeg = testing::FfmpegFloats(c.file);
    const int64_t channels = source->shape.channels;
    const int64_t samples =
        std::min<int64_t>(static_cast<int64_t>(ffmpeg.size()) / channels,
                          static_cast<int64_t>(raw.samples.size()) / channels - alignment.rawOffset);
    ASSERT_GT(samples, 44100);
    float worst = 0;
    for (int64_t k = 0; k < samples * channels; ++k) {
      worst = std::max(worst, std::fabs(ffmpeg[static_cast<size_t>(k)] -
                                        raw.samples[static_cast<size_t>(alignment.rawOffset * channels + k)]));
    }
    EXPECT_LT(worst, 1e-5f);
  }
}

}  // namespace
}  // namespace tarnwick
