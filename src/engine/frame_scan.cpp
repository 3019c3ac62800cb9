// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_scan.h"

#include <cmath>
#include <cstring>

#include "engine/block_detection.h"
#include "engine/continue_on_error.h"
#include "engine/frame_header.h"

namespace tarnwick {
namespace {

enum class Rejection { None, Layer, Version, Bitrate, Frequency };

struct Check {
  Rejection kind = Rejection::None;
  const char* message = nullptr;
};

Check CheckCandidate(const FrameHeaderBits& bits, const frametype& frame) {
  switch (bits.layerBits) {
    case 0: return {Rejection::Layer, "Unknown mpeg layer version."};
    case 2: return {Rejection::Layer, "Seems like mp2, not mp3 file."};
    case 3: return {Rejection::Layer, "Seems like mp1, not mp3 file."};
    default: break;
  }
  switch (bits.versionBits) {
    case 0: return {Rejection::Version, "Mpeg version 2.5 not supported."};
    case 1: return {Rejection::Version, "Unknown mpeg version."};
    case 2: return {Rejection::Version, "Mpeg version 2 not supported."};
    default: break;
  }
  if (frame.kbps == 15) return {Rejection::Bitrate, "Invalid bitrate detected."};
  if (frame.freqb == 3) return {Rejection::Frequency, "Invalid frequency detected."};
  return {};
}

// Batch mode: too many rejections of one kind fail the file. Layer and version rejections fail
// once their counter already exceeds the limit; bitrate and sample-rate rejections once it does
// after counting this one.
bool BatchTolerates(Rejection kind, std::array<int32_t, 4>& counters) {
  int32_t& counter = counters[static_cast<size_t>(kind) - 1];
  if (kind == Rejection::Layer || kind == Rejection::Version) {
    if (counter > kBatchRejectionLimit) return false;
    ++counter;
    return true;
  }
  ++counter;
  return counter <= kBatchRejectionLimit;
}

}  // namespace

ScanResult ScanFrames(SourceFile& file, int64_t scanStart, AnalysisMode mode, AnalysisContext& context,
                      FrameStore& store) {
  const bool single = mode == AnalysisMode::SingleFile;
  const int64_t fileSize = file.Size();
  uint8_t* buffer = context.buffer.data();
  const std::span<const uint8_t> window(buffer, static_cast<size_t>(kScanZeroFillEnd));
  std::array<int32_t, 4> rejections{};
  ScanResult result;
  int32_t count = 0;
  int64_t lastFramePos = 0;

  int64_t pos = scanStart;
  // A header block may announce more bytes than the file holds: a start at or past the end
  // simply finds nothing.
  while (pos < fileSize) {
    const int64_t remaining = fileSize - pos;
    const int64_t chunk = remaining > kScanChunkBytes ? kScanChunkBytes : remaining;
    const int64_t step = remaining > kScanChunkBytes ? kScanStepBytes : std::min(remaining, kScanStepBytes);
    // Bytes past the end of the file read as 0, so a candidate near the end decodes from zeros.
    if (chunk < kScanChunkBytes) std::memset(buffer + chunk, 0, static_cast<size_t>(kScanZeroFillEnd - chunk));
    if (!file.ReadAt(pos, buffer, static_cast<size_t>(chunk))) {
      result.error = kDiskErrorText;
      return result;
    }

    int64_t i = 0;
    do {
      if (buffer[i] != 0xFF || (buffer[i + 1] & 0xE0) != 0xE0) {
        ++i;
        continue;
      }
      frametype& record = store.Slot(count);
      const FrameHeaderBits bits =
          DecodeFrameHeader(window, static_cast<size_t>(i), pos, count == 0, result.firstFrameOffset, record);
      if (single && count < 2) result.firstModeExtension = bits.modeExtension;

      const Check check = CheckCandidate(bits, record);
      if (!single) {
        // The last candidate's layer or version verdict is what a batch keeps as its note.
        if (check.kind == Rejection::Layer || check.kind == Rejection::Version) {
          result.batchErrorText = check.message;
        } else {
          result.batchErrorText.clear();
        }
      }
      if (check.kind != Rejection::None) {
        const bool goOn = single ? ContinueOnError(context.port, context.onErrorChoice, check.message)
                                 : BatchTolerates(check.kind, rejections);
        if (!goOn) {
          result.error = check.message;
          return result;
        }
        ++i;
        continue;
      }

      i += record.estimatedlen;
      lastFramePos = record.framepos;
      // The single-file analysis keeps a first frame that carries a seek header out of the table.
      if (single && count == 0 && (record.spec & SeekHeader::KindMask) != 0) continue;
      ++count;

      if (count % kYieldEveryFrames == kYieldAtRemainder) {
        RunFlags& flags = context.port.Flags();
        if (single) {
          if (context.progress) {
            const double percent = fileSize > 0 ? 100.0 * static_cast<double>(lastFramePos) / static_cast<double>(fileSize) : 0.0;
            context.progress(static_cast<int>(std::lround(percent)));
          }
          context.port.ProcessEvents();
          if (flags.CancelRequested) {
            result.cancelled = true;
            return result;
          }
          if (flags.Closing) {
            flags.Closing = false;
            result.closeRequested = true;
            return result;
          }
        } else {
          context.port.ProcessEvents();
          if (flags.CancelRequested || flags.Closing) {
            result.cancelled = flags.CancelRequested;
            result.closeRequested = flags.Closing;
            return result;
          }
        }
      }
    } while (i < step);

    if (chunk == step) break;
    pos += i;
  }

  result.ok = true;
  result.count = count;
  return result;
}

}  // namespace tarnwick
