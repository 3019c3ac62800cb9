// SPDX-License-Identifier: GPL-3.0-or-later
// The one byte source of a load: a file opened once (or bytes in memory), read at offsets, that
// tells when it is no longer the file that was opened.
#include "engine/source_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<uint8_t> Counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(k * 7);
  return bytes;
}

// Every source reads exactly the bytes asked for, or fails with the disk error and a reason.
TEST(ByteSources, ReadExactlyOrFailWithAReason) {
  TempDir dir;
  const std::vector<uint8_t> bytes = Counting(5000);
  testing::WriteBytes(dir / "source.bin", bytes);
  std::shared_ptr<const SourceFile> file;
  ASSERT_TRUE(SourceFile::Open((dir / "source.bin").string(), file).Ok());
  const MemorySource memory(bytes);
  for (const ByteSource* source :
       {static_cast<const ByteSource*>(file.get()), static_cast<const ByteSource*>(&memory)}) {
    EXPECT_EQ(source->Size(), 5000);
    std::vector<uint8_t> part(100);
    ASSERT_TRUE(source->ReadAt(4900, part).Ok());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.begin() + 4900));
    for (const int64_t offset : {int64_t{4901}, int64_t{-1}, int64_t{1} << 40}) {
      const Outcome past = source->ReadAt(offset, part);
      EXPECT_TRUE(past.Failed()) << offset;
      EXPECT_EQ(past.text, kDiskErrorText);
      EXPECT_TRUE(past.cause) << offset;
    }
  }
  EXPECT_GE(file->Descriptor(), 0);
  EXPECT_EQ(memory.Descriptor(), -1);
}

TEST(SourceFile, OnlyARegularFileOpens) {
  TempDir dir;
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::errc reason;
  };
  const Case cases[] = {{dir / "missing.mp3", std::errc::no_such_file_or_directory},
                        {dir.path(), std::errc::is_a_directory}};
  for (const Case& c : cases) {
    std::shared_ptr<const SourceFile> file;
    const Outcome opened = SourceFile::Open(c.path.string(), file);
    EXPECT_EQ(opened.text, kDiskErrorText) << c.path;
    EXPECT_EQ(opened.cause, std::make_error_code(c.reason)) << c.path;
    EXPECT_EQ(file, nullptr);
  }
  // A FIFO without a writer is refused at once, not waited for.
  std::shared_ptr<const SourceFile> file;
  const Outcome opened = SourceFile::Open(fifo.string(), file);
  EXPECT_TRUE(opened.Failed());
  EXPECT_EQ(opened.cause, NotARegularFile());
}

// Edited, grown or replaced under its name since it was opened: no longer the file that was
// opened, though the open file may still read.
TEST(SourceFile, TellsWhenTheFileIsNoLongerTheOneOpened) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool unchanged;
  };
  const Case cases[] = {
      {"untouched", [](const fs::path&) {}, true},
      {"grown", [](const fs::path& f) { testing::WriteBytes(f, Counting(5001)); }, false},
      {"touched", [](const fs::path& f) { fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(2)); },
       false},
      {"replaced by a copy",
       [](const fs::path& f) {
         const fs::path other = f.string() + ".new";
         fs::copy_file(f, other);
         fs::last_write_time(other, fs::last_write_time(f));
         fs::rename(other, f);
       },
       false},
      {"removed", [](const fs::path& f) { fs::remove(f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir / "a.mp3";
    testing::WriteBytes(path, Counting(5000));
    std::shared_ptr<const SourceFile> file;
    ASSERT_TRUE(SourceFile::Open(path.string(), file).Ok());
    c.change(path);
    EXPECT_EQ(file->Unchanged(), c.unchanged);
  }
}

}  // namespace
}  // namespace tarnwick
