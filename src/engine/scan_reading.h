// SPDX-License-Identifier: GPL-3.0-or-later
// How the frame scan reads the source file (see scan_blocks.h).
#pragma once

#include <cstdint>

namespace tarnwick {

// Scan positions per block: large enough that the read calls cost nothing next to the copying,
// small enough that a few blocks stay in the cache.
inline constexpr int64_t kScanBlockBytes = 512 * 1024;
// Blocks in the buffer at once: the one being scanned and those read ahead of it.
inline constexpr int kScanSlots = 4;
// A file of fewer blocks is read on the caller's thread: starting a helper costs more than it saves.
inline constexpr int64_t kReadAheadMinBlocks = 3;

// How the scan reads. Where the blocks are cut and who reads them changes no record; tests scan
// with small blocks and with and without the helper to show it.
struct ScanReading {
  int64_t blockBytes = kScanBlockBytes;
  bool readAhead = true;  // a helper thread reads ahead (for files of kReadAheadMinBlocks or more)
};

}  // namespace tarnwick
