// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/batch_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "output/single_file_writer.h"
#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::Plan;
using testing::TempDir;

// A source with 20 bytes of unknown data in front of its frames.
testing::WriterSource WithUnknownHeader(const TempDir& dir, std::vector<uint8_t> bitrates) {
  testing::WriterSource source = testing::MakeSource(dir, "u.mp3", 200, std::move(bitrates), 0, false);
  // The file is written again with the 20 bytes in front, so every record's framepos must move by
  // 20 to match it.
  source.head = std::vector<uint8_t>(20, 0x11);
  testing::WriteBytes(source.path, source.Bytes());
  for (frametype& frame : source.state.Frames.Frames) frame.framepos += 20;
  // Marks the first 20 bytes as the unknown-header block. The removal choice and the warning test
  // act on this block.
  source.state.Layout.Blocks[SourceBlock::UnknownHeader] = {true, 0, 20};
  return source;
}

// Made frames carry the neighbouring audio frame's marks (here the original bit), never its mode
// extension.
TEST(WriteBatchFile, SilentFramesCarryNoModeExtension) {
  // The output is 3 silent frames, the kept frames, then 1 silent frame. Each silent frame is 417
  // bytes with header bytes 0x90 and 0x44, the mode-extension bits clear.
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 100, {9}, 0, false);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const WritePlan input = testing::PlanOf(source, {Plan(10, 3, 10, 1), {}, false, true});
  const Outcome result = testing::WriteBatchFile(input, source.path.string(), (dir / "b.mp3").string(), context);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(BatchErrorText(result), "");
  EXPECT_EQ(testing::ReadBytes(dir / "b.mp3"),
            testing::Concat({testing::SilentFrameBytes(417, 0x90, 0x44, 3), source.Frames(10, 90),
                             testing::SilentFrameBytes(417, 0x90, 0x44, 1)}));
  EXPECT_EQ(port.processEventsCalls, 0);  // the batch writer lets no events run in its frame loop
}

// Each failing write returns its error only as BatchErrorText: no message goes through the port,
// and the folder still holds just the source. A missing folder adds the system's reason in
// parentheses.
TEST(WriteBatchFile, ErrorsBecomeTextsWithoutMessages) {
  struct Case {
    const char* name;
    TrimPlan plan;
    std::string target;
    std::string text;
  };
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 100, {9}, 0, false);
  const Case cases[] = {
      {"nothing left", Plan(60, 0, 40, 0), (dir / "b.mp3").string(), kInvalidFrameCountForFile},
      {"missing folder", Plan(1, 0, 1, 0), (dir / "no" / "b.mp3").string(),
       std::string(kWriteErrorText) + " (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUserPort port;
    ScanBuffer buffer;
    WriterContext context{port, buffer, {}};
    const Outcome result = testing::WriteBatchFile(testing::PlanOf(source, {c.plan, {}, false, true}),
                                                   source.path.string(), c.target, context);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(BatchErrorText(result), c.text);
    EXPECT_TRUE(port.messages.empty());
    EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
  }
}

// The warning appears only for a file with two bitrates whose unknown header is kept. Batch mode
// appends the file name to the note, and the single-file writer appends nothing. Removing the
// header, or a single bitrate, shows no message.
TEST(UnknownOriginWarning, ShownForVariableBitrateWithKeptUnknownHeader) {
  struct Case {
    std::vector<uint8_t> bitrates;
    bool remove;
    bool batch;
    const char* note;  // nullptr: no warning
  };
  const Case cases[] = {
      {{9, 10}, false, false, ""},
      {{9, 10}, false, true, "\r\n\n(file:u.mp3 )"},
      {{9, 10}, true, false, nullptr},
      {{9}, false, false, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto source = WithUnknownHeader(dir, c.bitrates);
    RemovalChoice removal;
    removal[SourceBlock::UnknownHeader] = c.remove;
    FakeUserPort port;
    ScanBuffer buffer;
    WriterContext context{port, buffer, {}};
    const WritePlan input = testing::PlanOf(source, {Plan(5, 0, 5, 0), removal, false, c.batch});
    const fs::path target = dir / "out.mp3";
    const bool written = c.batch ? testing::WriteBatchFile(input, source.path.string(), target.string(), context).Ok()
                                 : WriteTrimmedFile(input, target.string(), context).Ok();
    ASSERT_TRUE(written);
    ASSERT_EQ(port.messages.size(), c.note ? 1u : 0u);
    if (c.note) {
      EXPECT_EQ(port.messages[0].text, std::string(kUnknownOriginWarning) + c.note);
      EXPECT_EQ(port.messages[0].caption, "Warning");
      EXPECT_EQ(port.messages[0].style, MessageStyle::Warning);
    }
    const auto out = testing::ReadBytes(target);
    // The output opens with the 20 unknown bytes exactly when the removal choice keeps them.
    EXPECT_EQ(std::equal(source.head.begin(), source.head.end(), out.begin()), !c.remove);
    // As the warning says, a decoder that meets unknown bytes first no longer takes the "Xing"
    // frame for a header and plays it as one more (silent) frame.
    const testing::Decoded decoded = testing::DecodeWithFfmpeg(target);
    EXPECT_TRUE(decoded.clean) << decoded.errors;
    // Only the kept header in front of a two-bitrate file makes the decoder count one packet more.
    EXPECT_EQ(decoded.packets, c.bitrates.size() > 1 && !c.remove ? 191 : 190);
  }
}

}  // namespace
}  // namespace tarnwick
