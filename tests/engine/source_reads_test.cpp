// SPDX-License-Identifier: GPL-3.0-or-later
// A source that hands out its bytes range by range on request (as the browser's File does)
// analyses as the file itself does, reads only inside itself, and a read it fails ends the analysis
// as a disk error with the source's own reason.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/byte_source.h"
#include "engine/analysis_harness.h"

namespace tarnwick::testing {
namespace {

// Bytes handed out range by range; every read is recorded, and reads from the `failFrom`th on fail.
class RecordingSource final : public ByteSource {
 public:
  explicit RecordingSource(std::vector<uint8_t> bytes, size_t failFrom = SIZE_MAX)
      : bytes_(std::move(bytes)), failFrom_(failFrom) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const override {
    reads.emplace_back(offset, dest.size());
    if (reads.size() > failFrom_)
      return Outcome::Failure(kDiskErrorText, std::make_error_code(std::errc::no_such_device));
    if (offset < 0 || offset + static_cast<int64_t>(dest.size()) > Size()) return ReadPastTheEnd();
    std::memcpy(dest.data(), bytes_.data() + offset, dest.size());
    return Outcome::Success();
  }
  mutable std::vector<std::pair<int64_t, size_t>> reads;

 private:
  std::vector<uint8_t> bytes_;
  size_t failFrom_;
};

TEST(SourceReads, ASourceReadOnRequestAnalysesAsTheFileDoes) {
  for (const char* name : {"cbr128_joint_44k.mp3", "vbr_mono_44k.mp3", "tagged_id3v2_id3v1_44k.mp3"}) {
    SCOPED_TRACE(name);
    const std::string path = FixturePath(name);
    FakeUserPort filePort;
    const Analysis fromFile = AnalyzePath(path, AnalysisMode::SingleFile, OnError::Fail, filePort);
    ASSERT_TRUE(fromFile.outcome.Ok()) << fromFile.outcome.text;

    const std::vector<uint8_t> bytes = ReadBytes(path);
    const RecordingSource source(bytes);
    FakeUserPort port;
    AnalysisContext context{port, SharedBuffer(), {}, OnError::Fail};
    AnalysisState state;
    const Outcome outcome = AnalyzeSource(source, AnalysisMode::SingleFile, context, state);
    ASSERT_TRUE(outcome.Ok()) << outcome.text;
    EXPECT_EQ(state.Layout, fromFile.state.Layout);
    EXPECT_EQ(state.Summary, fromFile.state.Summary);
    const auto& a = fromFile.state.Frames.Frames;
    const auto& b = state.Frames.Frames;
    EXPECT_TRUE(a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(frametype)) == 0);
    ASSERT_FALSE(source.reads.empty());
    for (const auto& [offset, count] : source.reads) {
      EXPECT_GE(offset, 0);
      EXPECT_LE(offset + static_cast<int64_t>(count), static_cast<int64_t>(bytes.size()));
    }
  }
}

TEST(SourceReads, AFailedReadIsADiskErrorWithTheSourcesReason) {
  const std::vector<uint8_t> bytes = ReadBytes(FixturePath("cbr128_joint_44k.mp3"));
  // Failing at the first read, and at the second (the scan's, after the block detection's).
  for (const size_t failFrom : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(failFrom);
    const RecordingSource source(bytes, failFrom);
    FakeUserPort port;
    AnalysisContext context{port, SharedBuffer(), {}, OnError::Fail};
    AnalysisState state;
    const Outcome outcome = AnalyzeSource(source, AnalysisMode::SingleFile, context, state);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(outcome.text, kDiskErrorText);
    EXPECT_EQ(outcome.cause, std::make_error_code(std::errc::no_such_device));
    EXPECT_FALSE(state.AnalysisOk);
  }
}

}  // namespace
}  // namespace tarnwick::testing
