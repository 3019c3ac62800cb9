// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_scan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/block_detection.h"
#include "engine/continue_on_error.h"
#include "engine/frame_run.h"
#include "engine/memory_advice.h"
#include "engine/scan_blocks.h"
#include "engine/version_probe.h"
#include "format/frame_header.h"
#include "format/header_decoder.h"

namespace tarnwick {
namespace {

enum class Rejection { None, Layer, Version, Bitrate, Frequency };

struct Check {
  Rejection kind = Rejection::None;
  const char* message = nullptr;
};

// The version message of a candidate of another version than the file's. A file of MPEG-1 frames
// names the version it does not take, as it always has; one of the lower rates names both.
const char* OtherVersionMessage(MpegVersion candidate, MpegVersion file) {
  if (candidate == MpegVersion::Reserved) return "Unknown mpeg version.";
  switch (file) {
    case MpegVersion::Mpeg2:
      return candidate == MpegVersion::Mpeg1 ? "Mpeg version 1 frame in an mpeg version 2 file."
                                             : "Mpeg version 2.5 frame in an mpeg version 2 file.";
    case MpegVersion::Mpeg25:
      return candidate == MpegVersion::Mpeg1 ? "Mpeg version 1 frame in an mpeg version 2.5 file."
                                             : "Mpeg version 2 frame in an mpeg version 2.5 file.";
    case MpegVersion::Mpeg1:
    case MpegVersion::Reserved: break;
  }
  return candidate == MpegVersion::Mpeg25 ? "Mpeg version 2.5 not supported." : "Mpeg version 2 not supported.";
}

Check CheckCandidate(FrameHeader header, MpegVersion fileVersion) {
  switch (header.Layer()) {
    case MpegLayer::Reserved: return {Rejection::Layer, "Unknown mpeg layer version."};
    case MpegLayer::Layer2: return {Rejection::Layer, "Seems like mp2, not mp3 file."};
    case MpegLayer::Layer1: return {Rejection::Layer, "Seems like mp1, not mp3 file."};
    case MpegLayer::Layer3: break;
  }
  if (header.Version() != fileVersion) return {Rejection::Version, OtherVersionMessage(header.Version(), fileVersion)};
  if (header.BitrateIndex() == 15) return {Rejection::Bitrate, "Invalid bitrate detected."};
  if (header.SampleRateIndex() == 3) return {Rejection::Frequency, "Invalid frequency detected."};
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
// never written cost no memory, so the first reservation errs high (as if every frame were the
// smallest there is) to spare the copy a growing table needs; the table is never held twice
// unless the file holds more frames than that or the cap. The table is filled front to back in
// huge pages where the kernel has them.
constexpr size_t kGrowthRecords = 65536;
constexpr int64_t kSmallestFrameBytes = 96;             // 32 kbps at 48 kHz
constexpr int64_t kGuessMaxRecords = int64_t{1} << 23;  // 216 MiB reserved at most; beyond, grow

void MakeRoom(std::vector<frametype>& frames, size_t needed, int64_t bytesLeft) {
  if (frames.capacity() - frames.size() >= needed) return;
  size_t wanted = frames.size() + std::max({needed, kGrowthRecords, frames.size() / 2});
  // The first reservation is the guess alone: a short file gets no more than it can hold.
  if (frames.empty()) {
    const int64_t ahead = std::min(bytesLeft / kSmallestFrameBytes + 1, kGuessMaxRecords);
    wanted = std::max(needed, static_cast<size_t>(ahead));
  }
  frames.reserve(wanted);
  AdviseHugePages(frames.data(), frames.capacity() * sizeof(frametype));
}

// How many more records the scan stores before its next yield point (the one that makes the
// count leave the remainder kYieldAtRemainder modulo kYieldEveryFrames), that one included.
int32_t RecordsToYield(int32_t count) {
  return (kYieldAtRemainder - 1 - count % kYieldEveryFrames + kYieldEveryFrames) % kYieldEveryFrames + 1;
}

// The yield point every 256 stored records: progress, pending events, and the run flags. Done
// when the scan goes on.
Ending Yield(bool single, AnalysisContext& context, int64_t lastFramePos, int64_t fileSize) {
  RunFlags& flags = context.port.Flags();
  if (single) {
    if (context.progress) {
      const double percent =
          fileSize > 0 ? 100.0 * static_cast<double>(lastFramePos) / static_cast<double>(fileSize) : 0.0;
      context.progress(static_cast<int>(std::lround(percent)));
    }
    context.port.ProcessEvents();
    if (flags.CancelRequested) return Ending::Cancelled;
    if (flags.Closing) {
      flags.Closing = false;  // handed to the caller, who closes the window again
      return Ending::Closing;
    }
    return Ending::Done;
  }
  context.port.ProcessEvents();
  // A batch leaves both flags raised for its loop to see.
  if (flags.CancelRequested) return Ending::Cancelled;
  if (flags.Closing) return Ending::Closing;
  return Ending::Done;
}

// The records of the scan so far and what is counted about them.
struct StoredFrames {
  std::vector<frametype>& frames;
  int64_t bytesLeftAtStart;
  int32_t count = 0;
  int64_t lastFramePos = 0;
  int64_t firstImproperLength = -1;
  // Stored records by bitrate, sample-rate and channel-mode index together: one count per record
  // in the loop, spread over the summary's counts once at the end.
  std::array<int32_t, 256> tally{};

  // The previous record's real length is known once the next one arrives.
  void SetPreviousLength(int64_t nextFramePos) {
    if (count == 0) return;
    frametype& previous = frames[static_cast<size_t>(count) - 1];
    const int64_t distance = nextFramePos - previous.framepos;
    previous.framelen = static_cast<int32_t>(std::clamp<int64_t>(distance, 0, INT32_MAX));
    if (firstImproperLength < 0 && previous.kbps != 0 &&
        std::abs(int64_t{previous.framelen} - previous.estimatedlen) > kFrameSizeTolerance) {
      firstImproperLength = count - 1;
    }
  }

  void Store(const frametype& record) {
    MakeRoom(frames, 1, bytesLeftAtStart);
    SetPreviousLength(record.framepos);
    frames.push_back(record);
    ++tally[TallyKey(record)];
    ++count;
  }

  // Records a run decoded (tallied already): their lengths among themselves are set.
  void StoreRun(const frametype* run, size_t n) {
    MakeRoom(frames, n, bytesLeftAtStart);
    SetPreviousLength(run[0].framepos);
    frames.insert(frames.end(), run, run + n);
    count += static_cast<int32_t>(n);
    lastFramePos = run[n - 1].framepos;
  }
};

}  // namespace

ScanResult ScanFrames(const ByteSource& source, int64_t scanStart, int64_t audioEnd, AnalysisMode mode,
                      AnalysisContext& context, std::vector<frametype>& frames) {
  const bool single = mode == AnalysisMode::SingleFile;
  const int64_t fileSize = source.Size();
  std::array<int32_t, 4> rejections{};
  ScanResult result;
  const MpegVersion version = ProbeLayer3Version(source, scanStart, audioEnd, context.buffer.span());
  result.counts.Version = version;
  frames.clear();
  StoredFrames stored{frames, fileSize - scanStart};
  std::array<frametype, kYieldEveryFrames> run;  // the records of one run, stored together

  static_assert(kScanBlockBytes + kScanLookaheadBytes <= kScanBufferSize);
  ScanBlocks blocks(source, scanStart, context.buffer.span(), context.scanBlockBytes);
  ScanBlock block;
  int64_t i = 0;  // the scan position, counted from the current block's first byte
  while (true) {
    const ScanBlocks::Status status = blocks.Next(block);
    if (status == ScanBlocks::Status::End) break;
    if (status == ScanBlocks::Status::ReadError) {
      result.outcome = blocks.ReadFailure();
      return result;
    }
    if (context.observer != nullptr) {
      context.observer->Scanned(block.offset, {block.bytes, static_cast<size_t>(block.scanBytes)});
    }
    const uint8_t* bytes = block.bytes;
    const std::span<const uint8_t> window = block.window();
    const int64_t end = block.scanBytes;

    while (i < end) {
      if (bytes[i] != 0xFF) {
        // No frame starts here: jump to the next 0xFF of the block, where a sync may start.
        const void* next = std::memchr(bytes + i, 0xFF, static_cast<size_t>(end - i));
        i = next ? static_cast<const uint8_t*>(next) - bytes : end;
        continue;
      }
      if (!FrameHeader::SyncAt(bytes + i)) {
        ++i;
        continue;
      }

      int32_t toYield = RecordsToYield(stored.count);
      if (stored.count >= 2 && IsStorableHeader(bytes + i, version)) {
        // Past the first two records no candidate has first-frame work to do, and a storable
        // header leaves a batch with no rejection note.
        const auto limit = static_cast<size_t>(std::min(toYield, INT32_MAX - stored.count));
        const size_t n = DecodeFrameRun(window, block.offset, end, i, run.data(), limit, stored.tally, version);
        if (n == 0) {  // the table cannot count one more record
          result.outcome = Outcome::Failure(kDiskErrorText);
          return result;
        }
        if (!single) result.batchErrorText.clear();
        stored.StoreRun(run.data(), n);
        toYield -= static_cast<int32_t>(n);
      } else {
        frametype record;
        const FrameHeader header = DecodeFrameHeader(window, static_cast<size_t>(i), block.offset, stored.count == 0,
                                                     result.firstFrameOffset, record);
        if (single && stored.count < 2) result.firstModeExtension = header.ModeExtensionInPlace();

        const Check check = CheckCandidate(header, version);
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
            result.outcome = Outcome::Failure(check.message);
            return result;
          }
          ++i;
          continue;
        }

        i += record.estimatedlen;
        stored.lastFramePos = record.framepos;
        // The single-file analysis keeps a first frame that carries a seek header out of the table.
        if (single && stored.count == 0 && (record.spec & SeekHeader::KindMask) != 0) continue;
        if (stored.count == INT32_MAX) {
          result.outcome = Outcome::Failure(kDiskErrorText);  // more records than a table can count
          return result;
        }
        stored.Store(record);
        --toYield;
      }

      if (toYield == 0) {
        if (const Ending ending = Yield(single, context, stored.lastFramePos, fileSize); ending != Ending::Done) {
          result.outcome = Outcome::Stop(ending);
          return result;
        }
      }
    }
    // A frame may reach past the block: the scan goes on that far into the next one.
    i -= end;
    if (block.last) break;
  }

  for (size_t key = 0; key < stored.tally.size(); ++key) {
    if (stored.tally[key] == 0) continue;
    frametype kind;
    kind.kbps = static_cast<uint8_t>(key >> 4);
    kind.freqb = static_cast<uint8_t>((key >> 2) & 3);
    kind.stereo = static_cast<uint8_t>(key & 3);
    CountFrame(result.counts, kind, stored.tally[key]);
  }
  result.count = stored.count;
  result.firstImproperLength = stored.firstImproperLength;
  return result;
}

}  // namespace tarnwick
