// SPDX-License-Identifier: GPL-3.0-or-later
// The writer copies kept blocks and runs of kept frames inside the kernel where it can. Whether
// the kernel copies, declines at any call, or fails, the output is the same or the write fails as
// every write fails: the disk-error text, no partial file, every existing file as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "output/kernel_copy_script.h"
#include "output/single_file_writer.h"
#include "output/writer_fixture.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserPort;
using testing::KernelCopyScript;
using testing::TempDir;

// A variable-bitrate source with a 2.5 MB ID3v2 tag (copied in three chunks) and an ID3v1 tag,
// trimmed at both ends with silence added: blocks, runs of frames, a "Xing" frame and its table.
testing::WriterSource BigSource(const TempDir& dir) {
  return testing::MakeSource(dir, "song.mp3", 3000, {9, 11, 10, 9}, 2500000 - 10, true);
}

Outcome Write(const testing::WriterSource& source, const fs::path& target, FakeUserPort& port,
              KernelCopyCall kernelCopy, const TrimPlan& plan = testing::TrimPlanFor(100, 3, 200, 4)) {
  ScanBuffer buffer;
  WriterContext context{port, buffer, {}, std::move(kernelCopy)};
  const WritePlan input = testing::PlanOf(source, {plan, {}});
  return WriteTrimmedFile(input, target.string(), context);
}

TEST(KernelCopyWriter, DeclinedAtAnyCallTheOutputIsByteForByteTheSame) {
  TempDir dir;
  const auto source = BigSource(dir);
  FakeUserPort port;
  const fs::path reference = dir / "reference.mp3";
  ASSERT_TRUE(Write(source, reference, port, {}).Ok());
  const std::vector<uint8_t> expected = testing::ReadBytes(reference);
  const testing::Decoded decoded = testing::DecodeWithFfmpeg(reference);
  EXPECT_TRUE(decoded.clean) << decoded.errors;
  EXPECT_EQ(decoded.packets, 3000 - 300 + 7);

  for (int error : {EXDEV, EINVAL, EOPNOTSUPP, ENOSYS}) {
    for (int call : {1, 2, 4, 6}) {
      SCOPED_TRACE(::testing::Message() << "errno " << error << " from call " << call);
      KernelCopyScript script;
      script.failFromCall = call;
      script.error = error;
      const fs::path target = dir / "out.mp3";
      ASSERT_TRUE(Write(source, target, port, testing::ScriptedKernelCopy(script)).Ok());
      EXPECT_TRUE(testing::ReadBytes(target) == expected);
      fs::remove(target);
    }
  }
  EXPECT_TRUE(port.messages.empty());
}

// A run of kept frames longer than one piece is cut where the source is at a page boundary (an
// in-kernel copy that ends inside a page is much slower); the bytes are those of the frames.
TEST(KernelCopyWriter, LongRunsAreCutAtPageBoundaries) {
  TempDir dir;
  // 12.5 MB of frames behind a 1,000-byte tag: no frame boundary falls on a page boundary by design.
  const auto source = testing::MakeSource(dir, "long.mp3", 30000, {9}, 990, false);
  std::vector<std::pair<int64_t, size_t>> calls;
  const KernelCopyCall recording = [&](int from, int64_t* fromOffset, int to, size_t bytes) {
    calls.emplace_back(*fromOffset, bytes);
    return SystemKernelCopy(from, fromOffset, to, bytes);
  };
  FakeUserPort port;
  const fs::path target = dir / "out.mp3";
  ASSERT_TRUE(Write(source, target, port, recording, testing::TrimPlanFor(7, 0, 0, 0)).Ok());
  EXPECT_TRUE(testing::ReadBytes(target) == testing::Concat({source.head, source.Frames(7, 30000)}));
  ASSERT_GE(calls.size(), 3u);  // the tag, then the frames in more than one piece
  for (size_t k = 1; k + 1 < calls.size(); ++k) {
    EXPECT_EQ((calls[k].first + static_cast<int64_t>(calls[k].second)) % 4096, 0) << "piece " << k;
  }
}

// The target on another file system (a tmpfs where the system has one): the kernel declines
// across file systems on most kernels, and the bytes go through the buffer instead.
TEST(KernelCopyWriter, TargetOnAnotherFileSystemGetsTheSameBytes) {
  TempDir dir;
  const auto source = BigSource(dir);
  struct stat here {
  }, shm{};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
      ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable /dev/shm on another file system than " << dir.path();
  }
  std::string pattern = "/dev/shm/tarnwick-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path other = pattern;
  FakeUserPort port;
  ASSERT_TRUE(Write(source, dir / "same.mp3", port, {}).Ok());
  const Outcome result = Write(source, other / "song.mp3", port, {});
  const std::vector<uint8_t> written = testing::ReadBytes(other / "song.mp3");
  const auto entries = testing::FolderEntries(other);
  fs::remove_all(other);
  ASSERT_TRUE(result.Ok());
  EXPECT_TRUE(written == testing::ReadBytes(dir / "same.mp3"));
  EXPECT_EQ(entries, std::vector<std::string>{"song.mp3"});
}

// Errors of the in-kernel copy itself, a source that shrinks while it is written: the disk-error
// text, no file under any new name, the old target and the source as they were.
TEST(KernelCopyWriter, FailuresDuringTheCopyLeaveEveryFileAsItWas) {
  enum class Spoil { KernelError, ShrinkAtKernelCall, ShrinkAtYield };
  struct Case {
    const char* name;
    Spoil spoil;
    int error;            // KernelError: its errno from call 3 on
    bool kernelDeclines;  // the copies go through the buffer from the first call
    bool targetExists;
  };
  const Case cases[] = {
      {"no room left", Spoil::KernelError, ENOSPC, false, false},
      {"I/O error, old target", Spoil::KernelError, EIO, false, true},
      {"source shrinks between kernel copies", Spoil::ShrinkAtKernelCall, 0, false, true},
      {"source shrinks at a yield point", Spoil::ShrinkAtYield, 0, false, false},
      {"source shrinks at a yield point, copies through the buffer", Spoil::ShrinkAtYield, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto source = BigSource(dir);
    const fs::path target = dir / "t.mp3";
    const std::vector<uint8_t> oldTarget = {'o', 'l', 'd'};
    if (c.targetExists) testing::WriteBytes(target, oldTarget);
    const auto entriesBefore = testing::FolderEntries(dir.path());
    const uintmax_t half = fs::file_size(source.path) / 2;
    const auto shrink = [&]() { fs::resize_file(source.path, half); };

    KernelCopyScript script;
    if (c.kernelDeclines) {
      script.failFromCall = 1;
      script.error = EXDEV;
    }
    if (c.spoil == Spoil::KernelError) {
      script.failFromCall = 3;
      script.error = c.error;
    }
    if (c.spoil == Spoil::ShrinkAtKernelCall) {
      script.beforeCall = [&](int call) {
        if (call == 4) shrink();
      };
    }
    FakeUserPort port;
    if (c.spoil == Spoil::ShrinkAtYield) {
      port.onProcessEvents = [&](int call, RunFlags&) {
        if (call == 3) shrink();  // the first yield in the frames, after the tag's two
      };
    }
    const Outcome result = Write(source, target, port, testing::ScriptedKernelCopy(script));

    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.Failed(FailureKind::Disk));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, kWriteErrorText);
    EXPECT_EQ(port.messages[0].caption, "Warning");
    EXPECT_EQ(testing::FolderEntries(dir.path()), entriesBefore);
    if (c.targetExists) {
      EXPECT_EQ(testing::ReadBytes(target), oldTarget);
    }
  }
}

// The file-size limit stands in for a full disk; it is reached in the middle of a copy, in the
// kernel or through the buffer. The write runs in a child process so the limit stays there.
TEST(KernelCopyWriter, FullDiskInTheMiddleOfACopyLeavesNoPartialOutput) {
  for (bool kernelDeclines : {false, true}) {
    SCOPED_TRACE(kernelDeclines ? "through the buffer" : "in the kernel");
    TempDir dir;
    const auto source = BigSource(dir);
    const fs::path target = dir / "t.mp3";
    const std::vector<uint8_t> oldTarget = {'o', 'l', 'd'};
    testing::WriteBytes(target, oldTarget);
    const auto entriesBefore = testing::FolderEntries(dir.path());
    constexpr int kToldAndClean = 0;
    constexpr int kKernelNeverCopied = 3;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1500000, 1500000};  // in the middle of the tag's second chunk
      setrlimit(RLIMIT_FSIZE, &limit);
      KernelCopyScript script;
      if (kernelDeclines) {
        script.failFromCall = 1;
        script.error = EXDEV;
      }
      FakeUserPort port;
      const Outcome result = Write(source, target, port, testing::ScriptedKernelCopy(script));
      const bool told = port.messages.size() == 1 && port.messages[0].text == kWriteErrorText;
      if (!result.Failed(FailureKind::Disk) || !told || result.cause != std::errc::file_too_large) _exit(1);
      // In the kernel, the limit must have stopped the kernel's own copy.
      if (!kernelDeclines && script.lastSystemError != EFBIG) _exit(kKernelNeverCopied);
      _exit(kToldAndClean);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kKernelNeverCopied) {
      std::printf("note: this file system declines the in-kernel copy; the buffered path was tested\n");
    } else {
      EXPECT_EQ(WEXITSTATUS(status), kToldAndClean);
    }
    EXPECT_EQ(testing::FolderEntries(dir.path()), entriesBefore);
    EXPECT_EQ(testing::ReadBytes(target), oldTarget);
  }
}

}  // namespace
}  // namespace tarnwick
