// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/lame_tag.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "format/crc16.h"
#include "format/layer3_format.h"
#include "format/written_frames.h"

namespace tarnwick {
namespace {

constexpr uint32_t kFramesFlag = 1;
constexpr uint32_t kBytesFlag = 2;
constexpr uint32_t kTableFlag = 4;
constexpr uint32_t kQualityFlag = 8;

// Offsets inside the extension (from the encoder string).
constexpr size_t kEncoderBytes = 9;
constexpr size_t kMethodAt = 9;
constexpr size_t kReplayGainAt = 11;
constexpr size_t kReplayGainBytes = 8;
constexpr size_t kEncodingFlagsAt = 19;
constexpr size_t kBitrateAt = 20;
constexpr size_t kDelayPaddingAt = 21;
constexpr size_t kMusicLengthAt = 28;
constexpr size_t kMusicCrcAt = 32;
constexpr size_t kTagCrcAt = 34;

constexpr uint8_t kConstantBitrateMethod = 1;
constexpr uint8_t kPsychoacousticFlag = 0x10;  // "nspsytune", set by every lame since 3.90

uint32_t BigEndian32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

void PutBigEndian(uint8_t* at, uint32_t value, size_t bytes) {
  for (size_t k = 0; k < bytes; ++k) at[k] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - k)));
}

}  // namespace

std::string LameTag::Encoder() const {
  std::string name(extension.begin(), extension.begin() + kEncoderBytes);
  while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
  return name;
}

bool LameTag::GaplessForFfmpeg() const {
  const std::string name = Encoder().substr(0, 4);
  return name == "LAME" || name == "Lavf" || name == "Lavc";
}

// The tag follows the side information; its fields are present as its flags say, in this order.
std::optional<LameTag> ParseLameTag(std::span<const uint8_t> frame) {
  if (frame.size() < 4) return std::nullopt;
  const FrameHeader header = FrameHeader::Read(frame.data());
  if (!header.IsLayer3()) return std::nullopt;
  // Encoders put the tag where the side information ends without CRC, also in a frame with CRC
  // (and decoders look for it there); behind the CRC is tried as well.
  const bool crc = header.HasCrc();
  size_t at = VbrTagOffset(header);
  const auto named = [&](size_t offset) {
    return frame.size() >= offset + 8 &&
           (std::memcmp(&frame[offset], "Xing", 4) == 0 || std::memcmp(&frame[offset], "Info", 4) == 0);
  };
  if (!named(at)) {
    if (!crc || !named(at + 2)) return std::nullopt;
    at += 2;
  }
  const uint32_t flags = BigEndian32(&frame[at + 4]);
  at += 8;
  if (flags & kFramesFlag) at += 4;
  if (flags & kBytesFlag) at += 4;
  if (flags & kTableFlag) at += 100;
  LameTag tag;
  if (flags & kQualityFlag) {
    if (frame.size() < at + 4) return std::nullopt;
    tag.quality = BigEndian32(&frame[at]);
    tag.hasQuality = true;
    at += 4;
  }
  if (frame.size() < at + kLameExtensionBytes) return std::nullopt;
  std::copy_n(frame.begin() + static_cast<long>(at), kLameExtensionBytes, tag.extension.begin());
  // Without a readable encoder name the bytes are no extension (other encoders leave zeros).
  for (size_t k = 0; k < 4; ++k) {
    if (tag.extension[k] < 0x20 || tag.extension[k] > 0x7E) return std::nullopt;
  }
  const uint8_t* pair = &tag.extension[kDelayPaddingAt];
  tag.delay = pair[0] << 4 | pair[1] >> 4;
  tag.padding = (pair[1] & 0x0F) << 8 | pair[2];
  return tag;
}

std::optional<LameTag> ReadLameTag(const ByteSource& source, int64_t offset, int64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp<int64_t>(length, 0, kLongestFrameBytes)));
  if (!source.ReadAt(offset, bytes).Ok()) return std::nullopt;
  return ParseLameTag(bytes);
}

bool HoldsInfoTag(FrameHeader header) {
  const uint8_t index = header.BitrateIndex();
  return index >= 1 && index <= 14 &&
         static_cast<size_t>(FrameLength(header.WithPadding(false))) >= VbrTagOffset(header) + kInfoTagBytes;
}

uint8_t SmallestInfoTagBitrate(FrameHeader header) {
  uint8_t index = 1;
  while (index < 14 && !HoldsInfoTag(header.WithBitrateIndex(index))) ++index;
  return index;
}

std::vector<uint8_t> BuildInfoTagFrame(const InfoTagFields& fields) {
  // Layer III of the audio's version without padding, whatever the fields say. Decoders that take the first
  // frame's header for the stream's want its CRC bit to be the audio's.
  const FrameHeader header = FrameHeader()
                                 .WithVersion(fields.header.Version())
                                 .WithCrc(fields.header.HasCrc())
                                 .WithBitrateIndex(fields.header.BitrateIndex())
                                 .WithSampleRateIndex(fields.header.SampleRateIndex())
                                 .WithLastByteOf(fields.header);
  std::vector<uint8_t> frame(static_cast<size_t>(FrameLength(header)), 0);
  if (frame.size() >= 4) header.Write(frame.data());
  const size_t tag = VbrTagOffset(header);
  if (frame.size() < tag + kInfoTagBytes) return frame;
  std::memcpy(&frame[tag], fields.constantBitrate ? "Info" : "Xing", 4);
  PutBigEndian(&frame[tag + 4], kFramesFlag | kBytesFlag | kTableFlag | kQualityFlag, 4);
  PutBigEndian(&frame[tag + 8], fields.frameCount, 4);
  uint8_t* extension = &frame[tag + kLameExtensionOffset];
  if (fields.source != nullptr) {
    if (fields.source->hasQuality) PutBigEndian(&frame[tag + 116], fields.source->quality, 4);
    std::copy(fields.source->extension.begin(), fields.source->extension.end(), extension);
    // The loudness of the whole source says nothing sure about a part of it.
    std::fill_n(extension + kReplayGainAt, kReplayGainBytes, uint8_t{0});
    // ffmpeg and mpg123 take delay and padding behind "Lavf" and "Lavc" as well, other decoders
    // only behind "LAME" (and would play the hidden frames): the name written is always that.
    if (fields.source->Encoder().substr(0, 4) != "LAME") {
      std::fill_n(extension, kEncoderBytes, uint8_t{0});
      std::memcpy(extension, "LAME", 4);
    }
  } else {
    // Decoders such as ffmpeg read delay and padding only behind an encoder name they know.
    std::memcpy(extension, "LAME", 4);
    if (fields.constantBitrate) {
      extension[kMethodAt] = kConstantBitrateMethod;
      extension[kBitrateAt] =
          static_cast<uint8_t>(std::min<int>(Layer3FormatOf(header.Version()).bitrateKbps[header.BitrateIndex()], 255));
    }
  }
  const auto delay = static_cast<uint32_t>(std::clamp(fields.delay, 0, kMostDelayOrPadding));
  const auto padding = static_cast<uint32_t>(std::clamp(fields.padding, 0, kMostDelayOrPadding));
  PutBigEndian(extension + kDelayPaddingAt, delay << 12 | padding, 3);
  std::fill_n(extension + kMusicLengthAt, kLameExtensionBytes - kMusicLengthAt, uint8_t{0});
  // Zero replay gain and encoding flags in front of a bitrate byte of 128 to 131 kbps (or of a
  // delay of 2048 to 2111) read as a picture start code: ffmpeg then rates a short output as
  // H.263 as highly as MP3 and opens neither. A flags byte that is never zero breaks that run;
  // it says only how the encoder was set (here its psychoacoustic model), which no decoder uses.
  if (extension[kEncodingFlagsAt] == 0) extension[kEncodingFlagsAt] = kPsychoacousticFlag;
  if (header.HasCrc()) PutBigEndian(&frame[4], FrameCrc16(frame, SideInformationBytes(header)), 2);
  return frame;
}

void FinishInfoTagFrame(std::span<uint8_t> frame, std::span<const uint8_t> patch, uint32_t musicLength,
                        uint16_t musicCrc) {
  const size_t tag = frame.size() >= 4 ? VbrTagOffset(FrameHeader::Read(frame.data())) : VbrTagOffset(FrameHeader());
  if (frame.size() < tag + kInfoTagBytes) return;
  std::copy_n(patch.begin(), std::min<size_t>(patch.size(), 104), frame.begin() + static_cast<long>(tag + 12));
  uint8_t* extension = &frame[tag + kLameExtensionOffset];
  PutBigEndian(extension + kMusicLengthAt, musicLength, 4);
  SetInfoTagMusicCrc(frame, musicCrc);
}

void SetInfoTagMusicCrc(std::span<uint8_t> frame, uint16_t musicCrc) {
  const size_t tag = frame.size() >= 4 ? VbrTagOffset(FrameHeader::Read(frame.data())) : VbrTagOffset(FrameHeader());
  if (frame.size() < tag + kInfoTagBytes) return;
  uint8_t* extension = &frame[tag + kLameExtensionOffset];
  PutBigEndian(extension + kMusicCrcAt, musicCrc, 2);
  const size_t covered = tag + kLameExtensionOffset + kTagCrcAt;
  PutBigEndian(extension + kTagCrcAt, Crc16(frame.first(covered)), 2);
}

}  // namespace tarnwick
