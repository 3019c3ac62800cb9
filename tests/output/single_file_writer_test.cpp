// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/single_file_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::FrameSpec;
using testing::Plan;
using testing::TempDir;

TEST(WriteTrimmedFile, ConstantBitrateOutputIsHeadSilenceKeptFramesSilenceTail) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "song.mp3", 100, {9}, 40, true);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const fs::path target = dir / "song (1).mp3";
  const WritePlan input = testing::PlanOf(source, {Plan(50, 10, 5, 2), {}});

  const Outcome result = WriteTrimmedFile(input, target.string(), context);

  ASSERT_TRUE(result.Ok());
  EXPECT_TRUE(port.messages.empty());
  // 128 kbps, 44.1 kHz: 417-byte silent frames, byte 2 = 0x90; joint stereo with the mode
  // extension and the original bit of the frames around them.
  const std::vector<uint8_t> expected =
      testing::Concat({source.head, testing::SilentFrameBytes(417, 0x90, 0x64, 10), source.Frames(50, 95),
                       testing::SilentFrameBytes(417, 0x90, 0x64, 2), source.tail});
  EXPECT_EQ(testing::ReadBytes(target), expected);
  const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
  EXPECT_TRUE(decoded.clean) << decoded.errors;
  EXPECT_EQ(decoded.packets, 57);
  EXPECT_EQ(testing::FolderEntries(dir.path()), (std::vector<std::string>{"song (1).mp3", "song.mp3"}));
}

TEST(WriteTrimmedFile, VariableBitrateGetsXingFrameWithCountsAndTable) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "vbr.mp3", 300, {9, 11, 10}, 0, true);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const fs::path target = dir / "out.mp3";
  const WritePlan input = testing::PlanOf(source, {Plan(10, 3, 20, 4), {}});

  ASSERT_TRUE(WriteTrimmedFile(input, target.string(), context).Ok());

  const std::vector<uint8_t> out = testing::ReadBytes(target);
  ASSERT_GT(out.size(), 156u);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[2], 0x30);
  EXPECT_EQ(out[3], 0x64);
  EXPECT_EQ(std::string(out.begin() + 36, out.begin() + 40), "Xing");
  const auto be32 = [&](size_t at) {
    return (uint32_t{out[at]} << 24) | (uint32_t{out[at + 1]} << 16) | (uint32_t{out[at + 2]} << 8) | out[at + 3];
  };
  const uint32_t frames = 270 + 3 + 4;
  EXPECT_EQ(be32(44), frames + 1);  // the frames behind the header, plus one
  EXPECT_EQ(be32(48), out.size());  // header to the end of the file, the ID3v1 tag included
  EXPECT_EQ(out[52], 0);
  // Several bitrates: the silent frames are 32 kbps, 104 bytes.
  const std::vector<uint8_t> expected =
      testing::Concat({testing::SilentFrameBytes(104, 0x10, 0x64, 3), source.Frames(10, 280),
                       testing::SilentFrameBytes(104, 0x10, 0x64, 4), source.tail});
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 156));
  EXPECT_EQ(out.size(), 156 + expected.size());

  const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
  EXPECT_TRUE(decoded.clean) << decoded.errors;
  EXPECT_EQ(decoded.packets, static_cast<long>(frames));
  // Decoders that trust the header report its count: one frame more than follows it.
  EXPECT_NEAR(decoded.duration, (frames + 1) * 1152.0 / 44100.0, 0.001);
}

TEST(WriteTrimmedFile, RemovedBlocksAreLeftOut) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "tags.mp3", 20, {9}, 100, true);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  RemovalChoice removal;
  removal[SourceBlock::Id3v2] = true;
  removal[SourceBlock::Id3v1] = true;
  const WritePlan input = testing::PlanOf(source, {Plan(0, 0, 0, 0), removal});
  const fs::path target = dir / "out.mp3";
  ASSERT_TRUE(WriteTrimmedFile(input, target.string(), context).Ok());
  EXPECT_EQ(testing::ReadBytes(target), source.Frames(0, 20));
}

TEST(WriteTrimmedFile, BigBlockIsCopiedInChunksWithEventsBetween) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "big.mp3", 10, {9}, 2500000 - 10, false);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const WritePlan input = testing::PlanOf(source, {Plan(0, 0, 0, 0), {}});
  const fs::path target = dir / "out.mp3";
  ASSERT_TRUE(WriteTrimmedFile(input, target.string(), context).Ok());
  EXPECT_EQ(port.processEventsCalls, 2);  // three chunks of at most 1,000,000 bytes
  EXPECT_EQ(testing::ReadBytes(target), source.Bytes());
}

TEST(WriteTrimmedFile, TargetEqualToSourceIsReplacedThroughTheTemporaryFile) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "song.mp3", 100, {9}, 0, true);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const WritePlan input = testing::PlanOf(source, {Plan(30, 0, 30, 0), {}});
  for (const bool first : {true, false}) {
    const auto before = testing::ReadBytes(source.path);
    // A second write from the same analysis must fail: the file under the source's name is no
    // longer the one analysed (it is the first write's output).
    const Outcome result = WriteTrimmedFile(input, source.path.string(), context);
    if (first) {
      ASSERT_TRUE(result.Ok());
      EXPECT_EQ(testing::ReadBytes(source.path), testing::Concat({source.Frames(30, 70), source.tail}));
    } else {
      EXPECT_TRUE(result.Failed(FailureKind::SourceChanged));
      EXPECT_EQ(testing::ReadBytes(source.path), before);
    }
    EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"song.mp3"});
  }
}

// Each case spoils the write in one way; every existing file must stay as it was and no partial
// output may be left under any name. A source gone or shrunk since its load (which keeps it open)
// is no longer the analysed file: nothing is written from it, and the caller (the window analyses
// again) says so rather than a message of the writer.
TEST(WriteTrimmedFile, FailedWritesLeaveEveryFileAsItWas) {
  enum class Spoil { MissingFolder, FolderIsAFile, SourceGone, SourceShrunk, NothingLeft };
  struct Case {
    const char* name;
    Spoil spoil;
    bool targetExists;
    FailureKind kind;
    const char* message;  // null: no message
  };
  const Case cases[] = {
      {"missing folder", Spoil::MissingFolder, false, FailureKind::Disk, kWriteErrorText},
      {"folder is a file", Spoil::FolderIsAFile, false, FailureKind::Disk, kWriteErrorText},
      {"source gone", Spoil::SourceGone, true, FailureKind::SourceChanged, nullptr},
      {"source shrunk, new target", Spoil::SourceShrunk, false, FailureKind::SourceChanged, nullptr},
      {"source shrunk, old target", Spoil::SourceShrunk, true, FailureKind::SourceChanged, nullptr},
      {"nothing left", Spoil::NothingLeft, true, FailureKind::NothingToWrite, "Invalid frame count."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto source = testing::MakeSource(dir, "a.mp3", 200, {9}, 0, false);
    fs::path target = dir / "a (1).mp3";
    if (c.spoil == Spoil::MissingFolder) target = dir / "missing" / "a.mp3";
    if (c.spoil == Spoil::FolderIsAFile) {
      testing::WriteBytes(dir / "plain", {1, 2, 3});
      target = dir / "plain" / "a.mp3";
    }
    const std::vector<uint8_t> oldTarget = {'o', 'l', 'd'};
    if (c.targetExists) testing::WriteBytes(target, oldTarget);
    const std::shared_ptr<const ByteSource> opened = testing::OpenedSource(source.path);
    if (c.spoil == Spoil::SourceGone) fs::remove(source.path);
    if (c.spoil == Spoil::SourceShrunk) fs::resize_file(source.path, fs::file_size(source.path) / 2);
    const auto entriesBefore = testing::FolderEntries(dir.path());
    const auto sourceBefore = fs::exists(source.path) ? testing::ReadBytes(source.path) : std::vector<uint8_t>{};

    FakeUserPort port;
    ScanBuffer buffer;
    WriterContext context{port, buffer, {}};
    const TrimPlan plan = c.spoil == Spoil::NothingLeft ? Plan(100, 0, 100, 0) : Plan(10, 0, 10, 0);
    const WritePlan input = testing::PlanOf(source.state, opened, {plan, {}});
    const Outcome result = WriteTrimmedFile(input, target.string(), context);

    EXPECT_TRUE(result.Failed(c.kind));
    ASSERT_EQ(port.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(port.messages[0].text, c.message);
      EXPECT_EQ(port.messages[0].caption, "Warning");
      EXPECT_EQ(port.messages[0].style, MessageStyle::Warning);
    }
    EXPECT_EQ(testing::FolderEntries(dir.path()), entriesBefore);
    if (c.targetExists) {
      EXPECT_EQ(testing::ReadBytes(target), oldTarget);
    }
    if (fs::exists(source.path)) {
      EXPECT_EQ(testing::ReadBytes(source.path), sourceBefore);
    }
  }
}

TEST(WriteTrimmedFile, CancelOrCloseAtAYieldPointLeavesNoPartialFile) {
  struct Case {
    bool targetExists;
    bool closing;
    size_t id3v2Body;  // a big tag yields between its chunks
  };
  const Case cases[] = {{false, false, 0}, {true, false, 0},        {false, true, 0},
                        {true, true, 0},   {false, false, 1500000}, {true, true, 1500000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "exists " << c.targetExists << " closing " << c.closing << " tag "
                                      << c.id3v2Body);
    TempDir dir;
    const auto source = testing::MakeSource(dir, "a.mp3", 400, {9}, c.id3v2Body, false);
    const fs::path target = dir / "t.mp3";
    if (c.targetExists) testing::WriteBytes(target, {'o', 'l', 'd'});
    const auto entriesBefore = testing::FolderEntries(dir.path());
    FakeUserPort port;
    port.onProcessEvents = [&](int call, RunFlags& flags) {
      if (call == 1) (c.closing ? flags.Closing : flags.CancelRequested) = true;
    };
    ScanBuffer buffer;
    WriterContext context{port, buffer, {}};
    const WritePlan input = testing::PlanOf(source, {Plan(0, 5, 0, 5), {}});
    const Outcome result = WriteTrimmedFile(input, target.string(), context);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.ending, c.closing ? Ending::Closing : Ending::Cancelled);
    EXPECT_TRUE(port.messages.empty());
    EXPECT_EQ(testing::FolderEntries(dir.path()), entriesBefore);
    if (c.targetExists) {
      EXPECT_EQ(testing::ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
  }
}

TEST(WriteTrimmedFile, ProgressAndEventsEvery128FramesFromTheSixtyFourth) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 400, {9}, 0, false);
  FakeUserPort port;
  std::vector<int> percents;
  ScanBuffer buffer;
  WriterContext context{port, buffer, [&](int percent) { percents.push_back(percent); }};
  const WritePlan input = testing::PlanOf(source, {Plan(0, 0, 0, 0), {}});
  ASSERT_TRUE(WriteTrimmedFile(input, (dir / "t.mp3").string(), context).Ok());
  // Frames 64, 192, 320 of 400: Round(63 / 400 * 100) ...
  EXPECT_EQ(percents, (std::vector<int>{16, 48, 80}));
  EXPECT_EQ(port.processEventsCalls, 3);
}

TEST(WriteTrimmedFile, TemporaryFileThatCannotReplaceTheTargetIsKeptOrErasedAsAnswered) {
  for (int answer : {MessageAnswer::Yes, MessageAnswer::No}) {
    TempDir dir;
    const auto source = testing::MakeSource(dir, "a.mp3", 50, {9}, 0, false);
    // A folder of that name, not empty: the finished temporary file cannot take its place.
    const fs::path target = dir / "t.mp3";
    fs::create_directories(target / "inside");
    FakeUserPort port;
    port.answers.push_back(answer);
    ScanBuffer buffer;
    WriterContext context{port, buffer, {}};
    const WritePlan input = testing::PlanOf(source, {Plan(1, 0, 1, 0), {}});
    const Outcome result = WriteTrimmedFile(input, target.string(), context);
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.Failed(FailureKind::RenameFailed));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Warning!");
    EXPECT_EQ(port.messages[0].style, MessageStyle::WarningQuestion);
    const std::string question =
        "Can't rename temporary output file to the desired name.\r\n\nThis error is probably caused by the file "
        "which was to be\r\noverwritten being read only or in use by other application.\r\n\nDo you want to "
        "erase temporary output file named:\r\n";
    ASSERT_TRUE(port.messages[0].text.starts_with(question));
    // The temporary file's own name: the target's, a random part, the suffix; set aside as kept
    // so that later runs do not take it for one a killed process left.
    const std::string named = port.messages[0].text.substr(question.size());
    EXPECT_TRUE(std::regex_match(named, std::regex(R"(t\.mp3\.[a-z0-9]{8}\.kept\.mmtmpmp3)"))) << named;
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(fs::exists(dir / named), answer == MessageAnswer::No);
  }
}

// The file-size limit stands in for a full disk: writes past it fail as they would on a full
// device. The write runs in a child process so the limit stays there.
TEST(WriteTrimmedFile, FullDiskLeavesNoPartialOutputAndTheOldTarget) {
  for (bool targetExists : {false, true}) {
    TempDir dir;
    const auto source = testing::MakeSource(dir, "a.mp3", 400, {9}, 0, false);
    const fs::path target = dir / "t.mp3";
    const std::vector<uint8_t> oldTarget = {'o', 'l', 'd'};
    if (targetExists) testing::WriteBytes(target, oldTarget);
    const auto entriesBefore = testing::FolderEntries(dir.path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{50000, 50000};
      setrlimit(RLIMIT_FSIZE, &limit);
      FakeUserPort port;
      ScanBuffer buffer;
      WriterContext context{port, buffer, {}};
      const WritePlan input = testing::PlanOf(source, {Plan(0, 0, 0, 0), {}});
      const Outcome result = WriteTrimmedFile(input, target.string(), context);
      const bool told = port.messages.size() == 1 && port.messages[0].text == kWriteErrorText;
      _exit(result.Failed(FailureKind::Disk) && told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testing::FolderEntries(dir.path()), entriesBefore);
    if (targetExists) {
      EXPECT_EQ(testing::ReadBytes(target), oldTarget);
    }
  }
}

// More frames than an output could once hold (262,144 behind the header): the table of output
// offsets grows instead of ending the write with a disk error.
TEST(WriteTrimmedFile, LongFilesPastTheOldFrameLimitAreWritten) {
  TempDir dir;
  const fs::path path = dir / "long.mp3";
  {
    FrameSpec low;
    low.bitrateIndex = 1;  // 104 bytes
    FrameSpec high = low;
    high.bitrateIndex = 2;  // 130 bytes
    const auto pair = testing::Concat({testing::BuildFrame(low), testing::BuildFrame(high)});
    std::vector<uint8_t> all;
    all.reserve(pair.size() * 135000);
    for (int k = 0; k < 135000; ++k) all.insert(all.end(), pair.begin(), pair.end());
    testing::WriteBytes(path, all);
  }
  const AnalysisState state = testing::WalkFrames(path, false);
  ASSERT_EQ(state.Frames.Count, 270000);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const WritePlan input = testing::PlanOf(state, testing::OpenedSource(path.string()), {Plan(0, 2, 0, 2), {}});
  const fs::path target = dir / "out.mp3";
  ASSERT_TRUE(WriteTrimmedFile(input, target.string(), context).Ok());
  EXPECT_TRUE(port.messages.empty());
  // The "Xing" frame counts every frame behind it, plus one, and its table reaches the last ones.
  const std::vector<uint8_t> out = testing::ReadBytes(target);
  ASSERT_EQ(std::string(out.begin() + 36, out.begin() + 40), "Xing");
  EXPECT_EQ((uint32_t{out[44]} << 24) | (uint32_t{out[45]} << 16) | (uint32_t{out[46]} << 8) | out[47], 270005u);
  EXPECT_EQ(out[52], 0);
  EXPECT_GE(out[52 + 99], 250);
  const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
  EXPECT_TRUE(decoded.clean) << decoded.errors;
  EXPECT_EQ(decoded.packets, 270004);
}

TEST(ConfirmSave, AsksOnlyWhenNothingWouldChange) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 40, {9}, 0, true);  // an ID3v1 tag, no ID3v2 tag
  RemovalChoice removeId3v1;
  removeId3v1[SourceBlock::Id3v1] = true;
  RemovalChoice removeId3v2;
  removeId3v2[SourceBlock::Id3v2] = true;  // checked, but no such tag: still nothing to change
  struct Case {
    TrimPlan plan;
    RemovalChoice removal;
    size_t questions;
  };
  const Case cases[] = {{Plan(1, 0, 0, 0), {}, 0},
                        {Plan(0, 0, 0, 1), {}, 0},
                        {Plan(0, 0, 0, 0), removeId3v1, 0},
                        {Plan(0, 0, 0, 0), removeId3v2, 1},
                        {Plan(0, 0, 0, 0), {}, 1}};
  for (const Case& c : cases) {
    FakeUserPort port;
    port.answers.push_back(MessageAnswer::No);
    const bool write = ConfirmSave(port, testing::PlanOf(source, {c.plan, c.removal}));
    ASSERT_EQ(port.messages.size(), c.questions);
    EXPECT_EQ(write, c.questions == 0);
    if (c.questions == 1) {
      EXPECT_EQ(port.messages[0].text, "No changes - do you still want to save?");
      EXPECT_EQ(port.messages[0].caption, "prompt");
      EXPECT_EQ(port.messages[0].style, MessageStyle::Question);
    }
  }
}

}  // namespace
}  // namespace tarnwick
