// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever happens during a write, the file under the target's name is either the old one or the
// whole new one: a temporary file of its own takes the name in one rename at the very end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "output/single_file_writer.h"
#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::Plan;
using testing::TempDir;

// Writes `plan` over `source` to `target` with a fresh ScanBuffer; the caller passes the port so
// that each test can script its event calls and answers, and `policy` replaces an existing target
// unless told otherwise.
Outcome Write(const testing::WriterSource& source, const fs::path& target, const TrimPlan& plan, FakeUserPort& port,
              ReplacePolicy policy = ReplacePolicy::Replace) {
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}};
  const WritePlan input = testing::PlanOf(source, {plan, {}});
  return WriteTrimmedFile(input, target.string(), context, policy);
}

// Two writes to one target run at once, one on a thread and one here: both must succeed, and the
// target must then hold exactly one plan's output, never a mix of the two.
TEST(SafeWrite, TwoWritersToOneTargetLeaveOneWholeOutput) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 3000, {9}, 0, false);
  const fs::path target = dir / "t.mp3";
  // A leftover of the fixed temporary name of older versions stays as it is.
  const std::vector<uint8_t> leftover = {'l', 'e', 'f', 't'};
  testing::WriteBytes(dir / "t.mp3.mmtmpmp3", leftover);
  const TrimPlan plans[2] = {Plan(10, 0, 0, 0), Plan(0, 0, 700, 0)};
  bool written[2] = {false, false};
  {
    // A jthread joins when it leaves this block, so both writes have ended before anything below
    // is checked.
    std::jthread first([&] {
      FakeUserPort port;
      written[0] = Write(source, target, plans[0], port).Ok();
    });
    FakeUserPort port;
    written[1] = Write(source, target, plans[1], port).Ok();
  }
  EXPECT_TRUE(written[0]);
  EXPECT_TRUE(written[1]);
  const auto out = testing::ReadBytes(target);
  // Each alternative is the whole output of one plan: frames 10 to 3000 for the first, frames 0 to
  // 2300 for the second.
  EXPECT_TRUE(out == source.Frames(10, 3000) || out == source.Frames(0, 2300)) << out.size();
  EXPECT_EQ(testing::ReadBytes(dir / "t.mp3.mmtmpmp3"), leftover);
  // Neither writer's temporary file is left behind: only the source, the target and the untouched
  // leftover remain.
  EXPECT_EQ(testing::FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "t.mp3", "t.mp3.mmtmpmp3"}));
}

// A writer killed in the middle (SIGKILL stands in for a crash or a power cut) never leaves a
// truncated file under the target's name, new or old.
TEST(SafeWrite, AKilledWriterLeavesTheTargetAsItWas) {
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "existing target" : "new target");
    TempDir dir;
    const auto source = testing::MakeSource(dir, "a.mp3", 1000, {9}, 0, false);
    const fs::path target = dir / "t.mp3";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    if (targetExists) testing::WriteBytes(target, old);
    // The write runs in a forked child so that SIGKILL ends only the child; the parent then finds
    // the folder as a crash would leave it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FakeUserPort port;
      port.onProcessEvents = [](int call, RunFlags&) {
        // The third event call comes during the write, so the child dies with its output
        // unfinished.
        if (call == 3) raise(SIGKILL);
      };
      (void)Write(source, target, Plan(0, 0, 0, 0), port);
      // _exit skips the test framework's teardown in the child; it is reached only if the write
      // ends without a third event call, which the WIFSIGNALED check below then reports.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // A new target must not exist at all; an old one must keep its old bytes.
    EXPECT_EQ(fs::exists(target), targetExists);
    if (targetExists) {
      EXPECT_EQ(testing::ReadBytes(target), old);
    }
  }
}

// The target appears only after the write has begun, at the first event call; KeepExisting must
// then end with TargetExists, leaving their file and showing no message.
TEST(SafeWrite, WithoutLeaveToReplaceAFileThatAppearsMeanwhileStays) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 400, {9}, 0, false);
  const fs::path target = dir / "t.mp3";
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  FakeUserPort port;
  port.onProcessEvents = [&](int call, RunFlags&) {
    if (call == 1) testing::WriteBytes(target, theirs);
  };
  const Outcome result = Write(source, target, Plan(0, 0, 0, 0), port, ReplacePolicy::KeepExisting);
  EXPECT_FALSE(result.Ok());
  EXPECT_TRUE(result.Failed(FailureKind::TargetExists));
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(testing::ReadBytes(target), theirs);
  // The writer's own temporary file is gone as well.
  EXPECT_EQ(testing::FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "t.mp3"}));
}

TEST(SafeWrite, AReadOnlyTargetIsNeverReplaced) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 100, {9}, 0, false);
  const fs::path target = dir / "t.mp3";
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  testing::WriteBytes(target, old);
  // Read-only for everyone: the writer must refuse to put its output in place, failing with
  // RenameFailed and permission_denied.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FakeUserPort port;
  // The one queued answer is for the warning that asks whether to erase the temporary file; Yes
  // leaves the folder as it was.
  port.answers.push_back(MessageAnswer::Yes);  // erase the temporary file
  const Outcome result = Write(source, target, Plan(1, 0, 0, 0), port);
  EXPECT_TRUE(result.Failed(FailureKind::RenameFailed));
  EXPECT_EQ(result.cause, std::errc::permission_denied);
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].caption, "Warning!");
  EXPECT_EQ(testing::ReadBytes(target), old);
  EXPECT_EQ(testing::FolderEntries(dir.path()), (std::vector<std::string>{"a.mp3", "t.mp3"}));
}

TEST(SafeWrite, AReplacedFileKeepsItsPermissionsAndItsLink) {
  TempDir dir;
  const auto source = testing::MakeSource(dir, "a.mp3", 100, {9}, 0, false);
  fs::create_directory(dir / "music");
  const fs::path real = dir / "music" / "real.mp3";
  testing::WriteBytes(real, {'o', 'l', 'd'});
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = dir / "t.mp3";
  // The target is a relative link into music/: the write must go through it to the real file and
  // keep the link itself as a link.
  fs::create_symlink(fs::path("music") / "real.mp3", link);
  FakeUserPort port;
  ASSERT_TRUE(Write(source, link, Plan(1, 0, 0, 0), port).Ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::ReadBytes(real), source.Frames(1, 100));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(testing::FolderEntries(dir / "music"), std::vector<std::string>{"real.mp3"});

  // A new file gets what the user's umask allows, not the private mode of a temporary file.
  const mode_t before = umask(022);
  const fs::path fresh = dir / "fresh.mp3";
  const bool freshWritten = Write(source, fresh, Plan(1, 0, 0, 0), port).Ok();
  // The old umask is restored before any assertion, so a failing check cannot leave the process
  // with a changed mask.
  umask(before);
  ASSERT_TRUE(freshWritten);
  EXPECT_EQ(fs::status(fresh).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
}  // namespace tarnwick
