// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/frame_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>

#include "decode/priming.h"
#include "format/main_data.h"

namespace tarnwick {
namespace {

// Records the shape is looked for in before giving up.
constexpr int32_t kProbeFrames = 8;
// More than any Layer III frame holds (free format at 640 kbps and 32 kHz: 2,880 bytes). A record
// longer than that has junk behind its frame, which a decoder skips anyway; a damaged table's
// lengths are not taken at their word.
constexpr int32_t kMostFrameBytes = 4096;

int32_t FirstAudioRecord(std::span<const frametype> frames) {
  return !frames.empty() && (frames[0].spec & SeekHeader::KindMask) != SeekHeader::None ? 1 : 0;
}

// Quiet, nothing skipped or resampled, and every frame decoded as audio: a seek-header frame
// never reaches the decoder (the records say which one it is), so no other frame may be taken for
// one. No read-ahead: a frame decodes as soon as its bytes are in, without the next header.
constexpr long kDecoderFlags = MPG123_QUIET | MPG123_IGNORE_INFOFRAME | MPG123_NO_READAHEAD | MPG123_SKIP_ID3V2 |
                               MPG123_IGNORE_STREAMLENGTH | MPG123_NO_FRANKENSTEIN;

mpg123_handle* NewHandle() {
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return nullptr;
  if (mpg123_param(handle, MPG123_FLAGS, kDecoderFlags, 0) != MPG123_OK) {
    mpg123_delete(handle);
    return nullptr;
  }
  return handle;
}

Outcome ReadRecord(const ByteSource& source, const frametype& record, std::vector<uint8_t>& bytes) {
  const int32_t length = record.framelen;
  bytes.resize(static_cast<size_t>(std::clamp(length, 0, kMostFrameBytes)));
  return source.ReadAt(record.framepos, bytes);
}

// A record with fewer bytes than its header announces (a frame cut off by the end of the file or
// by a damaged stretch): fed as it is, the decoder would take the next frame's first bytes for its
// missing tail.
bool ShorterThanAnnounced(const frametype& record) {
  const int32_t announced = record.estimatedlen;
  const int32_t length = record.framelen;
  return record.kbps != 0 && length >= 0 && length < announced && announced <= kMostFrameBytes;
}

}  // namespace

std::optional<PcmShape> ProbePcmShape(const ByteSource& source, std::span<const frametype> frames) {
  mpg123_handle* handle = NewHandle();
  if (handle == nullptr) return std::nullopt;
  std::optional<PcmShape> shape;
  std::vector<uint8_t> bytes;
  const auto end = static_cast<int32_t>(std::min<size_t>(frames.size(), FirstAudioRecord(frames) + kProbeFrames));
  for (int32_t f = FirstAudioRecord(frames); f < end && !shape; ++f) {
    if (!ReadRecord(source, frames[static_cast<size_t>(f)], bytes).Ok()) break;
    if (bytes.empty() || mpg123_open_feed(handle) != MPG123_OK) continue;
    if (mpg123_feed(handle, bytes.data(), bytes.size()) != MPG123_OK) continue;
    const int parsed = mpg123_framebyframe_next(handle);
    if (parsed != MPG123_OK && parsed != MPG123_NEW_FORMAT) continue;
    mpg123_frameinfo2 info{};
    const int samplesPerFrame = mpg123_spf(handle);
    if (mpg123_info2(handle, &info) != MPG123_OK || info.layer != 3 || samplesPerFrame <= 0 || info.rate <= 0) continue;
    shape = PcmShape{static_cast<int32_t>(info.rate), info.mode == MPG123_M_MONO ? 1 : 2, samplesPerFrame};
  }
  mpg123_delete(handle);
  return shape;
}

FrameDecoder::FrameDecoder(const ByteSource& source, std::span<const frametype> frames, PcmShape shape)
    : source_(source),
      frames_(frames),
      shape_(shape),
      firstAudio_(FirstAudioRecord(frames)),
      handle_(shape.Valid() ? NewHandle() : nullptr) {
  // One output format, the file's: a frame that cannot be put out in it is damaged, not resampled.
  if (handle_ != nullptr) {
    mpg123_format_none(handle_);
    mpg123_format(handle_, shape_.sampleRateHz, shape_.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                  MPG123_ENC_FLOAT_32);
  }
}

FrameDecoder::~FrameDecoder() {
  if (handle_ != nullptr) mpg123_delete(handle_);
}

bool FrameDecoder::Restart() {
  next_ = -1;
  return handle_ != nullptr && mpg123_open_feed(handle_) == MPG123_OK;
}

bool FrameDecoder::ReadFrame(int32_t index) {
  readFailure_ = ReadRecord(source_, frames_[static_cast<size_t>(index)], frameBytes_);
  return readFailure_.Ok();
}

bool FrameDecoder::FeedFrame(int32_t index, float* dest, bool silenced) {
  const size_t frameFloats = static_cast<size_t>(shape_.samplesPerFrame) * static_cast<size_t>(shape_.channels);
  if (index < firstAudio_) return true;  // the seek-header frame: no audio
  if (!ReadFrame(index)) return false;
  ++framesFed_;
  const frametype& record = frames_[static_cast<size_t>(index)];
  const bool cutOff = ShorterThanAnnounced(record);
  if (cutOff) frameBytes_.resize(static_cast<size_t>(record.estimatedlen), 0);
  if (silenced) SilenceGranules(frameBytes_);
  if (frameBytes_.empty()) return false;
  if (mpg123_feed(handle_, frameBytes_.data(), frameBytes_.size()) != MPG123_OK) return false;
  int frames = 0;
  bool whole = false;
  bool formatOk = true;
  for (;;) {
    off_t number = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int result = mpg123_decode_frame(handle_, &number, &audio, &bytes);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(handle_, &rate, &channels, &encoding);
      formatOk = rate == shape_.sampleRateHz && channels == shape_.channels && encoding == MPG123_ENC_FLOAT_32;
      continue;
    }
    if (result == MPG123_OK) {
      // More than one frame out of one record's bytes: the decoder found a false header inside them.
      whole = ++frames == 1 && formatOk && audio != nullptr && bytes == frameFloats * sizeof(float);
      if (whole) std::memcpy(dest, audio, bytes);
      continue;
    }
    if (result == MPG123_NEED_MORE) break;
    // The decoder gave up on this frame; the frames after it start from a clean state.
    mpg123_open_feed(handle_);
    whole = false;
    break;
  }
  // Bytes the decoder still holds without having put out a frame are the start of a frame it takes
  // to be longer than the record: the frames behind would be read as its tail.
  long pending = 0;
  double pendingBytes = 0;
  if (frames == 0 && mpg123_getstate(handle_, MPG123_BUFFERFILL, &pending, &pendingBytes) == MPG123_OK && pending > 0) {
    mpg123_open_feed(handle_);
  }
  if (!whole || frames != 1 || cutOff) {
    std::fill_n(dest, frameFloats, 0.0f);
    return false;
  }
  return true;
}

Outcome FrameDecoder::Decode(int32_t first, int32_t count, DecodedFrames& out) {
  if (handle_ == nullptr) {
    out = DecodedFrames{};
    return Outcome::Failure(kUndecodableText);
  }
  const auto size = static_cast<int32_t>(frames_.size());
  first = std::clamp(first, 0, size);
  const auto end = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + std::max(count, 0), size));
  const size_t frameFloats = static_cast<size_t>(shape_.samplesPerFrame) * static_cast<size_t>(shape_.channels);
  out.firstFrame = first;
  out.frameCount = end - first;
  out.samples.assign(static_cast<size_t>(out.frameCount) * frameFloats, 0.0f);
  out.damaged.clear();
  if (out.frameCount == 0) return Outcome::Success();
  readFailure_ = Outcome::Success();
  const auto fail = [&] {
    next_ = -1;
    return readFailure_;
  };

  if (first != next_) {
    Restart();
    const std::optional<Priming> priming =
        PrimingFor(source_, frames_, first, firstAudio_, shape_.samplesPerFrame, &readFailure_);
    if (!priming) return fail();
    std::vector<float> discarded(frameFloats);
    for (int32_t f = priming->start; f < first; ++f) {
      if (!FeedFrame(f, discarded.data(), f < priming->whole) && !readFailure_.Ok()) return fail();
    }
  }
  for (int32_t f = first; f < end; ++f) {
    float* dest = out.samples.data() + static_cast<size_t>(f - first) * frameFloats;
    if (FeedFrame(f, dest, false)) continue;
    if (!readFailure_.Ok()) return fail();
    out.damaged.push_back(f);
  }
  next_ = end;
  return Outcome::Success();
}

}  // namespace tarnwick
