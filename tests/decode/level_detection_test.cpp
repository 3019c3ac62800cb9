// SPDX-License-Identifier: GPL-3.0-or-later
// The level method against ffmpeg's decode of files made here: digital silence, then a tone or
// speech at a known sample; a -70 dBFS noise floor; sound in one channel only; a click before the
// sound; CBR and VBR at 32, 44.1 and 48 kHz; encoded by lame and by ffmpeg. The expected samples
// come from ffmpeg's decode with the hold rule applied here in its own way (loud samples grouped
// where they lie further apart than the bridge), never from the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "decode/decode_harness.h"
#include "decode/ffmpeg_alignment.h"
#include "decode/level_detection.h"
#include "engine/source_file.h"
#include "output/exact_output.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Make;
using testing::Quoted;
using testing::TempDir;

struct SoundSpan {
  std::optional<int64_t> first;  // the first sample of the first run that holds
  std::optional<int64_t> last;   // the last sample of the last one
};

// ffmpeg's samples grouped into runs of loud samples no further apart than `bridge`; the runs that
// span `hold` samples are sound.
SoundSpan SoundIn(const std::vector<float>& samples, int channels, float threshold, int64_t hold, int64_t bridge) {
  std::vector<int64_t> loud;
  for (size_t k = 0; k < samples.size(); ++k) {
    if (std::fabs(samples[k]) >= threshold) {
      const auto at = static_cast<int64_t>(k) / channels;
      if (loud.empty() || loud.back() != at) loud.push_back(at);
    }
  }
  SoundSpan span;
  size_t runStart = 0;
  for (size_t k = 0; k < loud.size(); ++k) {
    const bool runEnds = k + 1 == loud.size() || loud[k + 1] - loud[k] > bridge;
    if (!runEnds) continue;
    if (loud[k] - loud[runStart] + 1 >= hold) {
      if (!span.first) span.first = loud[runStart];
      span.last = loud[k];
    }
    runStart = k + 1;
  }
  return span;
}

struct Made {
  fs::path mp3;
  std::optional<int64_t> soundStart;  // where the sound begins in the source, in samples
};

struct Detected {
  LevelResult result;
  AnalysisState state;
  PcmShape shape;
  FfmpegAlignment alignment;
};

Detected Detect(const fs::path& mp3, const LevelSettings& settings, std::optional<int32_t> limit = std::nullopt) {
  Detected d;
  d.state = testing::Analyze(mp3);
  std::shared_ptr<const SourceFile> file;
  EXPECT_TRUE(SourceFile::Open(mp3.string(), file).Ok());
  const ByteSource& reader = *file;
  const std::span<const frametype> records = testing::Records(d.state);
  d.shape = ProbePcmShape(reader, records).value_or(PcmShape{});
  const std::optional<LameTag> tag = ReadSourceLameTag(reader, d.state);
  d.alignment = AlignWithFfmpeg(0, d.shape.samplesPerFrame, tag ? &*tag : nullptr);
  const int32_t count = d.state.Frames.Count;
  EXPECT_TRUE(DetectLevel(reader, records, d.shape, limit.value_or(count / 2 - 1), settings, d.result).Ok());
  return d;
}

// The level method's ends, in ffmpeg's positions, equal the first and last sound sample of
// ffmpeg's decode; where a sample lies within ffmpeg's and libmpg123's rounding (1e-5 of full
// scale) of the threshold either reading counts.
void ExpectLevelMatchesFfmpeg(const Made& made, const LevelSettings& settings) {
  SCOPED_TRACE(made.mp3.filename().string() + " at " + std::to_string(settings.thresholdDb) + " dBFS");
  const Detected d = Detect(made.mp3, settings);
  const std::vector<float> ffmpeg = testing::FfmpegFloats(made.mp3);
  const auto samples = [&](double ms) { return std::llround(ms * d.shape.sampleRateHz / 1000.0); };
  const float threshold = LevelThreshold(settings.thresholdDb);
  constexpr float kRounding = 1e-5f;
  const auto span = [&](float t) {
    return SoundIn(ffmpeg, d.shape.channels, t, samples(settings.holdMs), samples(settings.bridgeMs));
  };
  const SoundSpan exact = span(threshold), wide = span(threshold - kRounding), narrow = span(threshold + kRounding);
  ASSERT_TRUE(exact.first && wide.first && narrow.first);

  const LevelSide& begin = d.result.sides[Index(Side::Begin)];
  const LevelSide& end = d.result.sides[Index(Side::End)];
  ASSERT_TRUE(begin.found && end.found);
  const int64_t first = d.alignment.ToFfmpeg(begin.sample);
  const int64_t last = d.alignment.ToFfmpeg(end.sample);
  if (*wide.first == *narrow.first) {
    EXPECT_EQ(first, *exact.first);
  } else {
    EXPECT_GE(first, *wide.first);
    EXPECT_LE(first, *narrow.first);
  }
  if (*wide.last == *narrow.last) {
    EXPECT_EQ(last, *exact.last);
  } else {
    EXPECT_LE(last, *wide.last);
    EXPECT_GE(last, *narrow.last);
  }
  // The sound found is the one the file was made with, not an encoder artefact in front of it:
  // at most a granule of pre-echo.
  if (made.soundStart) {
    EXPECT_GE(first, *made.soundStart - 576);
    EXPECT_LE(first, *made.soundStart + samples(settings.holdMs));
  }
  EXPECT_NEAR(begin.Seconds(d.shape), static_cast<double>(begin.sample) / d.shape.sampleRateHz, 1e-12);
  EXPECT_TRUE(d.result.damaged.empty());
}

class LevelFiles : public ::testing::Test {
 protected:
  // sox's options for a repeatable, undithered 16-bit file.
  static std::string Sox(int rate, int channels) {
    return "sox -R -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 ";
  }
  fs::path Wav(const std::string& name) const { return dir_ / (name + ".wav"); }
  Made Lame(const std::string& name, const std::string& options, std::optional<int64_t> soundStart) const {
    const fs::path mp3 = dir_ / (name + ".mp3");
    Make("lame --quiet " + options + " " + Quoted(Wav(name)) + " " + Quoted(mp3));
    return {mp3, soundStart};
  }

  TempDir dir_;
};

TEST_F(LevelFiles, FirstAndLastSoundEqualFfmpegsDecode) {
  std::vector<Made> made;
  // 1 s of digital silence, a tone, half a second of silence: CBR at 44.1 kHz.
  Make(Sox(44100, 2) + Quoted(Wav("tone44")) + " synth 1 sine 440 vol 0.5 pad 1 0.5");
  made.push_back(Lame("tone44", "-b 128", 44100));
  // A -70 dBFS noise floor under everything, the tone from 0.7 s: VBR at 48 kHz.
  Make(Sox(48000, 2) + Quoted(Wav("t48")) + " synth 1 sine 1000 vol 0.3 pad 0.7 0.5");
  Make(Sox(48000, 2) + Quoted(Wav("n48")) + " synth 2.2 whitenoise vol 0.000316");
  Make("sox -m -v 1 " + Quoted(Wav("t48")) + " -v 1 " + Quoted(Wav("n48")) + " -b 16 " + Quoted(Wav("noise48")));
  made.push_back(Lame("noise48", "-V 4", 33600));
  // Speech at 32 kHz, mono CBR: silence for the first half second.
  testing::MakeSpeechWav(Wav("speech32"), 32000, 1);
  made.push_back(Lame("speech32", "-m m -b 64", 16000));
  // Sound in the right channel only, from 0.8 s, encoded by ffmpeg (its own tag, VBR).
  Make("sox -R -D -n -r 44100 -b 16 " + Quoted(Wav("mono")) + " synth 1 sine 300 vol 0.4 pad 0.8 0.4 remix 0 1");
  const fs::path right = dir_ / "right.mp3";
  Make("ffmpeg -nostdin -v error -i " + Quoted(Wav("mono")) + " -c:a libmp3lame -q:a 4 " + Quoted(right));
  made.push_back({right, 35280});
  {
    const std::vector<float> decoded = testing::FfmpegFloats(right);
    float left = 0, rightPeak = 0;
    for (size_t k = 0; k + 1 < decoded.size(); k += 2) {
      left = std::max(left, std::fabs(decoded[k]));
      rightPeak = std::max(rightPeak, std::fabs(decoded[k + 1]));
    }
    ASSERT_LT(left, LevelThreshold(kDefaultLevelThresholdDb));
    ASSERT_GT(rightPeak, 0.3f);
  }
  // One click 0.3 s in, a millisecond long, then silence up to the tone at 1 s.
  Make(Sox(44100, 1) + Quoted(Wav("click")) + " synth 0.001 square 1000 vol 0.6 pad 0.3 0.699");
  Make(Sox(44100, 1) + Quoted(Wav("late")) + " synth 1 sine 440 vol 0.5 pad 0 0.5");
  Make("sox " + Quoted(Wav("click")) + " " + Quoted(Wav("late")) + " " + Quoted(Wav("clicked")));
  made.push_back(Lame("clicked", "-V 2", 44100));

  // The lower rates, one granule a frame: 22.05 kHz joint stereo and 8 kHz mono, digital silence
  // around a tone.
  Make(Sox(22050, 2) + Quoted(Wav("tone22")) + " synth 1 sine 440 vol 0.5 pad 0.6 0.4");
  made.push_back(Lame("tone22", "-b 64 --resample 22.05", 13230));
  Make(Sox(8000, 1) + Quoted(Wav("tone8")) + " synth 1 sine 300 vol 0.5 pad 0.9 0.3");
  made.push_back(Lame("tone8", "-m m -b 32 --resample 8", 7200));

  for (const Made& m : made) ExpectLevelMatchesFfmpeg(m, LevelSettings{});
}

// A tone fading in over 1.5 s: every threshold finds its own first sample, the later the higher.
TEST_F(LevelFiles, ThresholdsAcrossTheirRange) {
  Make(Sox(48000, 1) + Quoted(Wav("fade")) + " synth 2 sine 440 vol 0.5 fade t 1.5 0 0 pad 0.5 0.5");
  const Made fade = Lame("fade", "-b 96", std::nullopt);
  std::optional<int64_t> previous;
  for (const double db : {-90.0, -70.0, -50.0, -30.0, -20.0}) {
    LevelSettings settings;
    settings.thresholdDb = db;
    ExpectLevelMatchesFfmpeg(fade, settings);
    const int64_t begin = Detect(fade.mp3, settings).result.sides[Index(Side::Begin)].sample;
    if (previous) {
      EXPECT_GT(begin, *previous);
    }
    previous = begin;
  }
}

// Within the limit only: no sound there gives the limit, and a run that starts just inside it is
// followed past it until it holds.
TEST_F(LevelFiles, NoSoundWithinTheLimitGivesTheLimit) {
  Make(Sox(44100, 2) + Quoted(Wav("tone")) + " synth 1 sine 440 vol 0.5 pad 1 0.8");
  const Made tone = Lame("tone", "-b 128", 44100);
  const Detected full = Detect(tone.mp3, LevelSettings{});
  const int64_t onset = full.result.sides[Index(Side::Begin)].sample;
  const int64_t lastSound = full.result.sides[Index(Side::End)].sample;
  const int32_t count = full.state.Frames.Count;
  const auto onsetFrame = static_cast<int32_t>(onset / 1152);
  const auto lastFrame = static_cast<int32_t>(lastSound / 1152);

  // A side finds the sound when it lies in the frames the side may lose.
  for (const int32_t limit : {5, onsetFrame, onsetFrame + 1, count - lastFrame - 1, count - lastFrame}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const Detected d = Detect(tone.mp3, LevelSettings{}, limit);
    const LevelSide& begin = d.result.sides[Index(Side::Begin)];
    const LevelSide& end = d.result.sides[Index(Side::End)];
    const bool beginFound = onsetFrame < limit;
    const bool endFound = lastFrame >= count - limit;
    EXPECT_EQ(begin.found, beginFound);
    EXPECT_EQ(begin.sample, beginFound ? onset : int64_t{limit} * 1152);
    EXPECT_EQ(end.found, endFound);
    EXPECT_EQ(end.sample, endFound ? lastSound : int64_t{count - limit} * 1152 - 1);
  }
}

// Each side decodes its end up to the sound, never the middle: the same ends around a middle six
// times longer cost the same frames. Two seconds of digital silence are passed over undecoded;
// under a -70 dBFS noise floor the same two seconds (77 frames) are decoded, and little more.
TEST_F(LevelFiles, DecodesOnlyTheEnds) {
  struct Case {
    const char* name;
    bool noiseFloor;
    int32_t fewestFed, mostFed;
  };
  for (const Case& c : {Case{"digital", false, 1, 16}, Case{"floor", true, 78, 77 + 32 + 30}}) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    std::array<Detected, 2> detected;
    for (const int seconds : {1, 6}) {
      const std::string part = name + std::to_string(seconds);
      Make(Sox(44100, 2) + Quoted(Wav(part)) + " synth " + std::to_string(seconds) + " sine 440 vol 0.5 pad 2 2");
      if (c.noiseFloor) {
        Make(Sox(44100, 2) + Quoted(Wav(part + "n")) + " synth " + std::to_string(seconds + 4) +
             " whitenoise vol 0.000316");
        Make("sox -m -v 1 " + Quoted(Wav(part)) + " -v 1 " + Quoted(Wav(part + "n")) + " -b 16 " +
             Quoted(Wav(part + "m")));
        std::filesystem::rename(Wav(part + "m"), Wav(part));
      }
      constexpr int32_t kLimit = 90;  // what the shorter file allows
      detected[seconds == 1 ? 0 : 1] = Detect(Lame(part, "-b 128", 88200).mp3, LevelSettings{}, kLimit);
    }
    const Detected& shorter = detected[0];
    const Detected& longer = detected[1];
    ASSERT_GT(longer.state.Frames.Count, shorter.state.Frames.Count + 150);
    for (const Side side : kSides) {
      const LevelSide& s = shorter.result.sides[Index(side)];
      const LevelSide& l = longer.result.sides[Index(side)];
      EXPECT_TRUE(s.found && l.found);
      // The files' last frames differ a little (where the tone's end falls in them, what they
      // borrow, the noise), so priming from the end may take a few frames or a synthesis period more.
      EXPECT_NEAR(static_cast<double>(s.framesFed), static_cast<double>(l.framesFed), side == Side::Begin ? 0 : 8);
      EXPECT_GE(s.framesFed, c.fewestFed);
      EXPECT_LE(s.framesFed, c.mostFed);
      // The waveform covers what was passed over as well as what was decoded.
      EXPECT_EQ(side == Side::Begin ? s.peaks.firstSample : s.peaks.EndSample(),
                side == Side::Begin ? 0 : int64_t{shorter.state.Frames.Count} * 1152);
    }
  }
}

// The waveform of each end comes from the same decode: quiet before the tone starts, at the tone's
// amplitude after it.
TEST_F(LevelFiles, WaveformOfTheEnds) {
  Make(Sox(44100, 1) + Quoted(Wav("tone")) + " synth 1 sine 440 vol 0.5 pad 1 1");
  const Detected d = Detect(Lame("tone", "-b 128", 44100).mp3, LevelSettings{});
  const LevelSide& begin = d.result.sides[Index(Side::Begin)];
  const int64_t onset = begin.sample;
  ASSERT_EQ(begin.peaks.firstSample, 0);
  ASSERT_GT(begin.peaks.EndSample(), onset + 2000);
  const std::vector<PeakColumn> before = PeaksPerColumn(begin.peaks, 0, onset - 1200, 20);
  const std::vector<PeakColumn> after = PeaksPerColumn(begin.peaks, onset + 600, onset + 1800, 4);
  for (const PeakColumn& c : before) {
    EXPECT_TRUE(c.decoded);
    EXPECT_LT(std::max(c.high, -c.low), LevelThreshold(kDefaultLevelThresholdDb));
  }
  for (const PeakColumn& c : after) {
    EXPECT_NEAR(c.high, 0.5f, 0.05f);
    EXPECT_NEAR(c.low, -0.5f, 0.05f);
  }
  const LevelSide& end = d.result.sides[Index(Side::End)];
  EXPECT_EQ(end.peaks.EndSample(), int64_t{d.state.Frames.Count} * 1152);
  EXPECT_LE(end.peaks.firstSample, end.sample);
}

}  // namespace
}  // namespace tarnwick
