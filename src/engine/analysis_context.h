// SPDX-License-Identifier: GPL-3.0-or-later
// What every analysis needs from its caller, and the modes and choices it runs with.
#pragma once

#include <cstdint>

#include "common/user_port.h"
#include "engine/scan_blocks.h"
#include "engine/scan_buffer.h"

namespace tarnwick {

enum class AnalysisMode {
  SingleFile,  // the loaded file: asks through the port, reports progress, may warn
  Batch,       // one file of a batch: never asks, keeps the seek-header frame as record 0
};

// The on-processing-error choice (option bits 0-1).
namespace OnError {
inline constexpr uint8_t Fail = 0;
inline constexpr uint8_t Prompt = 1;
inline constexpr uint8_t TryToContinue = 2;
}  // namespace OnError

struct AnalysisContext {
  UserPort& port;
  ScanBuffer& buffer;
  ProgressCallback progress;  // percent 0..100 every 256 stored frames; may be empty
  uint8_t onErrorChoice = OnError::TryToContinue;
  // Scan positions per block read; where the blocks are cut changes no record (tests cut them
  // small to show it).
  int64_t scanBlockBytes = kScanBlockBytes;
  ScanObserver* observer = nullptr;  // may be null
};

}  // namespace tarnwick
