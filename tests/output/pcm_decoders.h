// SPDX-License-Identifier: GPL-3.0-or-later
// Real decoders as the judges of exact output: 16-bit PCM from ffmpeg with and without gapless
// trimming, and from mpg123 (gapless trimming is its default).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "output/test_analysis.h"

namespace tarnwick::testing {

struct Pcm {
  std::vector<int16_t> samples;  // interleaved
  std::string errors;            // what the decoder printed on stderr; empty for a clean decode
  int status = -1;
};

inline Pcm PcmFromCommand(const std::string& command, const std::filesystem::path& errorFile) {
  Pcm pcm;
  const std::string bytes = RunCommand(command + " 2>" + Quoted(errorFile), pcm.status);
  pcm.samples.resize(bytes.size() / 2);
  // An output may rightly play nothing (a kept frame wholly inside the encoder's delay), and an
  // empty vector's data() may be null, which memcpy must not get.
  if (!pcm.samples.empty()) std::memcpy(pcm.samples.data(), bytes.data(), pcm.samples.size() * 2);
  const std::vector<uint8_t> errors = ReadBytes(errorFile);
  pcm.errors.assign(errors.begin(), errors.end());
  return pcm;
}

// `gapless` false: -flags2 skip_manual, so the decoder skips nothing (the seek-header frame, not
// being audio, is never decoded).
inline Pcm DecodeWithFfmpegToPcm(const std::filesystem::path& file, bool gapless) {
  const std::string options = gapless ? "" : "-flags2 skip_manual ";
  return PcmFromCommand("ffmpeg -nostdin -v error " + options + "-i " + Quoted(file) + " -f s16le -acodec pcm_s16le -",
                        file.string() + ".ffmpeg-errors");
}

// `gapless` false: --no-gapless, so all audio frames are played (the seek-header frame is skipped).
inline Pcm DecodeWithMpg123(const std::filesystem::path& file, bool gapless = true) {
  return PcmFromCommand("mpg123 -q -s " + std::string(gapless ? "" : "--no-gapless ") + Quoted(file),
                        file.string() + ".mpg123-errors");
}

}  // namespace tarnwick::testing
