// SPDX-License-Identifier: GPL-3.0-or-later
// Real encoded files, analysed by the engine, trimmed by both writers and played back by a real
// decoder: every output must decode without an error to exactly the frames it should hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/analysis_harness.h"
#include "engine/analyze_file.h"
#include "format/written_frames.h"
#include "output/batch_writer.h"
#include "output/exact_output.h"
#include "output/single_file_writer.h"
#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::TempDir;

struct Case {
  const char* fixture;
  int32_t cut0, add0, cut1, add1;
  RemovalChoice removal;
};

RemovalChoice RemoveTags() {
  RemovalChoice removal;
  removal[SourceBlock::Id3v2] = true;
  removal[SourceBlock::Id3v1] = true;
  return removal;
}

const Case kCases[] = {
    {"cbr128_joint_44k.mp3", 30, 5, 25, 8, {}},
    {"cbr64_mono_32k.mp3", 20, 0, 20, 3, {}},
    {"cbr96_stereo_44k.mp3", 0, 10, 0, 10, {}},
    // Few made frames: a decoder drops a first frame whose marks (original bit) differ from the next.
    {"cbr128_joint_44k.mp3", 10, 1, 10, 1, {}},
    {"cbr128_joint_44k.mp3", 10, 2, 10, 0, {}},
    {"cbr128_joint_44k.mp3", 10, 5, 10, 5, {}},
    {"vbr_joint_48k.mp3", 30, 1, 30, 0, {}},
    {"tagged_id3v2_id3v1_44k.mp3", 35, 2, 30, 2, {}},
    {"tagged_id3v2_id3v1_44k.mp3", 35, 0, 30, 0, RemoveTags()},
    {"vbr_joint_48k.mp3", 30, 4, 30, 4, {}},
    {"vbr_mono_44k.mp3", 10, 2, 10, 0, {}},
    {"vbr_mono_44k.mp3", 0, 0, 0, 0, {}},
};

TEST(RealFiles, TrimmedOutputsDecodeToTheirFrameCount) {
  for (const bool batch : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(::testing::Message() << c.fixture << (batch ? " batch" : " single") << " cut " << c.cut0 << "/"
                                        << c.cut1 << " add " << c.add0 << "/" << c.add1);
      TempDir dir;
      const fs::path source = dir / c.fixture;
      fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / c.fixture, source);
      FakeUserPort port;
      ScanBuffer buffer;
      AnalysisState state;
      AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
      const Outcome outcome =
          AnalyzeFile(source.string(), batch ? AnalysisMode::Batch : AnalysisMode::SingleFile, analysis, state);
      ASSERT_TRUE(outcome.Ok()) << outcome.text;

      TrimPlan plan;
      plan.CutFrames = {c.cut0, c.cut1};
      plan.AddFrames = {c.add0, c.add1};
      const WritePlan input = testing::PlanOf(state, testing::OpenedSource(source), {plan, c.removal, false, batch});
      WriterContext writer{port, buffer, {}};
      const fs::path target = dir / "out.mp3";
      const bool written = batch ? testing::WriteBatchFile(input, source.string(), target.string(), writer).Ok()
                                 : WriteTrimmedFile(input, target.string(), writer).Ok();
      ASSERT_TRUE(written);

      const long frames = state.Frames.Count - c.cut0 - c.cut1 + c.add0 + c.add1;
      const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
      EXPECT_TRUE(decoded.clean) << decoded.errors;
      EXPECT_EQ(decoded.packets, frames);
      const std::vector<uint8_t> out = testing::ReadBytes(target);
      size_t first = 0;  // the first frame: behind a kept ID3v2 tag
      const BlockPlace& id3v2 = state.Layout.Blocks[SourceBlock::Id3v2];
      if (id3v2.found && !c.removal[SourceBlock::Id3v2]) first = static_cast<size_t>(id3v2.size);
      ASSERT_GT(out.size(), first + 40);
      const auto tag = static_cast<long>(first + VbrTagOffset(FrameHeader::Read(&out[first])));
      const bool xing = std::string(out.begin() + tag, out.begin() + tag + 4) == "Xing";
      int rates = 0;
      for (int32_t count : state.Summary.BitrateCounts) rates += count > 0 ? 1 : 0;
      // Every cut here leaves frames of several bitrates in a variable-bitrate file.
      EXPECT_EQ(xing, rates > 1) << rates;
      if (xing) {
        const double seconds = 1152.0 / (state.Summary.MainFrequencyIndex == 1 ? 48000.0 : 44100.0);
        EXPECT_NEAR(decoded.duration, static_cast<double>(frames + 1) * seconds, 0.002);
      }
      std::vector<std::string> expectedEntries = {c.fixture, "out.mp3"};
      std::sort(expectedEntries.begin(), expectedEntries.end());
      EXPECT_EQ(testing::FolderEntries(dir.path()), expectedEntries);
    }
  }
}

// Analyses `source` as the window does (the last-frame question answered by going on).
AnalysisState Analyse(const fs::path& source) {
  FakeUserPort port;
  ScanBuffer buffer;
  AnalysisState state;
  AnalysisContext analysis{port, buffer, {}, OnError::TryToContinue};
  const Outcome outcome = AnalyzeFile(source.string(), AnalysisMode::SingleFile, analysis, state);
  EXPECT_TRUE(outcome.Ok()) << outcome.text;
  return state;
}

bool WriteOut(const fs::path& source, const AnalysisState& state, const TrimPlan& plan, const fs::path& target) {
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext writer{port, buffer, {}};
  return WriteTrimmedFile(testing::PlanOf(state, testing::OpenedSource(source), {plan, {}}), target.string(), writer)
      .Ok();
}

// A kept RIFF header announces the new length: players that trust its sizes play what is there.
TEST(RealFiles, KeptRiffHeaderTellsTheNewLength) {
  TempDir dir;
  const fs::path source = dir / "wrapped.mp3";
  int status = 0;
  testing::RunCommand("ffmpeg -nostdin -v error -i " +
                          testing::Quoted(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3") +
                          " -c:a copy -f wav " + testing::Quoted(source) + " 2>&1",
                      status);
  ASSERT_EQ(status, 0);
  const AnalysisState state = Analyse(source);
  ASSERT_TRUE(state.Layout.Blocks[SourceBlock::Riff].found);
  TrimPlan plan;
  plan.CutFrames = {30, 30};
  plan.AddFrames = {0, 4};
  const fs::path target = dir / "out.mp3";
  ASSERT_TRUE(WriteOut(source, state, plan, target));
  const long frames = state.Frames.Count - 60 + 4;
  const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
  EXPECT_TRUE(decoded.clean) << decoded.errors;
  EXPECT_EQ(decoded.packets, frames);
  EXPECT_NEAR(decoded.duration, static_cast<double>(frames) * 1152.0 / 44100.0, 0.03);

  const std::vector<uint8_t> out = testing::ReadBytes(target);
  const auto le32 = [&](size_t at) {
    return out[at] | out[at + 1] << 8 | out[at + 2] << 16 | uint32_t{out[at + 3]} << 24;
  };
  const auto riffSize = static_cast<size_t>(state.Layout.Blocks[SourceBlock::Riff].size);
  EXPECT_EQ(le32(4), out.size() - 8);  // no tags behind the audio here
  EXPECT_EQ(le32(riffSize - 4), out.size() - riffSize);
  // ffmpeg's RIFF writer adds a "fact" chunk right behind the format chunk: the sample count.
  ASSERT_EQ(std::string(out.begin() + 50, out.begin() + 54), "fact");
  EXPECT_EQ(le32(58), static_cast<uint32_t>(frames * 1152));
}

// With silence added at the end, a last frame cut short in the source would take the first
// silent frame's bytes as its own: it is left out instead.
TEST(RealFiles, IncompleteLastFrameIsLeftOutBeforeAddedSilence) {
  TempDir dir;
  const fs::path source = dir / "cut.mp3";
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", source);
  fs::resize_file(source, fs::file_size(source) - 200);
  const AnalysisState state = Analyse(source);
  for (const int32_t add : {0, 5}) {
    SCOPED_TRACE(add);
    TrimPlan plan;
    plan.AddFrames = {0, add};
    const fs::path target = dir / "out.mp3";
    ASSERT_TRUE(WriteOut(source, state, plan, target));
    const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
    // Without silent frames behind it the short frame stays, as the source has it.
    EXPECT_EQ(decoded.packets, state.Frames.Count + add - (add > 0 ? 1 : 0));
    if (add > 0) {
      EXPECT_TRUE(decoded.clean) << decoded.errors;
    }
  }
}

// A last frame cut down to fewer bytes than a copy takes at least (16) is copied as it stands:
// the copy never reads past the end of the source, and the write succeeds.
TEST(RealFiles, LastFrameOfAFewBytesIsCopiedAsItStands) {
  TempDir dir;
  const fs::path source = dir / "short.mp3";
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", source);
  const AnalysisState whole = Analyse(source);
  ASSERT_GT(whole.Frames.Count, 10);
  const int64_t lastFrame = whole.Frames.Frames.back().framepos;
  fs::resize_file(source, static_cast<uintmax_t>(lastFrame + 8));
  const AnalysisState state = Analyse(source);
  ASSERT_EQ(state.Frames.Count, whole.Frames.Count);
  const int32_t lastLength = state.Frames.Frames.back().framelen;  // a packed field, read by value
  ASSERT_EQ(lastLength, 8);
  const std::vector<uint8_t> bytes = testing::ReadBytes(source);
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact);
    const fs::path target = dir / "out.mp3";
    TrimPlan plan;
    plan.CutFrames = {exact ? 5 : 0, 0};
    const WritePlan input = testing::PlanOf(state, testing::OpenedSource(source), {plan, {}, exact});
    ASSERT_EQ(input.report.exact.written, exact);
    FakeUserPort port;
    ScanBuffer buffer;
    WriterContext writer{port, buffer, {}};
    const Outcome result = WriteTrimmedFile(input, target.string(), writer);
    ASSERT_TRUE(result.Ok());
    const std::vector<uint8_t> out = testing::ReadBytes(target);
    // The frames behind the source's own seek header, the short one last, byte for byte; the exact
    // output leaves the incomplete last frame out of the audio its tag counts.
    const auto firstKept = static_cast<long>(state.Frames.Frames[static_cast<size_t>(plan.CutFrames[0])].framepos);
    const auto end = exact ? static_cast<long>(lastFrame) : static_cast<long>(bytes.size());
    ASSERT_GE(static_cast<long>(out.size()), end - firstKept);
    EXPECT_TRUE(std::equal(bytes.begin() + firstKept, bytes.begin() + end, out.end() - (end - firstKept)));
    const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
    // Every frame the output holds is a packet to the decoder, the eight bytes too, as in the source.
    EXPECT_EQ(decoded.packets, exact ? input.report.audioFrames : state.Frames.Count);
  }
}

// Made frames take the marks of the frame beside them; when that frame is two bytes that the end
// of the file cut inside its header, its missing header bytes read as 0, as they did to the scan.
TEST(RealFiles, FrameCutInsideItsHeaderLendsItsMarks) {
  TempDir dir;
  const fs::path source = dir / "cut.mp3";
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr128_joint_44k.mp3", source);
  const int64_t lastFrame = Analyse(source).Frames.Frames.back().framepos;
  fs::resize_file(source, static_cast<uintmax_t>(lastFrame + 2));
  const AnalysisState state = Analyse(source);
  const int32_t lastLength = state.Frames.Frames.back().framelen;  // a packed field, read by value
  ASSERT_EQ(lastLength, 2);
  TrimPlan plan;  // only the two bytes kept, silence in front of them
  plan.CutFrames = {state.Frames.Count - 1, 0};
  plan.AddFrames = {3, 0};
  const fs::path target = dir / "out.mp3";
  ASSERT_TRUE(WriteOut(source, state, plan, target));
  const std::vector<uint8_t> out = testing::ReadBytes(target);
  const std::vector<uint8_t> bytes = testing::ReadBytes(source);
  ASSERT_GE(out.size(), 2u);
  EXPECT_TRUE(std::equal(bytes.end() - 2, bytes.end(), out.end() - 2));
  const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
  EXPECT_GE(decoded.packets, 3);  // the silent frames
}

}  // namespace
}  // namespace tarnwick
