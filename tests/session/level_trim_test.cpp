// SPDX-License-Identifier: GPL-3.0-or-later
// The level method as a rule of the trim session and through tarnwick-cli, judged by ffmpeg and
// mpg123 on files made here: digital silence, then a tone fading in at a known sample; a -70 dBFS
// noise floor; sound in one channel only; CBR and VBR at 32, 44.1 and 48 kHz. The level samples
// must be ffmpeg's first and last sound samples (the hold rule applied here on its own); an exact
// trim must decode to exactly the source's samples between them; a plain trim must keep them all.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "decode/decode_harness.h"
#include "decode/level_detection.h"
#include "output/exact_output.h"
#include "session/trim_session.h"
#include "support/session_write.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::Make;
using testing::Quoted;
using testing::TempDir;

constexpr int64_t kFrame = 1152;

// The first sample of the first run of loud samples that spans the hold time, and the last of the
// last one; runs break where loud samples lie further apart than the bridge.
struct SoundSpan {
  std::optional<int64_t> first;
  std::optional<int64_t> last;
};

SoundSpan SoundIn(const std::vector<float>& samples, int channels, float threshold, int64_t hold, int64_t bridge) {
  std::vector<int64_t> loud;
  for (size_t k = 0; k < samples.size(); ++k) {
    const auto at = static_cast<int64_t>(k) / channels;
    if (std::fabs(samples[k]) >= threshold && (loud.empty() || loud.back() != at)) loud.push_back(at);
  }
  SoundSpan span;
  size_t runStart = 0;
  for (size_t k = 0; k < loud.size(); ++k) {
    if (k + 1 < loud.size() && loud[k + 1] - loud[k] <= bridge) continue;
    if (loud[k] - loud[runStart] + 1 >= hold) {
      if (!span.first) span.first = loud[runStart];
      span.last = loud[k];
    }
    runStart = k + 1;
  }
  return span;
}

struct MadeFile {
  std::string name;
  int rate;
  int channels;
  std::string sound;   // sox effects after "synth": the sound and its silences
  std::string encode;  // "lame OPTIONS" or "ffmpeg OPTIONS"
  bool noiseFloor;     // white noise at -70 dBFS mixed under everything
};

class LevelTrim : public ::testing::Test {
 protected:
  fs::path Build(const MadeFile& f) {
    const fs::path wav = dir_ / (f.name + ".wav");
    const std::string sox =
        "sox -R -D -n -r " + std::to_string(f.rate) + " -c " + std::to_string(f.channels) + " -b 16 ";
    Make(sox + Quoted(wav) + " synth " + f.sound);
    if (f.noiseFloor) {
      const fs::path noise = dir_ / (f.name + "-noise.wav"), mixed = dir_ / (f.name + "-mixed.wav");
      Make("sox " + Quoted(wav) + " " + Quoted(noise) + " synth whitenoise vol 0.000316");
      Make("sox -m -v 1 " + Quoted(wav) + " -v 1 " + Quoted(noise) + " -b 16 " + Quoted(mixed));
      fs::rename(mixed, wav);
    }
    const fs::path mp3 = dir_ / (f.name + ".mp3");
    if (f.encode.starts_with("lame")) {
      Make("lame --quiet " + f.encode.substr(4) + " " + Quoted(wav) + " " + Quoted(mp3));
    } else {
      Make("ffmpeg -nostdin -v error -i " + Quoted(wav) + " -c:a libmp3lame " + f.encode.substr(6) + " " + Quoted(mp3));
    }
    return mp3;
  }

  static int Cli(const std::string& arguments) {
    int status = 0;
    testing::RunCommand(std::string(TARNWICK_CLI) + " " + arguments + " 2>&1", status);
    return status;
  }

  TempDir dir_;
};

// Fades make each threshold meet the sound at its own sample, none of them at a frame's edge.
const std::vector<MadeFile> kFiles = {
    {"tone44", 44100, 2, "1 sine 440 vol 0.5 fade t 0.2 0 0.3 pad 1 0.5", "lame -b 128", false},
    {"noise48", 48000, 2, "1 sine 1000 vol 0.3 fade t 0.15 0 0.2 pad 0.7 0.5", "lame -V 4", true},
    {"right32", 32000, 2, "1 sine 300 vol 0.4 fade t 0.25 0 0.25 pad 0.8 0.4 remix 0 1", "lame -b 96", false},
    {"mono44", 44100, 1, "1.2 sine 220 vol 0.6 fade t 0.3 0 0.3 pad 0.61 0.45", "ffmpeg -q:a 2", false},
};

struct Cut {
  size_t file;
  double db;
  std::array<int32_t, 2> leave;
};

// Eight cuts over the four files: two thresholds each, two of them leaving silence.
const std::vector<Cut> kCuts = {
    {0, -50, {0, 0}}, {0, -30, {2, 3}}, {1, -50, {0, 0}}, {1, -40, {0, 0}},
    {2, -55, {0, 0}}, {2, -35, {1, 0}}, {3, -50, {0, 0}}, {3, -25, {0, 0}},
};

struct Found {
  int64_t begin = 0;  // ffmpeg's positions
  int64_t end = 0;
  int64_t rawOffset = 0;
  PcmShape shape;
};

// One file loaded into a session as the window loads it, with what the session's steps use.
struct LoadedFixture {
  FakeUserPort port;
  ScanBuffer buffer;
  TrimSession session;
  bool ok = false;
};

std::unique_ptr<LoadedFixture> LoadFile(const fs::path& mp3, bool exact = false) {
  auto loaded = std::make_unique<LoadedFixture>();
  AnalysisContext context{loaded->port, loaded->buffer, {}, OnError::TryToContinue};
  loaded->session.Rules().UseExactOutput(exact);
  loaded->ok = loaded->session.Load(mp3.string(), AnalysisMode::SingleFile, context).Ok();
  return loaded;
}

Found LevelOf(const fs::path& mp3, double db) {
  const std::unique_ptr<LoadedFixture> loaded = LoadFile(mp3);
  TrimSession& session = loaded->session;
  EXPECT_TRUE(loaded->ok);
  EXPECT_TRUE(session.UseLevel(Side::Begin, db).Ok());
  EXPECT_TRUE(session.UseLevel(Side::End, db).Ok());
  Found found;
  found.begin = session.File()->LevelPlayedSample(Side::Begin);
  found.end = session.File()->LevelPlayedSample(Side::End);
  found.shape = session.File()->LevelShape();
  EXPECT_TRUE(session.File()->LevelAt(Side::Begin)->found && session.File()->LevelAt(Side::End)->found);
  // Where ffmpeg's sample 0 lies in the frames: the cut inside a frame is checked with it.
  found.rawOffset = session.File()->LevelAt(Side::Begin)->sample - found.begin;
  EXPECT_NEAR(session.File()->LevelPlayedSeconds(Side::Begin),
              static_cast<double>(found.begin) / found.shape.sampleRateHz, 1e-9);
  return found;
}

TEST_F(LevelTrim, SamplesEqualFfmpegsAndExactTrimsDecodeToThem) {
  std::vector<fs::path> made;
  for (const MadeFile& f : kFiles) made.push_back(Build(f));
  for (size_t k = 0; k < kCuts.size(); ++k) {
    const Cut& cut = kCuts[k];
    const fs::path& source = made[cut.file];
    SCOPED_TRACE(source.filename().string() + " at " + std::to_string(cut.db) + " dBFS");
    const Found found = LevelOf(source, cut.db);
    const int channels = kFiles[cut.file].channels;
    ASSERT_EQ(found.shape.channels, channels);
    const std::vector<float> decoded = testing::FfmpegFloats(source);

    // The level samples are ffmpeg's, within its and libmpg123's rounding at the threshold.
    const auto samples = [&](double ms) { return std::llround(ms * found.shape.sampleRateHz / 1000.0); };
    const auto span = [&](float threshold) {
      return SoundIn(decoded, channels, threshold, samples(kDefaultLevelHoldMs), samples(kDefaultLevelBridgeMs));
    };
    const float threshold = LevelThreshold(cut.db);
    const SoundSpan wide = span(threshold - 1e-5f), narrow = span(threshold + 1e-5f);
    ASSERT_TRUE(wide.first && narrow.first && wide.last && narrow.last);
    EXPECT_GE(found.begin, *wide.first);
    EXPECT_LE(found.begin, *narrow.first);
    EXPECT_LE(found.end, *wide.last);
    EXPECT_GE(found.end, *narrow.last);
    // Both cuts lie inside frames.
    EXPECT_NE((found.begin + found.rawOffset) % kFrame, 0);
    EXPECT_NE((found.end + 1 + found.rawOffset) % kFrame, 0);

    // The exact trim decodes to the source's samples from the sound's first to its last, with the
    // frames of silence left at each end, in ffmpeg and in mpg123 alike.
    const fs::path out = dir_ / ("exact" + std::to_string(k) + ".mp3");
    const std::string db = std::to_string(static_cast<int>(cut.db));
    ASSERT_EQ(Cli("trim --exact --yes --begin level:" + db + " --end level:" + db + " --leave " +
                  std::to_string(cut.leave[0]) + "," + std::to_string(cut.leave[1]) + " -o " + Quoted(out) + " " +
                  Quoted(source)),
              0);
    const int64_t from = found.begin - cut.leave[0] * kFrame;
    const int64_t to = found.end + 1 + cut.leave[1] * kFrame;
    ASSERT_GE(from, 0);
    ASSERT_LE(to * channels, static_cast<int64_t>(decoded.size()));
    const std::vector<float> expected(decoded.begin() + from * channels, decoded.begin() + to * channels);
    const std::vector<float> written = testing::FfmpegFloats(out);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the exact output's samples differ from the source's";
    const std::vector<float> played = testing::FloatsFromCommand("mpg123 -q -e f32 -s " + Quoted(out) + " 2>/dev/null");
    EXPECT_EQ(static_cast<int64_t>(played.size()) / channels, to - from);
  }
}

// Without exact output the cut rounds outward: every sample of the sound is in the output, the
// same samples in the same order (within the decoders' rounding), however the frames fall.
TEST_F(LevelTrim, PlainTrimKeepsEverySoundSample) {
  for (const size_t file : {size_t{0}, size_t{2}, size_t{3}}) {
    const fs::path source = Build(kFiles[file]);
    SCOPED_TRACE(source.filename().string());
    const Found found = LevelOf(source, kDefaultLevelThresholdDb);
    const int channels = kFiles[file].channels;
    const fs::path out = dir_ / ("plain-" + source.filename().string());
    ASSERT_EQ(Cli("trim --yes --begin level --end level -o " + Quoted(out) + " " + Quoted(source)), 0);
    const std::vector<float> decoded = testing::FfmpegFloats(source);
    const std::vector<float> written = testing::FfmpegFloats(out);
    const float threshold = LevelThreshold(kDefaultLevelThresholdDb);
    const auto samples = [&](double ms) { return std::llround(ms * found.shape.sampleRateHz / 1000.0); };
    const SoundSpan kept =
        SoundIn(written, channels, threshold, samples(kDefaultLevelHoldMs), samples(kDefaultLevelBridgeMs));
    ASSERT_TRUE(kept.first && kept.last);
    ASSERT_EQ(*kept.last - *kept.first, found.end - found.begin);
    EXPECT_LT(written.size(), decoded.size());
    for (int64_t k = 0; k <= found.end - found.begin; ++k) {
      for (int c = 0; c < channels; ++c) {
        const float a = written[static_cast<size_t>((*kept.first + k) * channels + c)];
        const float b = decoded[static_cast<size_t>((found.begin + k) * channels + c)];
        ASSERT_NEAR(a, b, 1e-5f) << "sample " << k << " channel " << c;
      }
    }
  }
}

// The session's plan: with exact output the level cut is the sample less the silence left (split
// into whole frames and the samples of the next one); without, whole frames only, never past the
// sound; with silence added at an end, that end is cut at a frame's edge.
TEST_F(LevelTrim, PlanCutsAtTheSampleOnlyWhenExact) {
  const fs::path source = Build(kFiles[0]);
  const std::unique_ptr<LoadedFixture> loaded = LoadFile(source);
  ASSERT_TRUE(loaded->ok);
  TrimSession& session = loaded->session;
  ASSERT_TRUE(session.UseLevel(Side::Begin, -50).Ok());
  ASSERT_TRUE(session.UseLevel(Side::End, -50).Ok());
  const int64_t begin = *session.File()->LevelCutSamples(Side::Begin),
                end = *session.File()->LevelCutSamples(Side::End);
  struct Case {
    bool exact;
    uint8_t leaveMethod;
    std::array<int32_t, 2> leave;
    std::array<int64_t, 2> samples;  // expected cut in samples from each end; -1: whole frames only
  };
  const std::vector<Case> cases = {
      {true, LeaveMethod::JustLeave, {0, 0}, {begin, end}},
      {true, LeaveMethod::JustLeave, {3, 1}, {begin - 3 * kFrame, end - kFrame}},
      {true, LeaveMethod::Replace, {0, 2}, {begin, -1}},
      {false, LeaveMethod::JustLeave, {0, 0}, {-1, -1}},
  };
  for (const Case& c : cases) {
    TrimChoices choices = session.Rules().Choices();
    choices.exact = c.exact;
    choices.leaveMethod = c.leaveMethod;
    choices.leaveFrames = c.leave;
    session.Rules().SetChoices(choices);
    const TrimPlan plan = session.Rules().Plan();
    for (const Side side : kSides) {
      const size_t s = Index(side);
      SCOPED_TRACE(std::to_string(c.exact) + " " + std::to_string(c.leaveMethod) + " side " + std::to_string(s));
      const int64_t cut = int64_t{plan.CutFrames[s]} * kFrame + plan.CutSamples[s];
      if (c.samples[s] >= 0) {
        EXPECT_EQ(cut, c.samples[s]);
      } else {
        EXPECT_EQ(plan.CutSamples[s], 0);
        EXPECT_LE(cut + int64_t{c.leaveMethod == LeaveMethod::JustLeave ? c.leave[s] : 0} * kFrame,
                  s == 0 ? begin : end);
        EXPECT_GT(plan.CutFrames[s], 0);
      }
    }
  }
}

// Exact output that cannot be written (junk between two kept frames) falls back to the plain trim,
// and a level side then keeps the frames its first sound needs, as the plain trim does.
TEST_F(LevelTrim, ExactFallbackWritesThePlainLevelTrim) {
  const fs::path source = Build(kFiles[0]);
  const std::unique_ptr<LoadedFixture> loaded = LoadFile(source);
  ASSERT_TRUE(loaded->ok);
  TrimSession& session = loaded->session;
  ASSERT_TRUE(session.UseLevel(Side::Begin, -50).Ok());
  TrimChoices choices = session.Rules().Choices();
  choices.exact = true;
  session.Rules().SetChoices(choices);
  const int32_t exactFrames = session.Rules().Plan().CutFrames[0];
  choices.exact = false;
  session.Rules().SetChoices(choices);
  // The plain trim keeps the frames the first sound borrows from: fewer are cut.
  ASSERT_LT(session.Rules().Plan().CutFrames[0], exactFrames);

  std::vector<uint8_t> bytes = testing::ReadBytes(source);
  const int64_t middle =
      session.Analysis().Frames.Frames[static_cast<size_t>(session.Analysis().Frames.Count / 2)].framepos;
  bytes.insert(bytes.begin() + middle, 7, uint8_t{0});
  const fs::path damaged = dir_ / "damaged.mp3";
  testing::WriteBytes(damaged, bytes);
  const fs::path exact = dir_ / "exact.mp3", plain = dir_ / "plain.mp3";
  int status = 0;
  const std::string said = testing::RunCommand(std::string(TARNWICK_CLI) +
                                                   " trim --on-error continue --exact --begin level --end level -o " +
                                                   Quoted(exact) + " " + Quoted(damaged) + " 2>&1",
                                               status);
  ASSERT_EQ(status, 0) << said;
  EXPECT_NE(said.find("damaged at byte"), std::string::npos) << said;
  ASSERT_EQ(Cli("trim --on-error continue --begin level --end level -o " + Quoted(plain) + " " + Quoted(damaged)), 0);
  EXPECT_EQ(testing::ReadBytes(exact), testing::ReadBytes(plain));
}

// With exact output one file's trims are to the sample: the trim box holds milliseconds, a click
// on the picture and the steps set samples, and the output plays from the sample chosen to the one
// chosen at the end. Without exact output the same session is back to whole frames and seconds.
TEST_F(LevelTrim, ManualTrimsToTheSampleWithExactOutput) {
  const fs::path source = Build(kFiles[0]);
  const int64_t rawOffset = LevelOf(source, kDefaultLevelThresholdDb).rawOffset;
  const std::unique_ptr<LoadedFixture> loaded = LoadFile(source, true);
  ASSERT_TRUE(loaded->ok);
  TrimSession& session = loaded->session;
  ASSERT_TRUE(session.Rules().TrimsToTheSample());
  const int64_t limit = int64_t{session.Rules().Limit()} * kFrame;
  const auto expectTrim = [&](Side side, int64_t samples, const std::string& text) {
    const size_t s = Index(side);
    EXPECT_EQ(session.Rules().TrimSamples(side), samples);
    EXPECT_EQ(session.Rules().Trim().SelectedMethod[s], Method::Manual);
    EXPECT_EQ(session.Rules().Trim().TrimFrames[s], samples / kFrame);
    EXPECT_EQ(session.Rules().TrimText(side), text);
    const TrimPlan plan = session.Rules().Plan();
    EXPECT_EQ(int64_t{plan.CutFrames[s]} * kFrame + plan.CutSamples[s], samples);
  };
  session.Rules().SetManualSamples(Side::Begin, 3 * kFrame + 500);
  expectTrim(Side::Begin, 3956, "89.71");
  session.Rules().StepFrame(Side::Begin, true);
  expectTrim(Side::Begin, 5108, "115.83");
  session.Rules().StepSecond(Side::Begin, false, '.');
  expectTrim(Side::Begin, 0, "0");
  session.Rules().TypeTrim(Side::Begin, "100 ms", '.');
  expectTrim(Side::Begin, 4410, "100 ms");  // as typed
  session.Rules().TypeTrim(Side::Begin, "100,5", ',');
  expectTrim(Side::Begin, 4432, "100,5");
  session.Rules().TypeTrim(Side::Begin, "99999999", '.');
  expectTrim(Side::Begin, limit, SamplesToMillisecondsText(limit, session.Rules().Timing()));
  session.Rules().TypeTrim(Side::Begin, "soon", '.');
  expectTrim(Side::Begin, 0, "soon");
  session.Rules().TypeSeconds(Side::Begin, "0.1", '.');  // the command line's seconds: whole frames
  expectTrim(Side::Begin, 4 * kFrame, "0.1");

  // Undo puts the samples back; exact output off shows whole frames in seconds and back again.
  session.Rules().SetManualSamples(Side::Begin, 40 * kFrame + 333);
  session.Rules().SetManualSamples(Side::End, 20 * kFrame + 77);
  const TrimState state = session.Rules().State();
  session.Rules().SetManualSamples(Side::Begin, 7);
  session.Rules().Restore(state);
  expectTrim(Side::Begin, 40 * kFrame + 333, SamplesToMillisecondsText(40 * kFrame + 333, session.Rules().Timing()));
  session.Rules().UseExactOutput(false);
  EXPECT_FALSE(session.Rules().TrimsToTheSample());
  EXPECT_EQ(session.Rules().TrimText(Side::Begin), FramesToSecondsText(40, session.Rules().Timing()));
  EXPECT_EQ(session.Rules().Plan().CutFrames[0], 40);
  EXPECT_EQ(session.Rules().Plan().CutSamples[0], 0);
  session.Rules().UseExactOutput(true);
  expectTrim(Side::End, 20 * kFrame + 77, SamplesToMillisecondsText(20 * kFrame + 77, session.Rules().Timing()));

  // The output plays the source's samples between the two cuts, in ffmpeg and in mpg123.
  const fs::path out = dir_ / "manual-exact.mp3";
  WriterContext writer{loaded->port, loaded->buffer, {}};
  WritePlan written;
  ASSERT_TRUE(testing::SaveTo(session, out.string(), writer, &written).Ok());
  ASSERT_TRUE(written.report.exact.written);
  const std::vector<float> decoded = testing::FfmpegFloats(source);
  const int64_t total = int64_t{session.Analysis().Frames.Count} * kFrame;
  const int64_t from = 40 * kFrame + 333 - rawOffset, to = total - (20 * kFrame + 77) - rawOffset;
  constexpr int kChannels = 2;
  ASSERT_GE(from, 0);
  ASSERT_LE(to * kChannels, static_cast<int64_t>(decoded.size()));
  const std::vector<float> expected(decoded.begin() + from * kChannels, decoded.begin() + to * kChannels);
  EXPECT_TRUE(testing::FfmpegFloats(out) == expected) << "the exact output's samples differ from the source's";
  const std::vector<float> played = testing::FloatsFromCommand("mpg123 -q -e f32 -s " + Quoted(out) + " 2>/dev/null");
  EXPECT_EQ(static_cast<int64_t>(played.size()) / kChannels, to - from);
}

// analyze prints the level result and gives it in JSON, at the threshold asked for.
TEST_F(LevelTrim, AnalyzeGivesTheLevelSamples) {
  const fs::path source = Build(kFiles[1]);
  const Found found = LevelOf(source, -40);
  int status = 0;
  const std::string json =
      testing::RunCommand(std::string(TARNWICK_CLI) + " analyze --json --level -40 " + Quoted(source), status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(json.find("\"level_threshold_db\":-40,\"level_begin_sample\":" + std::to_string(found.begin) +
                      ",\"level_end_sample\":" + std::to_string(found.end)),
            std::string::npos)
      << json;
  const std::string text =
      testing::RunCommand(std::string(TARNWICK_CLI) + " analyze --level -40 " + Quoted(source), status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(text.find("level -40 dBFS: beginning sample " + FormatThousands(found.begin)), std::string::npos) << text;
  EXPECT_NE(Cli("analyze --level -95 " + Quoted(source)), 0);
  EXPECT_NE(Cli("trim --begin level:-0.5 -o " + Quoted(dir_ / "x.mp3") + " " + Quoted(source)), 0);
}

// A batch takes the same options: each file decodes its own ends, and its exact output holds the
// source's samples from its own first to its own last sound sample.
TEST_F(LevelTrim, BatchCutsEachFileAtItsOwnSamples) {
  const fs::path folder = dir_ / "album", out = dir_ / "trimmed";
  fs::create_directories(folder);
  fs::create_directories(out);
  std::vector<fs::path> sources;
  for (const size_t file : {size_t{0}, size_t{2}}) {
    const fs::path made = Build(kFiles[file]);
    sources.push_back(folder / made.filename());
    fs::rename(made, sources.back());
  }
  ASSERT_EQ(
      Cli("batch --exact --yes --begin level:-40 --end level --save-as dir:" + Quoted(out) + " " + Quoted(folder)), 0);
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    const std::unique_ptr<LoadedFixture> loaded = LoadFile(source);
    ASSERT_TRUE(loaded->ok);
    TrimSession& session = loaded->session;
    ASSERT_TRUE(session.UseLevel(Side::Begin, -40).Ok());
    ASSERT_TRUE(session.UseLevel(Side::End, kDefaultLevelThresholdDb).Ok());
    const int64_t from = session.File()->LevelPlayedSample(Side::Begin),
                  to = session.File()->LevelPlayedSample(Side::End) + 1;
    const int channels = session.File()->LevelShape().channels;
    const std::vector<float> decoded = testing::FfmpegFloats(source);
    ASSERT_LE(to * channels, static_cast<int64_t>(decoded.size()));
    const std::vector<float> expected(decoded.begin() + from * channels, decoded.begin() + to * channels);
    EXPECT_TRUE(testing::FfmpegFloats(out / source.filename()) == expected);
  }
}

}  // namespace
}  // namespace tarnwick
