// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::TempDir;

// fs::copy_file fails if the target already exists, so each name is used once per folder.
fs::path CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& name) {
  const fs::path to = dir / name;
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / fixture, to);
  return to;
}

// Manual frames at both ends of every file, set as the window and the CLI set them for a batch.
BatchSettings ManualSettings(int32_t beginFrames, int32_t endFrames, TrimSession& session) {
  // Only the method choice goes into the returned settings. The frame counts live in the session's
  // rules, so later changes go through session.Rules().
  BatchSettings settings;
  settings.checkedMethod = {Method::Manual, Method::Manual};
  session.Rules().EnterBatchMode();
  session.Rules().SetManualFrames(Side::Begin, beginFrames);
  session.Rules().SetManualFrames(Side::End, endFrames);
  return settings;
}

TEST(RunBatch, CountsFlagsErrorsAndDecodableOutputs) {
  TempDir dir;
  const fs::path good1 = CopyFixture(dir, "cbr128_joint_44k.mp3", "x.mp3");
  const fs::path bad = dir / "bad.mp3";
  testing::WriteBytes(bad, std::vector<uint8_t>(1000, 0x41));  // no frame at all
  const fs::path good2 = CopyFixture(dir, "vbr_joint_48k.mp3", "y.mp3");
  const fs::path shortFile = CopyFixture(dir, "vbr_mono_44k.mp3", "z.mp3");
  TrimSession session;
  // The 40 and 30 set here are replaced further down by 40 and 60.
  BatchSettings settings = ManualSettings(40, 30, session);
  settings.saveMode = BatchSaveMode::AppendOne;
  FakeUserPort port;
  ScanBuffer buffer;
  std::vector<size_t> progress;
  // z.mp3 has 97 frames: cutting 60 at each end leaves nothing, which is its own error.
  settings.checkedMethod[Index(Side::End)] = Method::Manual;
  const std::vector<std::string> files = {good1.string(), bad.string(), good2.string(), shortFile.string()};
  // 40 + 60 = 100 frames exceed z.mp3's 97, while x.mp3 and y.mp3 still keep frames.
  session.Rules().SetManualFrames(Side::Begin, 40);
  session.Rules().SetManualFrames(Side::End, 60);
  // The progress callback receives the number of files finished after each file, bad ones
  // included.
  const BatchResult result =
      RunBatch(files, settings, session, port, buffer, [&](size_t done, size_t) { progress.push_back(done); });

  EXPECT_EQ(result.ProcessedCount, 4);
  EXPECT_EQ(result.SavedCount, 2);
  // Per file: the bad file is never analysed, and z.mp3 is analysed but not written, which gives
  // SavedCount 2 out of 4 processed.
  EXPECT_EQ(result.BatchAnalysed, (std::vector<uint8_t>{1, 0, 1, 1}));
  EXPECT_EQ(result.BatchWritten, (std::vector<uint8_t>{1, 0, 1, 0}));
  ASSERT_EQ(result.BatchErrors.size(), 4u);
  EXPECT_EQ(result.BatchErrors[0], "");
  EXPECT_FALSE(result.BatchErrors[1].empty());
  EXPECT_EQ(result.BatchErrors[3], "Invalid frame count for the file:");
  // In AppendOne mode, " (1)" is added before the extension of each output.
  EXPECT_EQ(result.Saved, (std::vector<std::string>{(dir / "x (1).mp3").string(), (dir / "y (1).mp3").string()}));
  EXPECT_EQ(progress, (std::vector<size_t>{1, 2, 3, 4}));
  EXPECT_FALSE(fs::exists(dir / "z (1).mp3"));
  EXPECT_FALSE(fs::exists(dir / "bad (1).mp3"));
  EXPECT_EQ(BatchClosingText(4, result.ProcessedCount, result.SavedCount),
            "4 files loaded, 4 files processed, 2 files saved.");
  for (const std::string& saved : result.Saved) {
    const testing::Decoded decoded = testing::DecodeWithFfmpeg(saved);
    EXPECT_TRUE(decoded.clean) << saved << decoded.errors;
  }
  // The batch keeps the source's own seek-header frame as record 0: x.mp3 has 155 audio frames.
  EXPECT_EQ(testing::DecodeWithFfmpeg(dir / "x (1).mp3").packets, 156 - 40 - 60);

  // With errors in the result, AskShowBatchErrors asks once. Answering No makes it return false.
  port.answers.push_back(MessageAnswer::No);
  EXPECT_FALSE(AskShowBatchErrors(port, result));
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, "There were errors during the process.\r\nShow details?");
  EXPECT_EQ(port.messages[0].caption, " warning");
  EXPECT_EQ(port.messages[0].style, MessageStyle::WarningQuestion);
}

TEST(RunBatch, UnchangedFilesAreWrittenAsTheNoChangeModeSays) {
  struct Case {
    uint8_t noChangeMode;
    uint8_t saveMode;
    bool removeTags;
    bool written;
  };
  // Never writes nothing unchanged. NotOverwrite writes an unchanged file only to a new name, and
  // Always writes it even over the source.
  const Case cases[] = {
      {NoChangeMode::Never, BatchSaveMode::AppendOne, false, false},
      {NoChangeMode::NotOverwrite, BatchSaveMode::AppendOne, false, true},
      {NoChangeMode::NotOverwrite, BatchSaveMode::Overwrite, false, false},
      {NoChangeMode::Always, BatchSaveMode::Overwrite, false, true},
      {NoChangeMode::Never, BatchSaveMode::AppendOne, true, true},  // a found tag to remove is a change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.noChangeMode) << " mode " << int(c.saveMode) << " tags "
                                      << c.removeTags);
    TempDir dir;
    const fs::path file = CopyFixture(dir, "tagged_id3v2_id3v1_44k.mp3", "t.mp3");
    const auto before = testing::ReadBytes(file);
    TrimSession session;
    BatchSettings settings = ManualSettings(0, 0, session);
    settings.saveMode = c.saveMode;
    settings.noChangeMode = c.noChangeMode;
    settings.choices.removal = RemovalChoice{};
    settings.choices.removal[SourceBlock::Id3v1] = c.removeTags;
    FakeUserPort port;
    ScanBuffer buffer;
    // An empty callback is passed, so this run reports no progress.
    const BatchResult result = RunBatch({file.string()}, settings, session, port, buffer, {});
    // Not written counts as done: saved, no error, no target listed.
    EXPECT_EQ(result.SavedCount, 1);
    EXPECT_EQ(result.BatchErrors, std::vector<std::string>{""});
    EXPECT_EQ(result.Saved.size(), c.written ? 1u : 0u);
    const fs::path target = c.saveMode == BatchSaveMode::Overwrite ? file : dir / "t (1).mp3";
    // In Overwrite mode the target is the source itself and always exists, so existence is checked
    // only for AppendOne.
    if (c.saveMode == BatchSaveMode::AppendOne) {
      EXPECT_EQ(fs::exists(target), c.written);
    }
    if (!c.written) {
      EXPECT_EQ(testing::ReadBytes(file), before);
    } else {
      const auto out = testing::ReadBytes(target);
      // An ID3v1 tag is 128 bytes, exactly what the output loses when the tag is removed.
      EXPECT_EQ(out.size() + (c.removeTags ? 128u : 0u), before.size());
      EXPECT_TRUE(testing::DecodeWithFfmpeg(target).clean);
    }
    // Overwriting leaves only the source in the folder, whether or not it was rewritten, and
    // AppendOne adds exactly one file.
    EXPECT_EQ(testing::FolderEntries(dir.path()).size(), c.written && c.saveMode == BatchSaveMode::AppendOne ? 2u : 1u);
  }
}

TEST(RunBatch, OverwriteReplacesEachSourceThroughItsTemporaryFile) {
  TempDir dir;
  const fs::path a = CopyFixture(dir, "cbr64_mono_32k.mp3", "a.mp3");
  const fs::path b = CopyFixture(dir, "vbr_joint_48k.mp3", "b.mp3");
  const std::vector<uintmax_t> sizesBefore = {fs::file_size(a), fs::file_size(b)};
  TrimSession session;
  BatchSettings settings;
  settings.saveMode = BatchSaveMode::Overwrite;
  // No manual frames are involved: method 1 decides the cut at both ends of each file.
  settings.checkedMethod = {Method::M1, Method::M1};
  FakeUserPort port;
  ScanBuffer buffer;
  const BatchResult result = RunBatch({a.string(), b.string()}, settings, session, port, buffer, {});
  EXPECT_EQ(result.SavedCount, 2);
  // Only the two sources remain, so each temporary file was renamed over its source.
  EXPECT_EQ(testing::FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  // Both fixtures have a second of silence at each end, so method 1 finds frames to cut.
  const std::vector<fs::path> files = {a, b};
  for (size_t k = 0; k < files.size(); ++k) {
    const testing::Decoded decoded = testing::DecodeWithFfmpeg(files[k]);
    EXPECT_TRUE(decoded.clean) << decoded.errors;
    EXPECT_LT(fs::file_size(files[k]), sizesBefore[k]);
  }
}

TEST(RunBatch, StopDuringTheThirdWriteDeletesItsOutputAndCountsTwo) {
  TempDir dir;
  std::vector<std::string> files;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
    files.push_back(CopyFixture(dir, "cbr128_joint_44k.mp3", name).string());
  TrimSession session;
  BatchSettings settings = ManualSettings(0, 0, session);
  settings.choices.leaveFrames = {10, 10};
  // Filling keeps every output different from its source even though no frames are cut.
  settings.choices.leaveMethod = LeaveMethod::Fill;  // ten silent frames at each end: every file is written
  FakeUserPort port;
  ScanBuffer buffer;
  size_t filesDone = 0;
  // The batch writer looks at the flags every 128 frames without letting events run; the Stop
  // arrives while the third file is written.
  const BatchResult result = RunBatch(files, settings, session, port, buffer, [&](size_t done, size_t) {
    filesDone = done;
    // The flag is raised from the callback once the third file is reached, before its output is
    // complete.
    if (done == 3) port.flags.CancelRequested = true;
  });
  EXPECT_EQ(filesDone, 3u);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_FALSE(result.StoppedDuringAnalysis);
  // Only the two finished files count as processed and saved. The third file's partial output is
  // deleted.
  EXPECT_EQ(result.ProcessedCount, 2);
  EXPECT_EQ(result.SavedCount, 2);
  EXPECT_EQ(BatchClosingText(3, result.ProcessedCount, result.SavedCount), "3 files loaded, 2 files saved.");
  // The run clears the cancel request it acted on.
  EXPECT_FALSE(port.flags.CancelRequested);
  EXPECT_EQ(testing::FolderEntries(dir.path()),
            (std::vector<std::string>{"a (1).mp3", "a.mp3", "b (1).mp3", "b.mp3", "c.mp3"}));
  // A stopped run with no errors asks nothing and shows no message.
  EXPECT_FALSE(AskShowBatchErrors(port, result));
  EXPECT_TRUE(port.messages.empty());
}

TEST(RunBatch, FailedWriteKeepsTheOldTargetAndNamesTheDiskError) {
  TempDir dir;
  const fs::path a = CopyFixture(dir, "cbr128_joint_44k.mp3", "a.mp3");
  TrimSession session;
  BatchSettings settings = ManualSettings(5, 5, session);
  settings.saveMode = BatchSaveMode::BatchDir;
  // The batch folder does not exist, so analysis succeeds but the write fails.
  settings.folders.batchSaveDir = (dir / "missing").string();
  FakeUserPort port;
  ScanBuffer buffer;
  const BatchResult result = RunBatch({a.string()}, settings, session, port, buffer, {});
  EXPECT_EQ(result.SavedCount, 0);
  EXPECT_EQ(result.BatchAnalysed, std::vector<uint8_t>{1});
  // The write error text ends with the system's description of the failure in parentheses.
  EXPECT_EQ(result.BatchErrors,
            std::vector<std::string>{std::string(kWriteErrorText) + " (No such file or directory)"});
  // Errors in a batch are collected in the result, not shown while the run goes on.
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"a.mp3"});
}

// Each case's answer is checked against a run over files at 44.1, 48 and 32 kHz that all have
// silence at both ends: "no audio" must mean that no file had a frame cut or added, and "audio"
// that some file had.
TEST(BatchChangesNoAudio, AgreesWithWhatTheRunCutsAndAdds) {
  struct Case {
    const char* name;
    std::array<Method, 2> methods;
    std::array<std::optional<double>, 2> seconds;
    std::array<std::optional<int32_t>, 2> audioFrames;
    std::array<int32_t, 2> sessionManualFrames;  // where neither seconds nor frames are given
    std::array<int32_t, 2> leaveFrames;
    uint8_t leaveMethod;
    bool removeId3v1;
    bool exact;
    bool noAudio;
  };
  // Short aliases keep the rows of the case table readable.
  constexpr Method man = Method::Manual;
  constexpr Method m1 = Method::M1;
  constexpr Method m2 = Method::M2;
  constexpr uint8_t keep = LeaveMethod::JustLeave;
  constexpr uint8_t fill = LeaveMethod::Fill;
  constexpr uint8_t replace = LeaveMethod::Replace;
  constexpr std::nullopt_t none = std::nullopt;
  // clang-format off
  const Case cases[] = {
      {"0 s, leave values kept",  {man, man},     {0.0, 0.0},     {},     {},     {5, 5}, keep,    false, false, true},
      {"0 s, fill up to 3",       {man, man},     {0.0, 0.0},     {},     {},     {0, 3}, fill,    false, false, false},
      {"0 s, replace with 0",     {man, man},     {0.0, 0.0},     {},     {},     {0, 0}, replace, false, false, true},
      {"0 s, replace with 2",     {man, man},     {0.0, 0.0},     {},     {},     {2, 0}, replace, false, false, false},
      {"method at the beginning", {m2, man},      {none, 0.0},    {},     {},     {},     keep,    false, false, false},
      {"method at the end",       {man, m1},      {0.0, none},    {},     {},     {},     keep,    false, false, false},
      {"half the shortest frame", {man, man},     {0.012, 0.012}, {},     {},     {},     keep,    false, false, true},
      {"one 48 kHz frame",        {man, man},     {0.013, 0.0},   {},     {},     {},     keep,    false, false, false},
      {"0 frames",                {man, man},     {},             {0, 0}, {},     {},     keep,    false, false, true},
      {"1 frame at the end",      {man, man},     {},             {0, 1}, {},     {},     keep,    false, false, false},
      {"Manual entries 0",        {man, man},     {},             {},     {0, 0}, {},     keep,    false, false, true},
      {"Manual entry 4",          {man, man},     {},             {},     {0, 4}, {},     keep,    false, false, false},
      {"0 s, tags removed",       {man, man},     {0.0, 0.0},     {},     {},     {},     keep,    true,  false, true},
      {"0 s, exact output",       {man, man},     {0.0, 0.0},     {},     {},     {},     keep,    false, true,  true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Layer III frames carry 1152 samples in MPEG-1, so a 48 kHz frame lasts 0.024 s. 0.012 s is
    // half of that and yields no frame to cut, while 0.013 s yields one.
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::vector<std::string> files = {CopyFixture(dir, "tagged_id3v2_id3v1_44k.mp3", "a.mp3").string(),
                                            CopyFixture(dir, "vbr_joint_48k.mp3", "b.mp3").string(),
                                            CopyFixture(dir, "cbr64_mono_32k.mp3", "c.mp3").string(),
                                            CopyFixture(dir, "speech_lsf_cbr32_22k.mp3", "d.mp3").string()};
    TrimSession session;
    session.Rules().EnterBatchMode();
    // sessionManualFrames is used only where a case gives neither seconds nor frame counts.
    for (const Side side : kSides) session.Rules().SetManualFrames(side, c.sessionManualFrames[Index(side)]);
    BatchSettings settings;
    settings.noChangeMode = NoChangeMode::Never;
    settings.checkedMethod = c.methods;
    settings.manualSeconds = c.seconds;
    settings.manualAudioFrames = c.audioFrames;
    settings.choices.leaveFrames = c.leaveFrames;
    settings.choices.leaveMethod = c.leaveMethod;
    settings.choices.removal[SourceBlock::Id3v1] = c.removeId3v1;
    settings.choices.exact = c.exact;
    // The prediction is made before the run and must agree with what the run then does to every
    // file.
    EXPECT_EQ(BatchChangesNoAudio(settings, session.Rules()), c.noAudio);

    FakeUserPort port;
    ScanBuffer buffer;
    std::vector<BatchFileReport> reports;
    const BatchResult result = RunBatch(files, settings, session, port, buffer, {},
                                        [&](const BatchFileReport& report) { reports.push_back(report); });
    // NoChangeMode::Never counts unwritten files as saved, so all four count whether or not they
    // changed.
    ASSERT_EQ(result.SavedCount, 4);
    ASSERT_EQ(reports.size(), 4u);
    bool changed = false;
    // Any single file with frames cut or added makes the batch count as changing audio.
    for (const BatchFileReport& report : reports) changed = changed || report.plan.ChangesFrames();
    EXPECT_EQ(changed, !c.noAudio);
    // The reports carry each file's sample rate, which their seconds are shown in.
    EXPECT_EQ(reports[0].timing.rateIndex, 0);
    EXPECT_EQ(reports[1].timing.rateIndex, 1);
    EXPECT_EQ(reports[2].timing.rateIndex, 2);
    EXPECT_EQ(reports[3].timing, (FrameTiming{MpegVersion::Mpeg2, 0}));  // a batch mixes versions too
  }
}

TEST(ConfirmBatchWithoutTrim, AsksWithNoAsTheDefaultOnlyWhenNoAudioChanges) {
  TrimSession session;
  session.Rules().EnterBatchMode();
  BatchSettings settings;
  settings.manualSeconds = {0.0, 0.0};
  settings.choices.leaveFrames = {5, 5};
  for (const int answer : {MessageAnswer::No, MessageAnswer::Yes}) {
    FakeUserPort port;
    port.answers.push_back(answer);
    // The question defaults to No, and only a Yes lets the batch go on.
    EXPECT_EQ(ConfirmBatchWithoutTrim(port, settings, session.Rules()), answer == MessageAnswer::Yes);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, "Nothing will be trimmed: both ends are set to 0 s. Save anyway?");
    EXPECT_EQ(port.messages[0].style, MessageStyle::DiscouragedQuestion);
  }
  // Once one end has a non-zero time the batch trims something, so no question is asked and the
  // answer is true.
  settings.manualSeconds[Index(Side::End)] = 1.0;
  FakeUserPort port;
  EXPECT_TRUE(ConfirmBatchWithoutTrim(port, settings, session.Rules()));
  EXPECT_TRUE(port.messages.empty());
}

TEST(ConfirmOneFolderTargets, WarnsOnlyWhenFolderContentsMayCollide) {
  struct Case {
    uint8_t mode;
    int32_t folders, subfolders;
    const char* text;  // nullptr: no question
  };
  const char* tail =
      "\r\nAny same name files will be overwritten.\r\nTo avoid this, use a different method of saving,\r\nsuch as "
      "\"append (a suffix) to filenames\".\r\n\nAre you sure you want to proceed?";
  const std::string one = std::string("Subfolders exist in the loaded folder.") + tail;
  const std::string many = std::string("Multiple folders are loaded.") + tail;
  const std::string manyWithSubs = std::string("Multiple folders are loaded.\r\nSome contain subfolders too.") + tail;
  // Only the modes that put every output into one folder ask, and only when subfolders or several
  // folders could give two outputs the same name. AppendOne and Overwrite never ask.
  const Case cases[] = {
      {BatchSaveMode::BatchDir, 0, 0, nullptr},
      {BatchSaveMode::BatchDir, 1, 0, nullptr},
      {BatchSaveMode::AppendOne, 3, 3, nullptr},
      {BatchSaveMode::Overwrite, 2, 0, nullptr},
      {BatchSaveMode::BatchDir, 1, 2, one.c_str()},
      {BatchSaveMode::LastSaveDir, 2, 0, many.c_str()},
      {BatchSaveMode::SameNameDir, 2, 1, manyWithSubs.c_str()},
  };
  for (const Case& c : cases) {
    FakeUserPort port;
    port.answers.push_back(MessageAnswer::No);
    const bool proceed = ConfirmOneFolderTargets(port, c.mode, c.folders, c.subfolders);
    // Each queued answer is No, so proceeding means no question was asked.
    EXPECT_EQ(proceed, c.text == nullptr);
    ASSERT_EQ(port.messages.size(), c.text ? 1u : 0u);
    if (c.text) {
      EXPECT_EQ(port.messages[0].text, c.text);
      EXPECT_EQ(port.messages[0].caption, "Warning");
      EXPECT_EQ(port.messages[0].style, MessageStyle::WarningQuestion);
    }
  }
}

}  // namespace
}  // namespace tarnwick
