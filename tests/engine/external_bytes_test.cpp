// SPDX-License-Identifier: GPL-3.0-or-later
// A source read through a reader (the browser build's File) analyses as the file itself does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "analysis_harness.h"
#include "engine/source_file.h"

namespace tarnwick::testing {
namespace {

// Bytes handed out range by range; every read is recorded, and reads from the `failFrom`th on fail.
class RecordingReader : public ExternalBytes {
 public:
  // The default failFrom of SIZE_MAX never fails. A failFrom of 0 fails the first read and 1 fails
  // the second, because each read is recorded before the count is compared.
  explicit RecordingReader(std::vector<uint8_t> bytes, size_t failFrom = SIZE_MAX)
      : bytes_(std::move(bytes)), failFrom_(failFrom) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const override {
    // Recording comes first, so reads.size() is already 1 inside the first call, and failed reads
    // stay in the list too.
    reads.emplace_back(offset, dest.size());
    if (reads.size() > failFrom_)
      return Outcome::Failure("read failed", std::make_error_code(std::errc::no_such_device));
    // Copies straight from the held bytes and leaves the range check to SourceFile, which the
    // first test shows refusing a read past Size() before it ever calls here.
    std::memcpy(dest.data(), bytes_.data() + offset, dest.size());
    return Outcome::Success();
  }
  // Mutable because ReadAt is const. Each entry is an (offset, byte count) pair, and the first
  // test checks that every one lies inside the file.
  mutable std::vector<std::pair<int64_t, size_t>> reads;

 private:
  std::vector<uint8_t> bytes_;
  size_t failFrom_;
};

// Each fixture is analysed twice, once by path and once through SourceFile::OpenExternal. The
// layout, the summary and the raw frame records must match.
TEST(ExternalBytes, AnalysesAsTheFileDoes) {
  for (const char* name : {"cbr128_joint_44k.mp3", "vbr_mono_44k.mp3", "tagged_id3v2_id3v1_44k.mp3"}) {
    SCOPED_TRACE(name);
    const std::string path = FixturePath(name);
    FakeUserPort filePort;
    const Analysis fromFile = AnalyzePath(path, AnalysisMode::SingleFile, OnError::Fail, filePort);
    ASSERT_TRUE(fromFile.outcome.Ok()) << fromFile.outcome.text;

    const std::vector<uint8_t> bytes = ReadBytes(path);
    auto reader = std::make_shared<RecordingReader>(bytes);
    auto source = std::make_shared<SourceFile>();
    source->OpenExternal(reader);
    ASSERT_TRUE(source->IsOpen());
    EXPECT_EQ(source->Size(), static_cast<int64_t>(bytes.size()));
    // An external source has no descriptor, so Descriptor() reports -1, and the analysis below
    // records no source identity for it.
    EXPECT_EQ(source->Descriptor(), -1);
    FakeUserPort port;
    AnalysisContext context{port, SharedBuffer(), {}, OnError::Fail};
    AnalysisState state;
    const Outcome outcome = AnalyzeSource(source, AnalysisMode::SingleFile, context, state);
    ASSERT_TRUE(outcome.Ok()) << outcome.text;
    EXPECT_EQ(state.Layout, fromFile.state.Layout);
    EXPECT_EQ(state.Summary, fromFile.state.Summary);
    const auto& a = fromFile.state.Frames.Frames;
    const auto& b = state.Frames.Frames;
    // memcmp compares the frame records as raw bytes, so a difference in any field, padding bytes
    // included, fails the check.
    EXPECT_TRUE(a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(frametype)) == 0);
    EXPECT_FALSE(state.SourceIdentity.has_value());
    EXPECT_EQ(state.Source, source);
    ASSERT_FALSE(reader->reads.empty());
    for (const auto& [offset, count] : reader->reads) {
      EXPECT_GE(offset, 0);
      EXPECT_LE(offset + static_cast<int64_t>(count), static_cast<int64_t>(bytes.size()));
    }
    // Beyond the end is refused before the reader is asked.
    std::array<uint8_t, 8> tail{};
    const size_t readsBefore = reader->reads.size();
    // Size minus 4 with an 8-byte buffer ends 4 bytes past the file, so ReadAt returns false and
    // the reader's recorded count does not change.
    EXPECT_FALSE(source->ReadAt(static_cast<int64_t>(bytes.size()) - 4, tail.data(), tail.size()));
    EXPECT_EQ(reader->reads.size(), readsBefore);
  }
}

// The reader's failure surfaces as the generic "Disk error." text. Its error code survives in both
// LastError() and outcome.cause, and the state keeps no source.
TEST(ExternalBytes, AFailedReadIsADiskErrorWithTheReadersReason) {
  const std::vector<uint8_t> bytes = ReadBytes(FixturePath("cbr128_joint_44k.mp3"));
  // Failing at the first read, and at the second (the scan's, after the block detection's).
  for (const size_t failFrom : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(failFrom);
    auto source = std::make_shared<SourceFile>();
    source->OpenExternal(std::make_shared<RecordingReader>(bytes, failFrom));
    FakeUserPort port;
    AnalysisContext context{port, SharedBuffer(), {}, OnError::Fail};
    AnalysisState state;
    const Outcome outcome = AnalyzeSource(source, AnalysisMode::SingleFile, context, state);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(outcome.text, "Disk error.");
    EXPECT_EQ(source->LastError(), std::make_error_code(std::errc::no_such_device));
    EXPECT_EQ(outcome.cause, std::make_error_code(std::errc::no_such_device));
    EXPECT_EQ(state.Source, nullptr);
  }
}

}  // namespace
}  // namespace tarnwick::testing
