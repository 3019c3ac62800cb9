// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/range_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/source_file.h"
#include "output/kernel_copy_script.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::KernelCopyScript;
using testing::TempDir;

std::vector<uint8_t> RandomBytes(size_t count) {
  std::mt19937 random(12345);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Ranges that overlap, repeat, run back to back, hold one byte and run to the last byte.
const std::vector<std::pair<int64_t, int64_t>> kRanges = {{0, 1000},   {1000, 64000},    {500, 10},
                                                          {200000, 1}, {65000, 2500000}, {2999990, 10}};

std::vector<uint8_t> Expected(const std::vector<uint8_t>& source) {
  std::vector<uint8_t> expected;
  for (const auto& [offset, length] : kRanges) {
    expected.insert(expected.end(), source.begin() + offset, source.begin() + offset + length);
  }
  return expected;
}

struct CopyRun {
  Outcome outcome;
  bool inKernel = true;
  std::vector<uint8_t> output;
  int64_t sizeNoted = 0;
};

// Copies kRanges from `source` into a fresh output through a copier with `script` in place of the
// kernel's copy, with a 1000-byte buffer so that the buffered path takes many turns. With
// `inMemory` the source's bytes are read into memory and copied from there.
CopyRun CopyRanges(const TempDir& dir, const fs::path& source, KernelCopyScript& script, bool inMemory = false) {
  CopyRun run;
  ReplacementFile out;
  EXPECT_TRUE(out.Create((dir / "out.bin").string(), ".tmp").Ok());
  std::shared_ptr<const ByteSource> reader;
  if (inMemory) {
    reader = std::make_shared<MemorySource>(testing::ReadBytes(source));
  } else {
    std::shared_ptr<const SourceFile> file;
    EXPECT_TRUE(SourceFile::Open(source.string(), file).Ok());
    reader = file;
  }
  std::vector<uint8_t> buffer(1000);
  RangeCopier copier(*reader, out, buffer, testing::ScriptedKernelCopy(script));
  for (const auto& [offset, length] : kRanges) {
    run.outcome = copier.Copy(offset, length);
    if (!run.outcome.Ok()) break;
  }
  run.inKernel = copier.InKernel();
  run.sizeNoted = out.Size();
  run.output = testing::ReadBytes(out.TemporaryPath());
  return run;
}

// Whatever the kernel answers (declined on another file system, an old kernel or a file system
// without the call; short copies; nothing at all), the bytes are those of the ranges.
TEST(RangeCopier, DeclinedOrShortKernelCopiesGiveTheSameBytes) {
  struct Case {
    const char* name;
    KernelCopyScript script;
    bool staysInKernel;  // only checked where the kernel is not the one to decline
  };
  const auto declined = [](int call, int error) {
    KernelCopyScript script;
    script.failFromCall = call;
    script.error = error;
    return script;
  };
  KernelCopyScript shortCopies;
  shortCopies.maxBytesPerCall = 7777;
  KernelCopyScript nothing;
  nothing.copiesNothing = true;
  const Case cases[] = {
      {"system", {}, true},
      {"short copies", shortCopies, true},
      {"another file system at the first call", declined(1, EXDEV), false},
      {"another file system at the third call", declined(3, EXDEV), false},
      {"invalid for these files", declined(2, EINVAL), false},
      {"file system without the call", declined(4, EOPNOTSUPP), false},
      {"kernel without the call", declined(1, ENOSYS), false},
      {"copies nothing", nothing, false},
  };
  TempDir dir;
  const std::vector<uint8_t> bytes = RandomBytes(3000000);
  testing::WriteBytes(dir / "source.bin", bytes);
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    const CopyRun run = CopyRanges(dir, dir / "source.bin", c.script);
    ASSERT_TRUE(run.outcome.Ok()) << run.outcome.TextWithReason();
    EXPECT_TRUE(run.output == Expected(bytes));
    EXPECT_EQ(run.sizeNoted, static_cast<int64_t>(Expected(bytes).size()));
    if (c.script.systemErrors == 0) {
      EXPECT_EQ(run.inKernel, c.staysInKernel);
    }
    if (c.script.failFromCall > 0) {
      // Once declined, the kernel is not asked again.
      EXPECT_LE(c.script.calls, c.script.failFromCall);
    }
  }
}

// Errors that are no refusal end the copy with the system's reason; nothing is retried.
TEST(RangeCopier, RealErrorsOfTheKernelCopyEndTheCopyWithTheirReason) {
  TempDir dir;
  testing::WriteBytes(dir / "source.bin", RandomBytes(3000000));
  for (int error : {ENOSPC, EIO, EFBIG, EBADF}) {
    SCOPED_TRACE(error);
    KernelCopyScript script;
    script.failFromCall = 2;
    script.error = error;
    const CopyRun run = CopyRanges(dir, dir / "source.bin", script);
    if (script.systemErrors > 0) GTEST_SKIP() << "this file system declines the in-kernel copy";
    ASSERT_TRUE(run.outcome.Failed());
    EXPECT_EQ(run.outcome.cause, std::error_code(error, std::generic_category()));
    EXPECT_EQ(script.calls, 2);
  }
}

// A source shorter than the ranges (it shrank after the analysis) is an I/O error on both paths.
TEST(RangeCopier, SourceShorterThanTheRangeIsAnIoError) {
  TempDir dir;
  testing::WriteBytes(dir / "source.bin", RandomBytes(100000));
  for (bool declined : {false, true}) {
    SCOPED_TRACE(declined ? "through the buffer" : "in the kernel");
    KernelCopyScript script;
    if (declined) {
      script.failFromCall = 1;
      script.error = EXDEV;
    }
    const CopyRun run = CopyRanges(dir, dir / "source.bin", script);
    ASSERT_TRUE(run.outcome.Failed());
    EXPECT_EQ(run.outcome.cause, std::make_error_code(std::errc::io_error));
  }
}

// Bytes in memory (an analysis of bytes that came from no file) are copied through the buffer:
// the kernel is never asked.
TEST(RangeCopier, BytesInMemoryAreCopiedThroughTheBuffer) {
  TempDir dir;
  const std::vector<uint8_t> bytes = RandomBytes(3000000);
  testing::WriteBytes(dir / "source.bin", bytes);
  KernelCopyScript script;
  const CopyRun run = CopyRanges(dir, dir / "source.bin", script, true);
  ASSERT_TRUE(run.outcome.Ok()) << run.outcome.TextWithReason();
  EXPECT_TRUE(run.output == Expected(bytes));
  EXPECT_EQ(script.calls, 0);
  EXPECT_FALSE(run.inKernel);
}

}  // namespace
}  // namespace tarnwick
