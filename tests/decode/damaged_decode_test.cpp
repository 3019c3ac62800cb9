// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged input: a frame the decoder refuses is reported and decodes to zeros while every later
// sample stays where it belongs; a failing read is a disk error; garbage never crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "decode/decode_harness.h"
#include "decode/frame_decoder.h"
#include "decode/level_detection.h"
#include "engine/block_detection.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct InMemory {
  std::vector<uint8_t> bytes;
  FrameTable table;

  std::span<const frametype> records() const { return std::span(table.Frames).first(static_cast<size_t>(table.Count)); }
};

InMemory LoadFixture(const std::string& name) {
  const fs::path path = fs::path(TARNWICK_FIXTURE_DIR) / name;
  return {testing::ReadBytes(path), testing::WalkAnyVersion(path)};
}

std::vector<float> DecodeAll(const InMemory& file, const PcmShape& shape, std::vector<int32_t>* damaged = nullptr) {
  const MemorySource reader{std::span<const uint8_t>(file.bytes)};
  FrameDecoder decoder(reader, file.records(), shape);
  DecodedFrames out;
  EXPECT_TRUE(decoder.Decode(0, file.table.Count, out).Ok());
  if (damaged) *damaged = out.damaged;
  return out.samples;
}

float WorstDifference(std::span<const float> a, std::span<const float> b) {
  float worst = 0;
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) worst = std::max(worst, std::fabs(a[k] - b[k]));
  return worst;
}

constexpr PcmShape kStereo44{44100, 2, 1152};

// Frames whose header is gone, whose bytes the table claims longer than the file gives them, and
// a frame of another sample rate: each is reported and silent; the frames a little later decode
// as before (up to rounding: the decoder's synthesis ring moved on by one frame less).
TEST(DamagedDecode, RefusedFramesAreReportedAndSilent) {
  const InMemory clean = LoadFixture("speech_cbr128_44k.mp3");
  const std::vector<float> expected = DecodeAll(clean, kStereo44);
  const InMemory other = LoadFixture("speech_crc160_48k.mp3");
  const size_t frame = static_cast<size_t>(kStereo44.samplesPerFrame * kStereo44.channels);

  struct Case {
    std::string what;
    int32_t index;
    std::function<void(InMemory&)> damage;
  };
  const std::vector<Case> cases = {
      {"header zeroed", 40, [](InMemory& f) { std::fill_n(f.bytes.begin() + f.table.Frames[40].framepos, 4, 0); }},
      {"record shorter than the frame", 50, [](InMemory& f) { f.table.Frames[50].framelen = 200; }},
      {"frame of another rate", 60,
       [&other](InMemory& f) {
         // The 48 kHz frame takes the place of frame 60 and the bytes behind it move.
         const frametype& foreign = other.table.Frames[60];
         const frametype& own = f.table.Frames[60];
         const auto at = f.bytes.begin() + own.framepos;
         f.bytes.erase(at, at + own.framelen);
         f.bytes.insert(f.bytes.begin() + own.framepos, other.bytes.begin() + foreign.framepos,
                        other.bytes.begin() + foreign.framepos + foreign.framelen);
         const int64_t shift = foreign.framelen - own.framelen;
         f.table.Frames[60].framelen = foreign.framelen;
         f.table.Frames[60].estimatedlen = foreign.framelen;
         for (size_t k = 61; k < f.table.Frames.size(); ++k) f.table.Frames[k].framepos += shift;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMemory damaged = clean;
    c.damage(damaged);
    std::vector<int32_t> refused;
    const std::vector<float> samples = DecodeAll(damaged, kStereo44, &refused);
    ASSERT_EQ(samples.size(), expected.size());
    EXPECT_EQ(refused, std::vector<int32_t>{c.index});
    const auto at = static_cast<size_t>(c.index) * frame;
    EXPECT_TRUE(std::all_of(samples.begin() + static_cast<long>(at), samples.begin() + static_cast<long>(at + frame),
                            [](float v) { return v == 0.0f; }));
    EXPECT_LT(WorstDifference(std::span(samples).first(at), std::span(expected).first(at)), 1e-6f);
    const size_t later = at + 4 * frame;
    EXPECT_LT(WorstDifference(std::span(samples).subspan(later), std::span(expected).subspan(later)), 1e-5f);
  }
}

// Bytes whose reads fail from `failFrom` on, as a disk does with an I/O error.
class FailingReader final : public ByteSource {
 public:
  FailingReader(std::span<const uint8_t> bytes, int64_t failFrom) : inner_(bytes), failFrom_(failFrom) {}
  int64_t Size() const override { return inner_.Size(); }
  Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const override {
    if (offset + static_cast<int64_t>(dest.size()) > failFrom_) {
      return Outcome::Failure(kDiskErrorText, std::make_error_code(std::errc::io_error));
    }
    return inner_.ReadAt(offset, dest);
  }

 private:
  MemorySource inner_;
  int64_t failFrom_;
};

// A read that fails, in the range or in its priming, ends the decode as a disk error with the
// system's reason; so does a file shorter than its table.
TEST(DamagedDecode, FailingReadsAreDiskErrors) {
  const InMemory file = LoadFixture("speech_cbr128_44k.mp3");
  const int64_t frame30 = file.table.Frames[30].framepos;
  struct Case {
    std::string what;
    int64_t failFrom;
    int32_t first;
  };
  const std::vector<Case> cases = {
      {"inside the range", frame30, 25},
      {"in the priming", frame30, 31},
      {"past the end", static_cast<int64_t>(file.bytes.size()) - 10, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingReader reader(file.bytes, c.failFrom);
    FrameDecoder decoder(reader, file.records(), kStereo44);
    DecodedFrames out;
    const Outcome outcome = decoder.Decode(c.first, 200, out);
    EXPECT_TRUE(outcome.Failed());
    EXPECT_EQ(outcome.text, kDiskErrorText);
    EXPECT_EQ(outcome.cause, std::errc::io_error);
    // The decoder starts afresh after a failure.
    const MemorySource whole{std::span<const uint8_t>(file.bytes)};
    FrameDecoder again(whole, file.records(), kStereo44);
    EXPECT_TRUE(again.Decode(c.first, 2, out).Ok());
  }
  LevelResult level;
  FailingReader reader(file.bytes, frame30);
  EXPECT_TRUE(DetectLevel(reader, file.records(), kStereo44, 60, LevelSettings{}, level).Failed());
}

TEST(DamagedDecode, ShapesNoDecoderPutsOutAreRefused) {
  const InMemory file = LoadFixture("speech_cbr128_44k.mp3");
  const MemorySource reader{std::span<const uint8_t>(file.bytes)};
  for (const PcmShape shape :
       {PcmShape{44100, 3, 1152}, PcmShape{0, 2, 1152}, PcmShape{44100, 2, 1000}, PcmShape{44100, -1, 1152}}) {
    FrameDecoder decoder(reader, file.records(), shape);
    DecodedFrames out;
    const Outcome outcome = decoder.Decode(0, 5, out);
    EXPECT_EQ(outcome.text, kUndecodableText);
    EXPECT_TRUE(out.samples.empty());
    LevelResult level;
    EXPECT_EQ(DetectLevel(reader, file.records(), shape, 10, LevelSettings{}, level).text, kUndecodableText);
  }
  const std::vector<uint8_t> noise(4000, 0x5A);
  const MemorySource noiseReader{std::span<const uint8_t>(noise)};
  FrameTable table;
  table.Frames.resize(4);
  for (size_t k = 0; k < 4; ++k) {
    table.Frames[k].framepos = static_cast<int64_t>(k * 1000);
    table.Frames[k].framelen = 1000;
  }
  table.Count = 4;
  EXPECT_FALSE(ProbePcmShape(noiseReader, table.Frames).has_value());
}

// Random bytes under random records, and real frames with random bytes written over them: the
// decoder and the level method either finish or report a disk error, and every frame has its
// samples. Seeded, so a failure repeats.
TEST(DamagedDecode, GarbageNeverCrashes) {
  std::mt19937 random(19);
  const InMemory real = LoadFixture("speech_vbr2_44k.mp3");
  for (int round = 0; round < 60; ++round) {
    InMemory file;
    if (round % 2 == 0) {
      file.bytes.resize(20000);
      for (uint8_t& b : file.bytes) b = static_cast<uint8_t>(random());
      const int frames = 1 + static_cast<int>(random() % 40);
      for (int k = 0; k < frames; ++k) {
        frametype record;
        record.framepos = static_cast<int64_t>(random() % 21000);
        // Now and then a length no frame has.
        record.framelen = static_cast<int32_t>(k % 7 == 3 ? random() : random() % 1500);
        record.estimatedlen = static_cast<int32_t>(k % 5 == 4 ? random() : random() % 1500);
        record.kbps = static_cast<uint8_t>(random() % 16);
        record.spec = static_cast<uint8_t>(random() % 2);
        file.table.Frames.push_back(record);
        // Frames that start with a sync word get the decoder further in.
        if (record.framepos + 4 < 20000 && k % 2 == 0) {
          file.bytes[static_cast<size_t>(record.framepos)] = 0xFF;
          file.bytes[static_cast<size_t>(record.framepos) + 1] = static_cast<uint8_t>(0xE0 | (random() & 0x1F));
        }
      }
      file.table.Count = frames;
    } else {
      file = real;
      for (int k = 0; k < 200; ++k) file.bytes[random() % file.bytes.size()] = static_cast<uint8_t>(random());
    }
    const MemorySource reader{std::span<const uint8_t>(file.bytes)};
    const PcmShape shape = round % 4 < 2 ? kStereo44 : PcmShape{22050, 1, 576};
    FrameDecoder decoder(reader, file.records(), shape);
    DecodedFrames out;
    const int32_t first = static_cast<int32_t>(random() % static_cast<uint32_t>(file.table.Count));
    const Outcome outcome = decoder.Decode(first, 30, out);
    if (outcome.Ok()) {
      EXPECT_EQ(out.samples.size(),
                static_cast<size_t>(out.frameCount) * static_cast<size_t>(shape.samplesPerFrame * shape.channels));
    } else {
      EXPECT_EQ(outcome.text, kDiskErrorText);
    }
    LevelResult level;
    const Outcome detected = DetectLevel(reader, file.records(), shape, file.table.Count / 2, LevelSettings{}, level);
    EXPECT_TRUE(detected.Ok() || detected.text == kDiskErrorText);
  }
}

}  // namespace
}  // namespace tarnwick
