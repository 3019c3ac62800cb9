// SPDX-License-Identifier: GPL-3.0-or-later
// A write copies the source at the offsets its analysis found. When the file was edited, replaced
// or grown since (a tag edited in another program while the window waited), those offsets hold
// other bytes: the write refuses and leaves nothing behind, before the copy and after it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "common/file_identity.h"
#include "output/batch_writer.h"
#include "output/single_file_writer.h"
#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::Plan;
using testing::TempDir;

// A source analysed and opened, as a load leaves it.
struct Analysed {
  testing::WriterSource source;
  std::shared_ptr<const ByteSource> opened;
  WritePlan Plan(const TrimPlan& plan) const { return testing::PlanOf(source.state, opened, {plan, {}}); }
};

Analysed AnalysedSource(const TempDir& dir) {
  Analysed analysed{testing::MakeSource(dir, "a.mp3", 400, {9}, 40, true), nullptr};
  analysed.opened = testing::OpenedSource(analysed.source.path);
  return analysed;
}

void Append(const fs::path& file) {
  std::vector<uint8_t> bytes = testing::ReadBytes(file);
  bytes.push_back(0);
  testing::WriteBytes(file, bytes);
}

TEST(SourceChanged, AWriteFromAStaleAnalysisIsRefusedAndLeavesNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool refused;
  };
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, false},
      {"grown", Append, true},
      {"same size, modified later",
       [](const fs::path& file) {
         const std::vector<uint8_t> bytes = testing::ReadBytes(file);
         testing::WriteBytes(file, bytes);
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
       },
       true},
      {"replaced by another file of the same bytes",
       [](const fs::path& file) {
         const fs::path other = file.string() + ".new";
         fs::copy_file(file, other);
         fs::last_write_time(other, fs::last_write_time(file));
         fs::rename(other, file);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Analysed source = AnalysedSource(dir);
    c.change(source.source.path);
    FakeUserPort port;
    ScanBuffer buffer;
    WriterContext context{port, buffer, {}};
    const WritePlan input = source.Plan(Plan(5, 1, 5, 1));
    const Outcome result = WriteTrimmedFile(input, (dir / "t.mp3").string(), context);
    EXPECT_EQ(result.Failed(FailureKind::SourceChanged), c.refused);
    EXPECT_EQ(result.Ok(), !c.refused);
    if (!c.refused) continue;
    EXPECT_TRUE(port.messages.empty());  // the caller answers: the window analyses again, the terminal says so
    EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
  }
}

// A change while the frames are being copied may have mixed old and new bytes into the output.
TEST(SourceChanged, AChangeDuringTheCopyDiscardsTheOutput) {
  TempDir dir;
  const Analysed source = AnalysedSource(dir);
  FakeUserPort port;
  ScanBuffer buffer;
  bool changed = false;
  WriterContext context{port, buffer, [&](int) {
                          if (!changed) Append(source.source.path);
                          changed = true;
                        }};
  const WritePlan input = source.Plan(Plan(0, 0, 0, 0));
  const Outcome result = WriteTrimmedFile(input, (dir / "t.mp3").string(), context);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(result.Failed(FailureKind::SourceChanged));
  EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

TEST(SourceChanged, TheBatchListsTheFile) {
  TempDir dir;
  const Analysed source = AnalysedSource(dir);
  Append(source.source.path);
  FakeUserPort port;
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const Outcome result = testing::WriteBatchFile(source.Plan(Plan(5, 0, 5, 0)), source.source.path.string(),
                                                 (dir / "b.mp3").string(), context);
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(BatchErrorText(result), kSourceChangedText);
  EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

}  // namespace
}  // namespace tarnwick
