// SPDX-License-Identifier: GPL-3.0-or-later
// A kept RIFF header announces the new file: the RIFF chunk and its "data" chunk run to the end of
// the audio written, and a "fact" chunk counts its samples.
#pragma once

#include <cstdint>
#include <vector>

namespace tarnwick {

// `header`: the kept header's bytes ("RIFF" up to 8 bytes past the "data" chunk name), followed in
// the output by audio that ends `audioEnd` bytes from the header's start and holds `samples`.
// Without a "data" chunk name where it should end, only the RIFF chunk's size is set: the header's
// length is a guess and its chunks are left alone.
void PatchRiffSizes(std::vector<uint8_t>& header, int64_t audioEnd, int64_t samples);

}  // namespace tarnwick
