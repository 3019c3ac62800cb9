// SPDX-License-Identifier: GPL-3.0-or-later
// The built frames must be real MP3 frames: a real decoder plays them without a complaint.
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarnwick::testing {
namespace {

TEST(FrameBuilder, FramesDecodeWithRealDecoder) {
  struct Case {
    const char* name;
    FrameSpec spec;
  } cases[] = {
      {"joint stereo 128k", {.modeExtension = 2}},
      {"stereo 48k crc", {.bitrateIndex = 14, .sampleRateIndex = 1, .crc = true, .channelMode = 0}},
      {"mono 32k padded", {.bitrateIndex = 1, .sampleRateIndex = 2, .padding = true, .channelMode = 3}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const auto file = WriteFrames(dir, "f.mp3", RepeatFrame(c.spec, 40));
    const auto log = dir / "log.txt";
    const std::string command =
        "ffmpeg -nostdin -v error -i '" + file.string() + "' -f null - 2>'" + log.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << c.name;
    EXPECT_TRUE(ReadBytes(log).empty()) << c.name << ": " << std::string(ReadBytes(log).begin(), ReadBytes(log).end());
  }
}

}  // namespace
}  // namespace tarnwick::testing
