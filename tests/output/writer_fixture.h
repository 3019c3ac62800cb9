// SPDX-License-Identifier: GPL-3.0-or-later
// Source files for the writer tests: an optional ID3v2 tag, frames from FrameBuilder, an optional
// ID3v1 tag; and the analysis the writers read, taken by the test frame walk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <memory>

#include "engine/scan_buffer.h"
#include "engine/source_file.h"
#include "output/batch_writer.h"
#include "output/test_analysis.h"
#include "output/trim_writer.h"
#include "output/write_plan.h"
#include "support/fake_user_port.h"
#include "support/frame_builder.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

inline std::vector<uint8_t> Id3v2Tag(size_t bodyBytes) {
  std::vector<uint8_t> tag = {'I',
                              'D',
                              '3',
                              3,
                              0,
                              0,
                              static_cast<uint8_t>((bodyBytes >> 21) & 0x7F),
                              static_cast<uint8_t>((bodyBytes >> 14) & 0x7F),
                              static_cast<uint8_t>((bodyBytes >> 7) & 0x7F),
                              static_cast<uint8_t>(bodyBytes & 0x7F)};
  tag.resize(10 + bodyBytes, 0);
  return tag;
}

// Frames cut and added at the beginning (cut0, add0) and at the end (cut1, add1).
inline TrimPlan Plan(int32_t cut0, int32_t add0, int32_t cut1, int32_t add1) {
  TrimPlan plan;
  plan.CutFrames = {cut0, cut1};
  plan.AddFrames = {add0, add1};
  return plan;
}

inline std::vector<uint8_t> Id3v1Tag() {
  std::vector<uint8_t> tag(128, 0);
  tag[0] = 'T';
  tag[1] = 'A';
  tag[2] = 'G';
  for (size_t k = 3; k < 33; ++k) tag[k] = 'a';
  return tag;
}

// Frames of the given bitrate indexes in turn (joint stereo, mode extension 2, 44.1 kHz).
inline std::vector<std::vector<uint8_t>> MakeFrames(int count, std::vector<uint8_t> bitrates) {
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < count; ++k) {
    FrameSpec layout;
    layout.bitrateIndex = bitrates[static_cast<size_t>(k) % bitrates.size()];
    layout.channelMode = 1;
    layout.modeExtension = 2;
    const auto gain = static_cast<uint8_t>(90 + k % 60);
    layout.gains = {gain, gain, gain, gain};
    frames.push_back(BuildFrame(layout));
  }
  return frames;
}

struct WriterSource {
  std::filesystem::path path;
  std::vector<uint8_t> head;  // ID3v2 tag or empty
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint8_t> tail;  // ID3v1 tag or empty
  AnalysisState state;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> all = head;
    for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  }
  // The frames first..last-1, back to back.
  std::vector<uint8_t> Frames(size_t first, size_t last) const {
    std::vector<uint8_t> all;
    for (size_t k = first; k < last; ++k) all.insert(all.end(), frames[k].begin(), frames[k].end());
    return all;
  }
};

inline WriterSource MakeSource(const TempDir& dir, const std::string& name, int frameCount,
                               std::vector<uint8_t> bitrates, size_t id3v2Body, bool id3v1) {
  WriterSource source;
  source.path = dir / name;
  if (id3v2Body > 0) source.head = Id3v2Tag(id3v2Body);
  source.frames = MakeFrames(frameCount, std::move(bitrates));
  if (id3v1) source.tail = Id3v1Tag();
  WriteBytes(source.path, source.Bytes());
  source.state = WalkFrames(source.path, false);
  return source;
}

// The file at `path` opened as a load opens it (a test that cannot open it fails).
inline std::shared_ptr<const ByteSource> OpenedSource(const std::filesystem::path& path) {
  std::shared_ptr<const SourceFile> source;
  EXPECT_TRUE(SourceFile::Open(path.string(), source).Ok()) << path;
  if (!source) return std::make_shared<MemorySource>(std::vector<uint8_t>{});
  return source;
}

// What the writers are asked: `plan` of the analysed file at `path`, with `removal`, plain or exact.
struct WriteAsk {
  TrimPlan plan;
  RemovalChoice removal;
  bool exact = false;
  bool batch = false;
};
inline WritePlan PlanOf(const AnalysisState& state, std::shared_ptr<const ByteSource> source, const WriteAsk& ask) {
  WriteRequest request;
  request.analysis = &state;
  request.source = std::move(source);
  request.trim = ask.plan;
  request.plainTrim = ask.plan;
  request.removal = ask.removal;
  request.exact = ask.exact;
  request.batch = ask.batch;
  request.sourceTag = ReadSourceLameTag(*request.source, state);
  return PrepareWrite(request);
}
inline WritePlan PlanOf(const WriterSource& source, const WriteAsk& ask) {
  return PlanOf(source.state, OpenedSource(source.path), ask);
}

// A plan written as one file of a batch: prepared, then renamed over its target.
inline Outcome WriteBatchFile(const WritePlan& plan, const std::string& sourcePath, const std::string& target,
                              WriterContext& context) {
  PreparedBatchFile prepared = PrepareBatchFile(plan, sourcePath, target, context);
  return CommitBatchFile(prepared, context.port);
}

// A trim plan: frames cut and silent frames added at the beginning, then at the end.
inline TrimPlan TrimPlanFor(int32_t cut0, int32_t add0, int32_t cut1, int32_t add1) {
  TrimPlan plan;
  plan.CutFrames = {cut0, cut1};
  plan.AddFrames = {add0, add1};
  return plan;
}

inline std::vector<uint8_t> SilentFrameBytes(size_t length, uint8_t byte2, uint8_t byte3, int count) {
  std::vector<uint8_t> frame(length, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = byte2;
  frame[3] = byte3;
  std::vector<uint8_t> all;
  for (int k = 0; k < count; ++k) all.insert(all.end(), frame.begin(), frame.end());
  return all;
}

// Every entry of a folder, for "nothing was left behind" checks.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarnwick::testing
