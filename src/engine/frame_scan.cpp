// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_scan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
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

// Room for the records ahead, reserved before the first one is stored. Reserved pages that are
// never written cost no memory, so the guess errs high (as if every frame were no longer than a
// 64 kbps frame at 44.1 kHz) to spare the copy a growing table needs; the table is never held
// twice unless the guess was too low.
constexpr int64_t kGuessFrameBytes = 209;
constexpr size_t kGrowthRecords = 65536;
constexpr int64_t kGuessMaxRecords = int64_t{1} << 23;  // 216 MiB reserved at most; beyond, grow

void MakeRoom(std::vector<frametype>& frames, const frametype& first, int64_t fileSize) {
  if (frames.size() < frames.capacity()) return;
  size_t wanted = frames.size() + std::max(kGrowthRecords, frames.size() / 2);
  if (frames.empty()) {
    const int64_t bytesPerFrame = std::clamp<int64_t>(first.estimatedlen, 96, kGuessFrameBytes);
    const int64_t ahead = (fileSize - first.framepos) / bytesPerFrame + 1;
    wanted = std::max(kGrowthRecords, static_cast<size_t>(std::min(ahead, kGuessMaxRecords)));
  }
  frames.reserve(wanted);
}

}  // namespace

ScanResult ScanFrames(SourceFile& file, int64_t scanStart, AnalysisMode mode, AnalysisContext& context,
                      std::vector<frametype>& frames) {
  const bool single = mode == AnalysisMode::SingleFile;
  const int64_t fileSize = file.Size();
  uint8_t* buffer = context.buffer.data();
  const std::span<const uint8_t> window(buffer, static_cast<size_t>(kScanZeroFillEnd));
  std::array<int32_t, 4> rejections{};
  ScanResult result;
  frames.clear();
  int32_t count = 0;
  int64_t lastFramePos = 0;
  // Stored records by bitrate, sample-rate and channel-mode index together: one count per record
  // in the loop, spread over the summary's counts once at the end.
  std::array<int32_t, 256> tally{};
  frametype spare;  // decodes the candidates met while the table has no room left

  int64_t pos = scanStart;
  int64_t kept = 0;  // bytes at the front of the buffer already holding the file from pos on
  // A header block may announce more bytes than the file holds: a start at or past the end
  // simply finds nothing.
  while (pos < fileSize) {
    const int64_t remaining = fileSize - pos;
    const int64_t chunk = remaining > kScanChunkBytes ? kScanChunkBytes : remaining;
    const int64_t step = remaining > kScanChunkBytes ? kScanStepBytes : std::min(remaining, kScanStepBytes);
    // Bytes past the end of the file read as 0, so a candidate near the end decodes from zeros.
    if (chunk < kScanChunkBytes) std::memset(buffer + chunk, 0, static_cast<size_t>(kScanZeroFillEnd - chunk));
    if (!file.ReadAt(pos + kept, buffer + kept, static_cast<size_t>(chunk - kept))) {
      result.error = kDiskErrorText;
      return result;
    }

    int64_t i = 0;
    do {
      if (buffer[i] != 0xFF) {
        // No frame starts here: jump to the next 0xFF before the step, where a sync may start.
        const void* next = std::memchr(buffer + i, 0xFF, static_cast<size_t>(step - i));
        i = next ? static_cast<const uint8_t*>(next) - buffer : step;
        continue;
      }
      if ((buffer[i + 1] & 0xE0) != 0xE0) {
        ++i;
        continue;
      }
      // While the table has room, the candidate is decoded straight into its slot at the end
      // (taken back if the candidate is not kept): building a record apart and copying it in
      // cost a sixth of the scan.
      const bool inPlace = frames.size() < frames.capacity();
      frametype& record = inPlace ? frames.emplace_back() : spare;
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
        if (inPlace) frames.pop_back();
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
      if (single && count == 0 && (record.spec & SeekHeader::KindMask) != 0) {
        if (inPlace) frames.pop_back();
        continue;
      }
      if (count == INT32_MAX) {
        if (inPlace) frames.pop_back();
        result.error = kDiskErrorText;  // more records than a table can count
        return result;
      }
      if (!inPlace) {
        MakeRoom(frames, spare, fileSize);
        frames.push_back(spare);
      }
      ++count;
      ++tally[(record.kbps & 0x0F) << 4 | (record.freqb & 3) << 2 | (record.stereo & 3)];
      // The previous record's real length is known now, while it is still in the cache.
      if (count > 1) {
        frametype& previous = frames[static_cast<size_t>(count) - 2];
        const int64_t distance = lastFramePos - previous.framepos;
        previous.framelen = static_cast<int32_t>(std::clamp<int64_t>(distance, 0, INT32_MAX));
        if (result.firstImproperLength < 0 && previous.kbps != 0 &&
            std::abs(int64_t{previous.framelen} - previous.estimatedlen) > kFrameSizeTolerance) {
          result.firstImproperLength = count - 2;
        }
      }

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
    // The next chunk starts exactly at the scan position; the bytes behind it that this chunk
    // already holds are moved to the front instead of being read again.
    kept = std::clamp<int64_t>(chunk - i, 0, chunk);
    if (kept > 0) std::memmove(buffer, buffer + i, static_cast<size_t>(kept));
    pos += i;
  }

  for (size_t key = 0; key < tally.size(); ++key) {
    if (tally[key] == 0) continue;
    frametype kind;
    kind.kbps = static_cast<uint8_t>(key >> 4);
    kind.freqb = static_cast<uint8_t>((key >> 2) & 3);
    kind.stereo = static_cast<uint8_t>(key & 3);
    CountFrame(result.counts, kind, tally[key]);
  }
  result.ok = true;
  result.count = count;
  return result;
}

}  // namespace tarnwick
