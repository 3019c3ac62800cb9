// SPDX-License-Identifier: GPL-3.0-or-later
// A batch with several jobs gives what the sequential batch gives: the same counts, flags, texts,
// questions and files, also when files share a target or one's target is another's source; a stop
// leaves only whole, counted outputs.
#include "batch/parallel_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "batch/batch_order.h"
#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::TempDir;

// A source of the case: a path below the case's folder and a fixture, or "" for bytes that hold
// no frame at all.
struct Source {
  std::string path;
  std::string fixture;
};

struct Case {
  const char* name;
  std::vector<Source> sources;    // made in this order
  std::vector<std::string> load;  // the batch's files, in order
  uint8_t saveMode = BatchSaveMode::AppendOne;
  int answer = MessageAnswer::Yes;  // to every "OUT exists. Replace it?"
};

void MakeSources(const fs::path& root, const Case& c) {
  for (const Source& source : c.sources) {
    const fs::path path = root / source.path;
    fs::create_directories(path.parent_path());
    if (source.fixture.empty()) {
      testing::WriteBytes(path, std::vector<uint8_t>(3000, 0x41));
    } else {
      fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / source.fixture, path);
    }
  }
  fs::create_directories(root / "out");
}

// The case's folder differs from run to run; texts name it "{root}".
std::string Relative(std::string text, const fs::path& root) {
  const std::string folder = root.string();
  for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), "{root}");
  }
  return text;
}

// Every file below the folder with its bytes; temporary outputs would show up here too.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = testing::ReadBytes(entry.path());
  }
  return files;
}

struct BatchRun {
  BatchResult result;
  std::vector<std::string> messages;  // sorted: questions of different files may come in any order
  std::map<std::string, std::vector<uint8_t>> files;
};

// Cut 40 frames at the beginning and 60 at the end of every file (97 frames are too few), with
// every existing target a question, as the CLI asks it. `jobs` 0 is the sequential run; with
// `stopAfter`, Stop is pressed once that many files are counted.
BatchRun RunCase(const Case& c, int jobs, size_t stopAfter = 0) {
  TempDir dir;
  const fs::path root = dir.path();
  MakeSources(root, c);
  TrimSession session;
  session.Rules().EnterBatchMode();
  session.Rules().SetManualFrames(Side::Begin, 40);
  session.Rules().SetManualFrames(Side::End, 60);
  BatchSettings settings;
  settings.saveMode = c.saveMode;
  settings.folders.batchSaveDir = (root / "out").string();
  settings.askBeforeReplacing = true;
  std::vector<std::string> files;
  for (const std::string& name : c.load) files.push_back((root / name).string());
  FakeUserPort port;
  port.unscriptedYesNo = c.answer;
  BatchRun run;
  const BatchProgress progress = [&](size_t done, size_t) {
    if (done == stopAfter) port.flags.CancelRequested = true;
  };
  if (jobs == 0) {
    ScanBuffer buffer;
    run.result = RunBatch(files, settings, session, port, buffer, progress);
  } else {
    run.result = RunBatchInParallel(files, settings, session.Rules(), port, jobs, progress);
  }
  EXPECT_FALSE(port.flags.CancelRequested);
  for (std::string& saved : run.result.Saved) saved = Relative(saved, root);
  for (const auto& message : port.messages)
    run.messages.push_back(Relative(message.text, root) + "|" + message.caption);
  std::sort(run.messages.begin(), run.messages.end());
  run.files = Snapshot(root);
  return run;
}

void ExpectSameRun(const BatchRun& parallel, const BatchRun& sequential) {
  const BatchResult& p = parallel.result;
  const BatchResult& s = sequential.result;
  EXPECT_EQ(p.BatchErrors, s.BatchErrors);
  EXPECT_EQ(p.BatchAnalysed, s.BatchAnalysed);
  EXPECT_EQ(p.BatchWritten, s.BatchWritten);
  EXPECT_EQ(p.Saved, s.Saved);
  EXPECT_EQ(p.ProcessedCount, s.ProcessedCount);
  EXPECT_EQ(p.SavedCount, s.SavedCount);
  EXPECT_EQ(p.Cancelled, s.Cancelled);
  EXPECT_EQ(p.Closing, s.Closing);
  EXPECT_EQ(parallel.messages, sequential.messages);
  EXPECT_EQ(parallel.files.size(), sequential.files.size());
  for (const auto& [name, bytes] : sequential.files) {
    const auto found = parallel.files.find(name);
    ASSERT_NE(found, parallel.files.end()) << name;
    EXPECT_TRUE(found->second == bytes) << name << " differs";
  }
}

TEST(RunBatchInParallel, GivesWhatTheSequentialRunGives) {
  const std::vector<Source> mixed = {{"a.mp3", "cbr128_joint_44k.mp3"},    {"bad.mp3", ""},
                                     {"short.mp3", "vbr_mono_44k.mp3"},    {"b.mp3", "vbr_joint_48k.mp3"},
                                     {"c.mp3", "cbr64_mono_32k.mp3"},      {"d.mp3", "tagged_id3v2_id3v1_44k.mp3"},
                                     {"out/a.mp3", "cbr96_stereo_44k.mp3"}};
  const std::vector<Source> sameNames = {{"s1/x.mp3", "cbr128_joint_44k.mp3"},
                                         {"s2/x.mp3", "vbr_joint_48k.mp3"},
                                         {"s1/y.mp3", "cbr64_mono_32k.mp3"},
                                         {"s3/x.mp3", "tagged_id3v2_id3v1_44k.mp3"},
                                         {"s3/bad.mp3", ""},
                                         {"s4/bad.mp3", "cbr96_stereo_44k.mp3"}};
  const std::vector<std::string> sameNamesLoad = {"s1/x.mp3",   "s2/x.mp3", "s1/y.mp3",
                                                  "s3/bad.mp3", "s3/x.mp3", "s4/bad.mp3"};
  const Case cases[] = {
      {"good, bad, too short, tagged; append1", mixed, {"a.mp3", "bad.mp3", "short.mp3", "b.mp3", "c.mp3", "d.mp3"}},
      {"into one folder with an old target, replaced",
       mixed,
       {"a.mp3", "bad.mp3", "b.mp3", "c.mp3", "d.mp3"},
       BatchSaveMode::BatchDir},
      {"into one folder with an old target, kept",
       mixed,
       {"a.mp3", "b.mp3", "c.mp3"},
       BatchSaveMode::BatchDir,
       MessageAnswer::No},
      {"sources of one name into one folder, replaced", sameNames, sameNamesLoad, BatchSaveMode::BatchDir},
      {"sources of one name into one folder, kept", sameNames, sameNamesLoad, BatchSaveMode::BatchDir,
       MessageAnswer::No},
      {"a target that is a later source",
       {{"x.mp3", "cbr128_joint_44k.mp3"}, {"x (1).mp3", "vbr_joint_48k.mp3"}},
       {"x.mp3", "x (1).mp3", "x.mp3"}},
      {"overwrite, one source twice",
       {{"a.mp3", "cbr128_joint_44k.mp3"}, {"b.mp3", "vbr_joint_48k.mp3"}, {"c.mp3", "tagged_id3v2_id3v1_44k.mp3"}},
       {"a.mp3", "b.mp3", "a.mp3", "c.mp3", "a.mp3"},
       BatchSaveMode::Overwrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun sequential = RunCase(c, 0);
    ASSERT_GT(sequential.result.SavedCount, 0);
    for (int jobs : {2, 3, 8}) {
      SCOPED_TRACE(::testing::Message() << jobs << " jobs");
      ExpectSameRun(RunCase(c, jobs), sequential);
    }
  }
}

// Stopped after the third file was counted: the first three outputs are whole and counted, no
// other output and no temporary file is left, whatever the other jobs were doing.
TEST(RunBatchInParallel, StopLeavesOnlyTheCountedOutputs) {
  Case c{"twelve files", {}, {}};
  for (int k = 0; k < 12; ++k) {
    const std::string name = "f" + std::to_string(k) + ".mp3";
    c.sources.push_back({name, k % 2 ? "vbr_joint_48k.mp3" : "cbr128_joint_44k.mp3"});
    c.load.push_back(name);
  }
  const BatchRun all = RunCase(c, 0);
  ASSERT_EQ(all.result.SavedCount, 12);
  for (int jobs : {2, 4}) {
    SCOPED_TRACE(::testing::Message() << jobs << " jobs");
    const BatchRun stopped = RunCase(c, jobs, 3);
    EXPECT_TRUE(stopped.result.Cancelled);
    EXPECT_EQ(stopped.result.ProcessedCount, 3);
    EXPECT_EQ(stopped.result.SavedCount, 3);
    EXPECT_EQ(stopped.result.Saved,
              (std::vector<std::string>{"{root}/f0 (1).mp3", "{root}/f1 (1).mp3", "{root}/f2 (1).mp3"}));
    EXPECT_EQ(BatchClosingText(12, stopped.result.ProcessedCount, stopped.result.SavedCount),
              "12 files loaded, 3 files saved.");
    // The twelve sources, the three outputs, nothing else; each output as the full run wrote it.
    EXPECT_EQ(stopped.files.size(), 15u);
    for (const auto& [name, bytes] : stopped.files) {
      const auto full = all.files.find(name);
      ASSERT_NE(full, all.files.end()) << name;
      EXPECT_TRUE(full->second == bytes) << name;
    }
  }
}

TEST(EarlierFilesToWaitFor, FilesSharingASourceOrTargetWaitForTheLastEarlierOne) {
  TempDir dir;
  for (const char* name : {"a.mp3", "b.mp3", "x.mp3", "x (1).mp3", "s1/x.mp3", "s2/x.mp3", "s1/y.mp3"}) {
    fs::create_directories((dir / name).parent_path());
    testing::WriteBytes(dir / name, {1});
  }
  fs::create_symlink(dir / "a.mp3", dir / "link.mp3");
  // Another name of b.mp3 that no link leads to (as a bind mount gives one): only the device and
  // inode tell it is the same file.
  fs::create_hard_link(dir / "b.mp3", dir / "hard.mp3");
  fs::create_directory_symlink(dir / "s1", dir / "s1link");
  fs::create_directory_symlink(dir / "s1", dir / "s2" / "deep");
  struct Order {
    const char* name;
    uint8_t saveMode;
    std::vector<std::string> files;
    std::vector<int64_t> waitFor;
  };
  const Order orders[] = {
      {"unrelated", BatchSaveMode::AppendOne, {"a.mp3", "b.mp3"}, {-1, -1}},
      {"a target that is a later source", BatchSaveMode::AppendOne, {"x.mp3", "x (1).mp3"}, {-1, 0}},
      {"one target folder", BatchSaveMode::BatchDir, {"s1/x.mp3", "s2/x.mp3", "s1/y.mp3", "x.mp3"}, {-1, 0, -1, 1}},
      {"overwrite: each its own target", BatchSaveMode::Overwrite, {"a.mp3", "b.mp3", "a.mp3"}, {-1, -1, 0}},
      {"a link to an earlier source", BatchSaveMode::Overwrite, {"a.mp3", "b.mp3", "link.mp3"}, {-1, -1, 0}},
      {"another name of an earlier source", BatchSaveMode::Overwrite, {"b.mp3", "a.mp3", "hard.mp3"}, {-1, -1, 0}},
      {"through a linked folder", BatchSaveMode::Overwrite, {"s1/x.mp3", "s1link/x.mp3", "s2/x.mp3"}, {-1, 0, -1}},
      // s2/deep is s1, so s2/deep/../y.mp3 is y.mp3 beside s1, not s2/y.mp3.
      {"a step back after a link", BatchSaveMode::Overwrite, {"y.mp3", "s2/deep/../y.mp3", "s2/y.mp3"}, {-1, 0, -1}},
      {"a step back", BatchSaveMode::Overwrite, {"s1/y.mp3", "s2/../s1/y.mp3"}, {-1, 0}},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    BatchSettings settings;
    settings.saveMode = order.saveMode;
    settings.folders.batchSaveDir = (dir / "out").string();
    std::vector<std::string> files;
    for (const std::string& name : order.files) files.push_back((dir / name).string());
    EXPECT_EQ(EarlierFilesToWaitFor(files, settings), order.waitFor);
  }
}

// Jobs never hold more descriptors than the process may open: fewer jobs, or fewer files ahead.
TEST(BudgetJobs, FitsTheDescriptorsLeft) {
  struct Case {
    size_t jobs;
    int64_t available;
    size_t expectJobs, expectAhead;
  };
  const Case cases[] = {
      {8, 100000, 8, 4}, {8, 16, 3, 4}, {8, 5, 1, 4}, {8, 4, 1, 3}, {8, 0, 1, 1}, {8, -20, 1, 1}, {1, 100000, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.jobs << " jobs, " << c.available << " descriptors");
    const JobBudget budget = BudgetJobs(c.jobs, c.available);
    EXPECT_EQ(budget.jobs, c.expectJobs);
    EXPECT_EQ(budget.filesAheadPerJob, c.expectAhead);
  }
}

}  // namespace
}  // namespace tarnwick
