// SPDX-License-Identifier: GPL-3.0-or-later
// Files of the lower sample rates (MPEG-2 at 16 to 24 kHz, MPEG-2.5 at 8 to 12 kHz) as encoders
// make them, at every rate in mono and joint stereo, at a constant and a variable bitrate: the
// analysis counts the frames ffprobe counts and times them as it does, the silence methods find
// the silence of known length, and trimmed outputs decode cleanly with the planned frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/analyze_file.h"
#include "engine/info_text.h"
#include "format/lame_tag.h"
#include "output/exact_output.h"
#include "output/pcm_decoders.h"
#include "session/trim_session.h"
#include "support/fake_user_port.h"
#include "support/session_write.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::TempDir;

// ffprobe's packet count and duration of `file`.
std::pair<int64_t, double> Probe(const fs::path& file) {
  int status = 0;
  const std::string out = testing::RunCommand(
      "ffprobe -v error -count_packets -show_entries stream=nb_read_packets,duration -of "
      "csv=p=0 " +
          testing::Quoted(file),
      status);
  EXPECT_EQ(status, 0) << out;
  const size_t comma = out.find(',');
  return {std::stoll(out.substr(comma + 1)), std::stod(out.substr(0, comma))};
}

// The seconds of the information line's play time ("4.075 sec", "1 min 2.5 sec").
double InfoSeconds(const std::string& line) {
  const size_t end = line.rfind(" sec");
  size_t start = line.rfind(", ", end) + 2;
  double minutes = 0;
  if (const size_t min = line.find(" min ", start); min != std::string::npos && min < end) {
    minutes = std::stod(line.substr(start, min - start));
    start = min + 5;
  }
  return minutes * 60 + std::stod(line.substr(start, end - start));
}

TEST(LowRateFiles, AnalysedTrimmedAndDecodedAtEveryRate) {
  TempDir dir;
  int status = 0;
  // One second of digital silence, two of a tone that swells and fades (a steady tone keeps its
  // gains, and method 2 runs on over gains that stay level), one of silence, at 44.1 kHz: lame
  // resamples.
  testing::RunCommand("sox -R -D -n -r 44100 -c 2 -b 16 " + testing::Quoted(dir / "in.wav") +
                          " synth 2 sine 440 tremolo 3 60 vol 0.5 pad 1 1",
                      status);
  ASSERT_EQ(status, 0);
  struct Rate {
    const char* khz;
    int32_t hz;
    MpegVersion version;
  } rates[] = {{"8", 8000, MpegVersion::Mpeg25},     {"11.025", 11025, MpegVersion::Mpeg25},
               {"12", 12000, MpegVersion::Mpeg25},   {"16", 16000, MpegVersion::Mpeg2},
               {"22.05", 22050, MpegVersion::Mpeg2}, {"24", 24000, MpegVersion::Mpeg2}};
  for (const Rate& rate : rates) {
    for (const char* mode : {"m", "j"}) {
      for (const char* bitrate : {"-b 32", "-V 5"}) {
        const fs::path source = dir / (std::string("in_") + rate.khz + mode + (bitrate[1] == 'b' ? "c" : "v") + ".mp3");
        SCOPED_TRACE(source.filename().string());
        testing::RunCommand(std::string("lame --quiet --nohist --resample ") + rate.khz + " -m " + mode + " " +
                                bitrate + " " + testing::Quoted(dir / "in.wav") + " " + testing::Quoted(source),
                            status);
        ASSERT_EQ(status, 0);

        FakeUserPort port;
        ScanBuffer buffer;
        AnalysisContext analysis{port, buffer, {}, OnError::Fail};
        TrimSession session;
        ASSERT_TRUE(session.Load(source.string(), AnalysisMode::SingleFile, analysis).Ok());
        const FileSummary& summary = session.Analysis().Summary;
        EXPECT_EQ(summary.Version, rate.version);
        EXPECT_EQ(summary.Timing().SampleRateHz(), rate.hz);
        const auto [packets, duration] = Probe(source);
        EXPECT_EQ(session.Analysis().Frames.Count, packets);
        const double frameSeconds = summary.Timing().FrameSeconds();
        EXPECT_NEAR(InfoSeconds(InfoLine(summary)), duration, frameSeconds);

        // The silence as the decode of every frame has it: a frame whose granule holds sound
        // decodes to samples in its own time and, by its transform's overlap, in the next frame's.
        // The frames in front of the first sounding sample's frame are silent, and those behind
        // the frame in front of the last sounding sample's frame.
        const std::vector<int16_t> raw = testing::DecodeWithFfmpegToPcm(source, false).samples;
        const int channels = mode[0] == 'm' ? 1 : 2;
        // Below -60 dBFS is the encoder's ringing around the tone's abrupt ends, not sound.
        const auto sounding = [](int16_t sample) { return std::abs(sample) > 32; };
        const auto first = std::find_if(raw.begin(), raw.end(), sounding) - raw.begin();
        const auto last = std::find_if(raw.rbegin(), raw.rend(), sounding).base() - raw.begin() - 1;
        const int32_t samplesPerFrame = summary.Timing().SamplesPerFrame();
        const int64_t leading = first / channels / samplesPerFrame;
        const int64_t trailing = packets - last / channels / samplesPerFrame;
        // Method 2 finds it within two frames (the encoder rings around the tone's abrupt ends);
        // method 1 stops in front of it at the first frame that stores bits for the sound ahead
        // (the low rates' small frames often do), and method 3 looks on into quiet sound.
        for (const Side side : kSides) {
          const int64_t silent = side == Side::Begin ? leading : trailing;
          EXPECT_LE(session.Rules().Silence().At(Method::M1, side), session.Rules().Silence().At(Method::M2, side));
          EXPECT_NEAR(session.Rules().Silence().At(Method::M2, side), silent, 2) << "side " << Index(side);
          EXPECT_GE(session.Rules().Silence().At(Method::M3, side), session.Rules().Silence().At(Method::M2, side));
        }

        // Method 2 at both ends with two silent frames put back at each: the output decodes
        // without a message and holds the planned frames, and a variable-bitrate one says so.
        for (const Side side : kSides) session.Rules().UseMethod(side, Method::M2);
        session.Rules().SetChoices(TrimChoices{{2, 2}, LeaveMethod::Replace, {}, {}, false});
        const TrimPlan plan = session.Rules().Plan();
        const fs::path out = dir / "out.mp3";
        WriterContext writer{port, buffer, {}};
        WritePlan written;
        ASSERT_TRUE(testing::SaveTo(session, out.string(), writer, &written).Ok());
        const int64_t planned = packets - plan.CutFrames[0] - plan.CutFrames[1] + plan.AddFrames[0] + plan.AddFrames[1];
        EXPECT_EQ(Probe(out).first, planned);
        EXPECT_EQ(testing::DecodeWithFfmpegToPcm(out, false).errors, "");
        const testing::Pcm mpg123 = testing::DecodeWithMpg123(out, false);
        EXPECT_EQ(mpg123.errors, "");
        EXPECT_EQ(static_cast<int64_t>(mpg123.samples.size()),
                  planned * summary.Timing().SamplesPerFrame() * (mode[0] == 'm' ? 1 : 2));
        const std::vector<uint8_t> bytes = testing::ReadBytes(out);
        const std::string head(bytes.begin(), bytes.begin() + 40);
        if (bitrate[1] == 'V') {
          const size_t tag = head.find("Xing");
          ASSERT_NE(tag, std::string::npos);
          const auto field = [&](size_t at) {
            return int64_t{bytes[at]} << 24 | int64_t{bytes[at + 1]} << 16 | int64_t{bytes[at + 2]} << 8 |
                   bytes[at + 3];
          };
          EXPECT_EQ(field(tag + 8), planned + 1);  // the header frame counts itself
          EXPECT_EQ(field(tag + 12), static_cast<int64_t>(bytes.size()));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
