// SPDX-License-Identifier: GPL-3.0-or-later
// Sample-exact output judged by real decoders. S is a decoder's decode of the source's audio
// frames without gapless trimming; with the kept audio frames b..e-1, the gapless decode of the
// output must equal S[max(b*F, start), min(e*F, end)) sample for sample (F the samples of a frame,
// 1152 or 576), start and end where
// the source's own gapless decode has its audio (its tag's delay and padding), with ffmpeg and
// with mpg123 alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "batch/batch_run.h"
#include "engine/analysis_harness.h"
#include "engine/analyze_file.h"
#include "format/crc16.h"
#include "format/frame_header.h"
#include "format/lame_tag.h"
#include "format/layer3_format.h"
#include "output/pcm_decoders.h"
#include "output/writer_fixture.h"
#include "session/trim_session.h"
#include "support/fake_user_port.h"
#include "support/frame_builder.h"
#include "support/session_write.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::TempDir;

// One fixture copied into the test's folder, its decode without trimming and where ffmpeg's
// gapless decode of it starts and ends (in samples per channel).
struct Source {
  fs::path path;
  AnalysisState state;
  int64_t frames = 0;  // audio frames
  int channels = 0;
  int64_t frameSamples = 1152;  // samples per channel in a frame
  bool crc = false;             // the first audio frame has a CRC
  std::vector<int16_t> raw;
  std::vector<int16_t> rawMpg123;  // mpg123 rounds some samples another way
  int64_t start = 0;
  int64_t end = 0;
};

std::vector<int16_t> Slice(const Source& s, int64_t from, int64_t to, bool mpg123 = false) {
  const std::vector<int16_t>& raw = mpg123 ? s.rawMpg123 : s.raw;
  return {raw.begin() + from * s.channels, raw.begin() + to * s.channels};
}

Source Examine(const fs::path& path) {
  Source s;
  s.path = path;
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, OnError::TryToContinue};
  EXPECT_TRUE(AnalyzeFile(s.path.string(), AnalysisMode::SingleFile, context, s.state).Ok());
  s.frames = s.state.Frames.Count;
  s.channels = s.state.Summary.ChannelMode == 3 ? 1 : 2;
  s.frameSamples = s.state.Summary.Timing().SamplesPerFrame();
  const std::vector<uint8_t> bytes = testing::ReadBytes(path);
  const int64_t first = s.state.Frames.Frames[0].framepos;
  s.crc = FrameHeader::Read(&bytes[static_cast<size_t>(first)]).HasCrc();
  const int64_t kFrame = s.frameSamples;
  s.raw = testing::DecodeWithFfmpegToPcm(s.path, false).samples;
  EXPECT_EQ(static_cast<int64_t>(s.raw.size()), s.frames * kFrame * s.channels);
  s.rawMpg123 = testing::DecodeWithMpg123(s.path, false).samples;
  EXPECT_EQ(s.rawMpg123.size(), s.raw.size());
  s.end = s.frames * kFrame;
  const std::optional<LameTag> tag = ReadSourceLameTag(*testing::OpenedSource(s.path), s.state);
  if (tag) {
    s.start = tag->delay + kDecoderDelaySamples;
    s.end -= std::max(tag->padding - kDecoderDelaySamples, 0);
  }
  // The model of the decoder, checked on the source itself.
  EXPECT_EQ(testing::DecodeWithFfmpegToPcm(s.path, true).samples, Slice(s, s.start, s.end));
  EXPECT_EQ(testing::DecodeWithMpg123(s.path).samples, Slice(s, s.start, s.end, true));
  return s;
}

Source LoadSource(const TempDir& dir, const std::string& fixture) {
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / fixture, dir / fixture);
  return Examine(dir / fixture);
}

struct Trim {
  int32_t cut0 = 0, cut1 = 0;  // frames cut at each end
  int32_t add0 = 0, add1 = 0;  // silent frames added (the replace method)
};

// Through the session, as the window and the CLI write: Manual frames at both ends, or what a
// detection method finds (then `t` gets the frames it cut).
// With `summedDuringAnalysis` exact output is chosen before the load, as the CLI does, and the
// music CRC comes from the sums taken beside the analysis; otherwise after it, as when the
// window's item is switched on with a file loaded, and the copied frames are summed during the write.
// How the write ended, and what it wrote.
std::pair<Outcome, WriteReport> WriteExact(const Source& s, Trim& t, const fs::path& target,
                                           Method method = Method::Manual, bool summedDuringAnalysis = true) {
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
  TrimSession session;
  session.Rules().UseExactOutput(summedDuringAnalysis);
  EXPECT_TRUE(session.Load(s.path.string(), AnalysisMode::SingleFile, analysis).Ok());
  // Some cases cut more than the file's limit lets the controls set (only the last frame kept):
  // the Manual entries go in as a restored state, which no rule bounds.
  TrimState state = session.Rules().State();
  state.manualFrames = {t.cut0, t.cut1};
  session.Rules().Restore(state);
  for (const Side side : kSides) session.Rules().UseMethod(side, method);
  const bool add = t.add0 > 0 || t.add1 > 0;
  session.Rules().SetChoices(
      TrimChoices{{t.add0, t.add1}, add ? LeaveMethod::Replace : LeaveMethod::JustLeave, {}, {}, true});
  t.cut0 = session.Rules().Plan().CutFrames[0];
  t.cut1 = session.Rules().Plan().CutFrames[1];
  WriterContext writer{port, buffer, {}};
  WritePlan written;
  Outcome outcome = testing::SaveTo(session, target.string(), writer, &written);
  return {std::move(outcome), written.report};
}

// The music CRC the tag frame holds, and the CRC of the audio it stands for: the frames behind the
// tag frame up to the music length the tag gives (which counts from the tag frame's first byte).
std::pair<uint16_t, uint16_t> MusicCrcs(const fs::path& file) {
  const std::vector<uint8_t> out = testing::ReadBytes(file);
  const std::optional<LameTag> tag = ParseLameTag(out);
  if (!tag || out.size() < 4) return {1, 0};
  const auto& e = tag->extension;
  const uint32_t musicLength = uint32_t{e[28]} << 24 | uint32_t{e[29]} << 16 | uint32_t{e[30]} << 8 | e[31];
  const auto tagFrame = static_cast<size_t>(FrameLength(FrameHeader::Read(out.data())));
  if (musicLength > out.size() || musicLength < tagFrame) return {1, 0};
  return {static_cast<uint16_t>(e[32] << 8 | e[33]), Crc16({out.data() + tagFrame, musicLength - tagFrame})};
}

// The property for a cut of `cut0` and `cut1` frames, with the silence added at each end.
std::vector<int16_t> Expected(const Source& s, const Trim& t, bool mpg123 = false) {
  const int64_t kFrame = s.frameSamples;
  const int64_t from = std::max<int64_t>(t.cut0 * kFrame, s.start);
  const int64_t to = std::max(std::min<int64_t>((s.frames - t.cut1) * kFrame, s.end), from);
  std::vector<int16_t> pcm(static_cast<size_t>(t.add0 * kFrame * s.channels), 0);
  const std::vector<int16_t> kept = Slice(s, from, to, mpg123);
  pcm.insert(pcm.end(), kept.begin(), kept.end());
  pcm.resize(pcm.size() + static_cast<size_t>(t.add1 * kFrame * s.channels), 0);
  return pcm;
}

// The back pointer of record k (read by value: the record is packed).
int BackPointer(const Source& s, int32_t k) { return s.state.Frames.Frames[static_cast<size_t>(k)].main_data_end; }

// The frame with the largest back pointer that is not at either end.
int32_t FurthestBorrower(const Source& s) {
  int32_t best = 3;
  for (int32_t k = 3; k < s.frames - 3; ++k) {
    if (BackPointer(s, k) > BackPointer(s, best)) best = k;
  }
  return best;
}

// The first sample (per channel) where `got` differs from `expected` outside two granules (1152
// samples: one MPEG-1 frame, two of the lower rates) either side of a join of added silence and
// kept audio (where the first kept granule has nothing to overlap with, the one behind it has
// that granule in its synthesis history, and the source's own delay or padding lies inside the
// added silence); -1 when none does.
// `lastBit` 1 lets samples differ in their last bit.
int64_t FirstDifference(const std::vector<int16_t>& got, const std::vector<int16_t>& expected, const Source& s,
                        const Trim& t, int lastBit = 0) {
  const int64_t kFrame = s.frameSamples;
  constexpr int64_t kTwoGranules = 1152;
  const int64_t samples = static_cast<int64_t>(expected.size()) / s.channels;
  const int64_t joins[] = {t.add0 > 0 ? t.add0 * kFrame : -2 * kFrame,
                           t.add1 > 0 ? samples - t.add1 * kFrame : -2 * kFrame};
  for (int64_t k = 0; k < static_cast<int64_t>(expected.size()); ++k) {
    const int64_t sample = k / s.channels;
    const bool nearJoin =
        std::ranges::any_of(joins, [&](int64_t join) { return std::abs(sample - join) < kTwoGranules; });
    if (!nearJoin && std::abs(got[static_cast<size_t>(k)] - expected[static_cast<size_t>(k)]) > lastBit) return sample;
  }
  return -1;
}

// Both decoders play the kept samples of their own decode of the source, and as many as the
// write reported.
void ExpectKeptSamples(const Source& s, const Trim& t, const fs::path& out, const WriteReport& written) {
  for (const bool mpg123 : {false, true}) {
    SCOPED_TRACE(mpg123 ? "mpg123" : "ffmpeg");
    const std::vector<int16_t> expected = Expected(s, t, mpg123);
    const testing::Pcm pcm = mpg123 ? testing::DecodeWithMpg123(out) : testing::DecodeWithFfmpegToPcm(out, true);
    EXPECT_EQ(pcm.errors, "");
    ASSERT_EQ(pcm.samples.size(), expected.size());
    // mpg123 rounds a few samples of the lower rates' frames by where its decode started, which
    // no output can set as the source has it: there its samples may differ in the last bit.
    const int lastBit = mpg123 && s.frameSamples == 576 ? 1 : 0;
    EXPECT_EQ(FirstDifference(pcm.samples, expected, s, t, lastBit), -1);
    EXPECT_EQ(written.exact.playSamples * s.channels, static_cast<int64_t>(expected.size()));
  }
}

TEST(ExactOutput, DecodesToTheSourceSamplesOfTheKeptFrames) {
  const char* fixtures[] = {"speech_cbr128_44k.mp3",       "speech_vbr2_44k.mp3",     "speech_mono64_32k.mp3",
                            "speech_crc160_48k.mp3",       "speech_notag96_44k.mp3",  "speech_lsf_cbr32_22k.mp3",
                            "speech_lsf_vbr_mono_16k.mp3", "speech_lsf_cbr16_8k.mp3", "speech_lsf_ffmpeg_22k.mp3"};
  for (const char* fixture : fixtures) {
    TempDir dir;
    const Source s = LoadSource(dir, fixture);
    const auto n = static_cast<int32_t>(s.frames);
    const int32_t borrower = FurthestBorrower(s);
    // Nearly all the reservoir: 511 bytes in MPEG-1, 255 at the lower rates.
    ASSERT_GE(BackPointer(s, borrower), s.frameSamples == 1152 ? 480 : 250) << fixture;
    // The cut's first kept frame and the frames cut at the end; the fixtures' first and last 19
    // frames (half a second) are silence.
    struct Case {
      Trim trim;
      Method method = Method::Manual;
    };
    const Case cases[] = {
        {{1, 1}},                                      // the first frame cut, and the last
        {{2, 0}},                                      // the first two cut, nothing at the end: the source's padding
        {{0, 2}},                                      // nothing cut at the beginning: the source's delay
        {{borrower, std::min(20, n - borrower - 2)}},  // a frame that borrows (nearly) all it can
        {{8, 8}},                                      // in the silence at both ends
        {{n / 2, n / 2 - 3}},                          // three frames from the middle of the audio
        {{n - 1, 0}},                                  // only the last frame kept
        {{0, n - 1}},                                  // only the first frame kept
        {{}, Method::M1},                              // the silence detection's cut
    };
    for (const Case& c : cases) {
      Trim t = c.trim;
      const fs::path out = dir / "out.mp3";
      const bool summed = (&c - cases) % 2 == 0;  // both ways of taking the music CRC
      const auto [result, written] = WriteExact(s, t, out, c.method, summed);
      SCOPED_TRACE(::testing::Message() << fixture << " cut " << t.cut0 << "/" << t.cut1);
      ASSERT_TRUE(result.Ok());
      ASSERT_TRUE(written.exact.written) << written.exact.fallback;
      EXPECT_EQ(written.exact.missingBytes, 0);
      ExpectKeptSamples(s, t, out, written);
      const auto [stored, computed] = MusicCrcs(out);
      EXPECT_EQ(stored, computed) << (summed ? "summed beside the analysis" : "summed during the write");
      // The tag frame has a CRC where the audio has one (decoders that take the first frame's
      // header for the stream's would pass over the tag otherwise), and a right one.
      const std::vector<uint8_t> bytes = testing::ReadBytes(out);
      const FrameHeader tagHeader = FrameHeader::Read(bytes.data());
      EXPECT_EQ(tagHeader.HasCrc(), s.crc);
      if (tagHeader.HasCrc()) {
        EXPECT_EQ(FrameCrc16(bytes, SideInformationBytes(tagHeader)), bytes[4] << 8 | bytes[5]);
      }
    }
  }
}

// Added silence: the output plays the silent frames and the kept samples and differs from that
// only beside a join (the first kept frame has no frame in front to overlap with). At an end that
// is not cut the source's delay and padding stay hidden: the silence is as long as its frames.
TEST(ExactOutput, AddedSilencePlaysItsFramesAndTheKeptSamples) {
  const Trim trims[] = {{20, 15, 3, 4}, {30, 20, 0, 5}, {25, 25, 6, 0}, {0, 0, 2, 2}, {0, 10, 3, 0}, {10, 0, 0, 3}};
  for (const char* fixture : {"speech_cbr128_44k.mp3", "speech_vbr2_44k.mp3", "speech_mono64_32k.mp3",
                              "speech_lsf_cbr32_22k.mp3", "speech_lsf_vbr_mono_16k.mp3"}) {
    TempDir dir;
    const Source s = LoadSource(dir, fixture);
    for (Trim t : trims) {
      SCOPED_TRACE(::testing::Message() << fixture << " cut " << t.cut0 << "/" << t.cut1 << " add " << t.add0 << "/"
                                        << t.add1);
      const fs::path out = dir / "out.mp3";
      const auto [result, written] = WriteExact(s, t, out);
      ASSERT_TRUE(result.Ok() && written.exact.written);
      ExpectKeptSamples(s, t, out, written);
    }
  }
}

// Delay and padding longer than a frame (lame never writes them; other encoders do): the source's
// tag made to say one frame more, so that its first (last) audio frame plays nothing. A cut into
// that frame keeps the rest of the source's delay (padding) hidden, as the source's decode does;
// silence added behind it starts where the source's audio ends (the sound runs to the end).
TEST(ExactOutput, CutsInsideTheSourcesDelayOrPaddingKeepItHidden) {
  struct Edit {
    int32_t delay, padding;
  };
  TempDir dir;
  int status = 0;
  testing::RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + testing::Quoted(dir / "in.wav") +
                          " synth 1.5 sine 180-320 sine mix 540 pinknoise amod 5 tremolo 6 70 vol 0.5 pad 0.3 0 && "
                          "lame --quiet -b 128 " +
                          testing::Quoted(dir / "in.wav") + " " + testing::Quoted(dir / "lame.mp3"),
                      status);
  ASSERT_EQ(status, 0);
  for (const Edit edit : {Edit{0, 1152}, Edit{1152, 0}}) {
    SCOPED_TRACE(::testing::Message() << "delay +" << edit.delay << ", padding +" << edit.padding);
    const fs::path path = dir / "long.mp3";
    std::vector<uint8_t> bytes = testing::ReadBytes(dir / "lame.mp3");
    const size_t extension = 36 + kLameExtensionOffset;  // the tag frame's LAME extension
    const std::optional<LameTag> tag = ParseLameTag(std::span(bytes).first(417));
    ASSERT_TRUE(tag.has_value());
    const auto pair = static_cast<uint32_t>((tag->delay + edit.delay) << 12 | (tag->padding + edit.padding));
    bytes[extension + 21] = static_cast<uint8_t>(pair >> 16);
    bytes[extension + 22] = static_cast<uint8_t>(pair >> 8);
    bytes[extension + 23] = static_cast<uint8_t>(pair);
    const uint16_t crc = Crc16(std::span(bytes).first(extension + 34));
    bytes[extension + 34] = static_cast<uint8_t>(crc >> 8);
    bytes[extension + 35] = static_cast<uint8_t>(crc);
    testing::WriteFrames(dir, "long.mp3", bytes);
    const Source s = Examine(path);  // checks that both decoders play what the tag now says
    ASSERT_GT(s.end - s.start, 40 * s.frameSamples);
    for (Trim t : {Trim{0, 1}, Trim{0, 2}, Trim{5, 1}, Trim{1, 0}, Trim{2, 0}, Trim{1, 5}, Trim{1, 1, 0, 2},
                   Trim{0, 1, 2, 0}, Trim{0, 0, 0, 2}}) {
      // Silence added in front of an uncut beginning ends with the source's delay (its length is
      // right): beyond the frame beside the join when that delay is longer than a frame.
      if (edit.delay > 0 && t.cut0 == 0 && t.add0 > 0) continue;
      SCOPED_TRACE(::testing::Message() << "cut " << t.cut0 << "/" << t.cut1 << " add " << t.add0 << "/" << t.add1);
      const fs::path out = dir / "out.mp3";
      const auto [result, written] = WriteExact(s, t, out);
      ASSERT_TRUE(result.Ok() && written.exact.written);
      ExpectKeptSamples(s, t, out, written);
    }
  }
}

// Sources of other encoders: lame without its tag, ffmpeg (its tag named "Lavc"). The shortest
// outputs open in ffmpeg (no run of bytes in the tag frame reads as another format's start code),
// and the tag written names "LAME", which every decoder that reads delay and padding knows.
TEST(ExactOutput, SourcesOfOtherEncodersAndTheShortestOutputs) {
  TempDir dir;
  int status = 0;
  testing::RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + testing::Quoted(dir / "in.wav") +
                          " synth 1.6 sine 180-320 sine mix 540 pinknoise amod 5 tremolo 6 70 vol 0.5 pad 0.3 0.3",
                      status);
  ASSERT_EQ(status, 0);
  const std::string in = testing::Quoted(dir / "in.wav");
  struct Encoder {
    const char* name;
    std::string command;
  };
  const Encoder encoders[] = {
      {"notag128.mp3", "lame --quiet -t -b 128 " + in + " " + testing::Quoted(dir / "notag128.mp3")},
      {"lavc128.mp3",
       "ffmpeg -nostdin -v error -i " + in + " -c:a libmp3lame -b:a 128k " + testing::Quoted(dir / "lavc128.mp3")},
  };
  for (const Encoder& encoder : encoders) {
    SCOPED_TRACE(encoder.name);
    testing::RunCommand(encoder.command, status);
    ASSERT_EQ(status, 0);
    const Source s = Examine(dir / encoder.name);
    const auto n = static_cast<int32_t>(s.frames);
    for (Trim t : {Trim{n / 2, n - n / 2 - 1}, Trim{n / 2, n - n / 2 - 2}, Trim{n / 2, n - n / 2 - 3}, Trim{1, 1},
                   Trim{0, 0, 2, 2}}) {
      SCOPED_TRACE(::testing::Message() << "cut " << t.cut0 << "/" << t.cut1 << " add " << t.add0 << "/" << t.add1);
      const fs::path out = dir / "out.mp3";
      const auto [result, written] = WriteExact(s, t, out);
      ASSERT_TRUE(result.Ok() && written.exact.written);
      ExpectKeptSamples(s, t, out, written);
      std::vector<uint8_t> bytes = testing::ReadBytes(out);
      if (bytes.size() > 10 && std::equal(bytes.begin(), bytes.begin() + 3, "ID3")) {  // ffmpeg's ID3v2 tag stays
        const size_t size = size_t{bytes[6]} << 21 | size_t{bytes[7]} << 14 | size_t{bytes[8]} << 7 | bytes[9];
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(std::min(bytes.size(), 10 + size)));
      }
      const std::optional<LameTag> tag = ParseLameTag(bytes);
      ASSERT_TRUE(tag.has_value());
      EXPECT_TRUE(tag->Encoder().starts_with("LAME")) << tag->Encoder();
    }
  }
}

// The bytes a carrier holds may open with 0x80 to 0x83: zeros in front of them would complete an
// H.263 picture start code, which in a short output ties with MP3 in ffmpeg's probe, and ffmpeg
// would refuse an output of one kept frame.
TEST(ExactOutput, CarriedBytesMakeNoStartCodeWithWhatIsInFront) {
  using testing::FrameSpec;
  const FrameSpec plain{.fill = 0x11};  // 128 kbps at 44.1 kHz: 417 bytes, silent granules
  const FrameSpec borrower{.mainDataBegin = 300, .fill = 0x11};
  std::vector<uint8_t> bytes = testing::Concat(
      {testing::RepeatFrame(plain, 29), testing::BuildFrame(borrower), testing::RepeatFrame(plain, 20)});
  // What frame 29 borrows opens with the third byte of a start code and what makes it a valid one.
  const size_t borrowed = 29 * 417 - 300;
  bytes[borrowed] = 0x80;
  bytes[borrowed + 1] = 0x02;
  bytes[borrowed + 2] = 0x10;
  TempDir dir;
  const fs::path source = testing::WriteFrames(dir, "borrows.mp3", bytes);
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
  TrimSession session;
  session.Rules().UseExactOutput(true);
  ASSERT_TRUE(session.Load(source.string(), AnalysisMode::SingleFile, analysis).Ok());
  TrimState state = session.Rules().State();  // beyond the limit the controls keep: as a restored state
  state.manualFrames = {30, 19};              // frame 29 goes behind the carrier, frame 30 is kept
  session.Rules().Restore(state);
  for (const Side side : kSides) session.Rules().UseMethod(side, Method::Manual);
  WriterContext writer{port, buffer, {}};
  const fs::path out = dir / "out.mp3";
  WritePlan written;
  ASSERT_TRUE(testing::SaveTo(session, out.string(), writer, &written).Ok());
  ASSERT_TRUE(written.report.exact.written);
  const testing::Pcm ffmpeg = testing::DecodeWithFfmpegToPcm(out, true);
  EXPECT_EQ(ffmpeg.errors, "");
  EXPECT_EQ(static_cast<int64_t>(ffmpeg.samples.size()), written.report.exact.playSamples * 2);
  EXPECT_EQ(testing::DecodeWithMpg123(out).samples.size(), ffmpeg.samples.size());
}

// The batch analysis keeps the seek-header frame as record 0: the exact output leaves it out and
// counts the cut from the audio, as the single-file writer does.
TEST(ExactOutput, BatchFilesAreExactToo) {
  TempDir dir;
  const Source s = LoadSource(dir, "speech_vbr2_44k.mp3");
  fs::create_directory(dir / "out");
  BatchSettings settings;
  settings.saveMode = BatchSaveMode::BatchDir;
  settings.folders.batchSaveDir = (dir / "out").string();
  settings.choices.exact = true;
  TrimSession session;
  session.Rules().EnterBatchMode();
  session.Rules().SetManualFrames(Side::Begin, 41);  // the seek-header frame and 40 audio frames
  session.Rules().SetManualFrames(Side::End, 30);
  FakeUserPort port;
  ScanBuffer buffer;
  const BatchResult result = RunBatch({s.path.string()}, settings, session, port, buffer, {});
  ASSERT_EQ(result.SavedCount, 1);
  ASSERT_TRUE(result.Exact[0].written);
  const fs::path out = dir / "out" / s.path.filename();
  EXPECT_TRUE(testing::DecodeWithFfmpegToPcm(out, true).samples == Expected(s, {40, 30}));
}

// A source cut before without care: its first frame points back at bytes that are gone. What
// there is goes back, the write succeeds and says how many bytes were missing.
TEST(ExactOutput, MissingReservoirBytesAreReportedNotFatal) {
  TempDir dir;
  const Source s = LoadSource(dir, "speech_cbr128_44k.mp3");
  const int32_t borrower = FurthestBorrower(s);
  FakeUserPort port;
  ScanBuffer buffer;
  TrimPlan plan;
  plan.CutFrames = {borrower, 0};
  WriterContext writer{port, buffer, {}};
  const fs::path cut = dir / "cut.mp3";
  ASSERT_TRUE(
      WriteTrimmedFile(testing::PlanOf(s.state, testing::OpenedSource(s.path), {plan, {}}), cut.string(), writer).Ok());
  const Source damaged = Examine(cut);
  for (Trim t : {Trim{0, 5}, Trim{1, 5}}) {
    SCOPED_TRACE(t.cut0);
    const auto [result, written] = WriteExact(damaged, t, dir / "out.mp3");
    ASSERT_TRUE(result.Ok());
    EXPECT_TRUE(written.exact.written);
    EXPECT_GT(written.exact.missingBytes, 0);
    EXPECT_FALSE(ExactNotes(written.exact).empty());
    const testing::Pcm ffmpeg = testing::DecodeWithFfmpegToPcm(dir / "out.mp3", true);
    EXPECT_EQ(ffmpeg.errors, "");
    EXPECT_EQ(static_cast<int64_t>(ffmpeg.samples.size()), written.exact.playSamples * damaged.channels);
  }
}

// Esc in the middle of an exact write: the music CRC's thread stops with it, nothing is left.
TEST(ExactOutput, CancelledWriteLeavesNothingBehind) {
  TempDir dir;
  const Source s = LoadSource(dir, "speech_cbr128_44k.mp3");
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
  TrimSession session;
  ASSERT_TRUE(session.Load(s.path.string(), AnalysisMode::SingleFile, analysis).Ok());
  port.onProcessEvents = [](int, RunFlags& flags) { flags.CancelRequested = true; };
  session.Rules().SetManualFrames(Side::Begin, 30);
  session.Rules().UseExactOutput(true);
  WriterContext writer{port, buffer, {}};
  const Outcome result = testing::SaveTo(session, (dir / "out.mp3").string(), writer);
  EXPECT_EQ(result.ending, Ending::Cancelled);
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "speech_cbr128_44k.mp3" || name.ends_with("-errors")) << name;  // the decoders' logs
  }
}

// A comment added to the tag with another program between the load and Save moves every frame:
// the session writes nothing from the old offsets, exact or not.
TEST(ExactOutput, ASourceEditedAfterItsLoadIsNotWritten) {
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact" : "plain");
    TempDir dir;
    const Source s = LoadSource(dir, "speech_cbr128_44k.mp3");
    FakeUserPort port;
    ScanBuffer buffer;
    AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
    TrimSession session;
    session.Rules().UseExactOutput(exact);
    ASSERT_TRUE(session.Load(s.path.string(), AnalysisMode::SingleFile, analysis).Ok());
    session.Rules().SetManualFrames(Side::Begin, 10);
    int status = 0;
    testing::RunCommand("eyeD3 -Q --no-color --comment 'edited meanwhile' '" + s.path.string() + "' >/dev/null 2>&1",
                        status);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(session.SourceUnchanged());
    WriterContext writer{port, buffer, {}};
    const Outcome result = testing::SaveTo(session, (dir / "out.mp3").string(), writer);
    EXPECT_TRUE(result.Failed(FailureKind::SourceChanged));
    EXPECT_FALSE(fs::exists(dir / "out.mp3"));
    // Analysed again, it is written.
    ASSERT_TRUE(session.Load(s.path.string(), AnalysisMode::SingleFile, analysis).Ok());
    EXPECT_TRUE(session.SourceUnchanged());
    EXPECT_TRUE(testing::SaveTo(session, (dir / "out.mp3").string(), writer).Ok());
  }
}

// Frames of two sample rates, or of free format, get no reservoir frame: the plain writer writes
// the file, byte for byte as without the option, and the report says why.
TEST(ExactOutput, FallsBackToThePlainTrimAndSaysWhy) {
  using testing::FrameSpec;
  const FrameSpec at44{};
  const FrameSpec at48{.sampleRateIndex = 1};
  const FrameSpec freeFormat{.bitrateIndex = 0, .length = 400};
  struct Case {
    const char* reason;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"the file mixes sample rates",
       testing::Concat({testing::RepeatFrame(at44, 40), testing::RepeatFrame(at48, 40)})},
      {"the file has free-format frames",
       testing::Concat(
           {testing::RepeatFrame(at44, 40), testing::RepeatFrame(freeFormat, 5), testing::RepeatFrame(at44, 30)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    const fs::path source = testing::WriteFrames(dir, "odd.mp3", c.bytes);
    std::vector<std::vector<uint8_t>> outputs;
    for (const bool exact : {false, true}) {
      FakeUserPort port;
      ScanBuffer buffer;
      AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
      TrimSession session;
      ASSERT_TRUE(session.Load(source.string(), AnalysisMode::SingleFile, analysis).Ok());
      session.Rules().SetManualFrames(Side::Begin, 5);
      session.Rules().UseExactOutput(exact);
      WriterContext writer{port, buffer, {}};
      const fs::path out = dir / (exact ? "exact.mp3" : "plain.mp3");
      WritePlan written;
      const Outcome result = testing::SaveTo(session, out.string(), writer, &written);
      ASSERT_TRUE(result.Ok());
      EXPECT_EQ(written.report.exact.requested, exact);
      EXPECT_FALSE(written.report.exact.written);
      if (exact) {
        EXPECT_EQ(written.report.exact.fallback, c.reason);
        ASSERT_EQ(ExactNotes(written.report.exact).size(), 1u);
        EXPECT_NE(ExactNotes(written.report.exact)[0].find(c.reason), std::string::npos);
      }
      outputs.push_back(testing::ReadBytes(out));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
  }
}

// Damaged sources: what the tag claims is what both decoders play, or the output is a plain trim
// that says why. Junk or a short frame inside the kept audio cannot be exact; an incomplete last
// frame is left out of the exact audio.
TEST(ExactOutput, DamagedSourcesClaimWhatDecodersPlay) {
  const std::vector<uint8_t> song = testing::ReadBytes(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3");
  const auto part = [&](size_t from, size_t to) {
    return std::vector<uint8_t>(song.begin() + from, song.begin() + to);
  };
  std::vector<uint8_t> junk(333);
  uint32_t seed = 7;
  for (uint8_t& b : junk) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool exact;
  };
  const Case cases[] = {
      {"truncated inside the last frame", part(0, song.size() - 300), true},
      {"junk between frames", testing::Concat({part(0, 20000), junk, part(20000, song.size())}), false},
      {"zeros inside an early frame",
       testing::Concat({part(0, 3000), std::vector<uint8_t>(200, 0), part(3000, song.size())}), false},
      {"an early frame cut short", testing::Concat({part(0, 4000), part(4300, song.size())}), false},
  };
  for (const Case& c : cases) {
    for (const auto& [begin, end] : {std::pair{7, 3}, std::pair{0, 0}}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", cut " << begin << "/" << end);
      TempDir dir;
      const fs::path source = testing::WriteFrames(dir, "damaged.mp3", c.bytes);
      FakeUserPort port;
      ScanBuffer buffer;
      AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
      TrimSession session;
      session.Rules().UseExactOutput(true);
      ASSERT_TRUE(session.Load(source.string(), AnalysisMode::SingleFile, analysis).Ok());
      session.Rules().SetManualFrames(Side::Begin, begin);
      session.Rules().SetManualFrames(Side::End, end);
      WriterContext writer{port, buffer, {}};
      const fs::path out = dir / "out.mp3";
      WritePlan written;
      const Outcome result = testing::SaveTo(session, out.string(), writer, &written);
      ASSERT_TRUE(result.Ok());
      EXPECT_EQ(written.report.exact.written, c.exact) << written.report.exact.fallback;
      if (!written.report.exact.written) {
        EXPECT_FALSE(written.report.exact.fallback.empty());
        continue;
      }
      const testing::Pcm ffmpeg = testing::DecodeWithFfmpegToPcm(out, true);
      const testing::Pcm mpg123 = testing::DecodeWithMpg123(out);
      EXPECT_EQ(static_cast<int64_t>(ffmpeg.samples.size() / 2), written.report.exact.playSamples) << ffmpeg.errors;
      EXPECT_EQ(static_cast<int64_t>(mpg123.samples.size() / 2), written.report.exact.playSamples) << mpg123.errors;
    }
  }
}

}  // namespace
}  // namespace tarnwick
