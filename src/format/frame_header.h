// SPDX-License-Identifier: GPL-3.0-or-later
// The four bytes that open every MPEG audio frame, with a name for each field. Whatever reads or
// makes a header goes through this class: no other code shifts header bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick {

// The header's two version bits.
enum class MpegVersion : uint8_t { Mpeg25 = 0, Reserved = 1, Mpeg2 = 2, Mpeg1 = 3 };
// The header's two layer bits.
enum class MpegLayer : uint8_t { Reserved = 0, Layer3 = 1, Layer2 = 2, Layer1 = 3 };

inline constexpr uint8_t kMonoChannelMode = 3;

//   AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
//   A sync (all ones)     B version            C layer       D no-CRC (0: a CRC-16 follows)
//   E bitrate index       F sample-rate index  G padding     H private
//   I channel mode        J mode extension     K copyright   L original   M emphasis
// A default header is MPEG-1 Layer III without CRC, every other field 0: the frames the writer
// makes start from it.
class FrameHeader {
 public:
  constexpr FrameHeader() = default;

  // The header in bytes[0..3].
  static FrameHeader Read(const uint8_t* bytes) {
    FrameHeader header;
    std::memcpy(header.bytes_.data(), bytes, 4);
    return header;
  }
  // True when the two bytes at `bytes` open with the 11-bit sync: where a frame may start.
  static constexpr bool SyncAt(const uint8_t* bytes) { return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0; }

  constexpr void Write(uint8_t* out) const {
    for (size_t k = 0; k < 4; ++k) out[k] = bytes_[k];
  }
  constexpr uint8_t Byte(size_t k) const { return bytes_[k]; }
  constexpr uint32_t Bits() const {
    return uint32_t{bytes_[0]} << 24 | uint32_t{bytes_[1]} << 16 | uint32_t{bytes_[2]} << 8 | bytes_[3];
  }

  constexpr bool HasSync() const { return SyncAt(bytes_.data()); }
  constexpr MpegVersion Version() const { return static_cast<MpegVersion>(Field(19, 2)); }
  constexpr MpegLayer Layer() const { return static_cast<MpegLayer>(Field(17, 2)); }
  constexpr bool HasCrc() const { return Field(16, 1) == 0; }
  constexpr uint8_t BitrateIndex() const { return Field(12, 4); }     // 0 free format, 15 invalid
  constexpr uint8_t SampleRateIndex() const { return Field(10, 2); }  // 3 reserved
  constexpr bool Padding() const { return Field(9, 1) != 0; }
  constexpr bool Private() const { return Field(8, 1) != 0; }
  constexpr uint8_t ChannelMode() const { return Field(6, 2); }  // 0 stereo, 1 joint, 2 dual, 3 mono
  constexpr bool IsMono() const { return ChannelMode() == kMonoChannelMode; }
  constexpr uint8_t ModeExtension() const { return Field(4, 2); }
  constexpr bool Copyright() const { return Field(3, 1) != 0; }
  constexpr bool Original() const { return Field(2, 1) != 0; }
  constexpr uint8_t Emphasis() const { return Field(0, 2); }

  // The mode extension where it stands in the last byte (bits 5-4): frame records and the file
  // summary keep it so.
  constexpr uint8_t ModeExtensionInPlace() const { return static_cast<uint8_t>(bytes_[3] & kModeExtensionInPlace); }
  // Bitrate, sample-rate and padding bits (EEEEFFG) as one number below 128: all a frame's length
  // depends on besides the version.
  constexpr uint8_t LengthKey() const { return Field(9, 7); }

  // Sync, the version bits and layer 01 (Layer III) as the second byte has them (CRC bit clear):
  // the scan compares every candidate's first two bytes with this for the file's version.
  static constexpr uint8_t Layer3SecondByte(MpegVersion version) {
    return static_cast<uint8_t>(0xE2 | static_cast<uint8_t>(version) << 3);
  }
  // The kind of frame the scan keeps and the writer makes: sync, `version`, layer 01. The scan
  // asks this and the next for every frame, so both compare whole bytes.
  constexpr bool IsLayer3Of(MpegVersion version) const {
    return bytes_[0] == 0xFF && (bytes_[1] & 0xFE) == Layer3SecondByte(version);
  }
  constexpr bool IsMpeg1Layer3() const { return IsLayer3Of(MpegVersion::Mpeg1); }
  // Layer III of MPEG-1, 2 or 2.5: a frame whose side information the analysis can read.
  constexpr bool IsLayer3() const {
    return HasSync() && Layer() == MpegLayer::Layer3 && Version() != MpegVersion::Reserved;
  }
  // Neither the invalid bitrate index 15 nor the reserved sample-rate index 3.
  constexpr bool HasValidIndexes() const { return (bytes_[2] & 0xF0) != 0xF0 && (bytes_[2] & 0x0C) != 0x0C; }

  constexpr FrameHeader WithVersion(MpegVersion version) const { return With(19, 2, static_cast<uint8_t>(version)); }
  constexpr FrameHeader WithCrc(bool crc) const { return With(16, 1, crc ? 0 : 1); }
  constexpr FrameHeader WithBitrateIndex(uint8_t index) const { return With(12, 4, index); }
  constexpr FrameHeader WithSampleRateIndex(uint8_t index) const { return With(10, 2, index); }
  constexpr FrameHeader WithPadding(bool padding) const { return With(9, 1, padding ? 1 : 0); }
  constexpr FrameHeader WithChannelMode(uint8_t mode) const { return With(6, 2, mode); }
  constexpr FrameHeader WithModeExtensionInPlace(uint8_t bits) const { return With(4, 2, bits >> 4); }
  constexpr FrameHeader WithOriginal(bool original) const { return With(2, 1, original ? 1 : 0); }
  // The copyright, original and emphasis bits of `audio`: decoders that compare neighbouring
  // headers take a made frame with the same marks as the audio beside it for part of the stream.
  constexpr FrameHeader WithMarksOf(FrameHeader audio) const {
    FrameHeader header = *this;
    header.bytes_[3] = static_cast<uint8_t>((header.bytes_[3] & ~kMarks) | (audio.bytes_[3] & kMarks));
    return header;
  }
  // The last byte's fields (channel mode, mode extension, copyright, original, emphasis) of
  // `audio`: a frame made beside audio frames matches them there.
  constexpr FrameHeader WithLastByteOf(FrameHeader audio) const {
    FrameHeader header = *this;
    header.bytes_[3] = audio.bytes_[3];
    return header;
  }

  constexpr bool operator==(const FrameHeader&) const = default;

 private:
  static constexpr uint8_t kModeExtensionInPlace = 0x30;
  static constexpr uint8_t kMarks = 0x0F;  // copyright, original, emphasis

  // The field `width` bits wide whose lowest bit is bit `shift` of the picture above (bit 0 the
  // last one). The header is kept as its bytes, as it stands in a file: a field is then one byte
  // and a shift, which keeps the scan's decoding of every frame as cheap as reading bytes.
  static constexpr size_t ByteOf(int shift) { return static_cast<size_t>(3 - shift / 8); }
  constexpr uint8_t Field(int shift, int width) const {
    return static_cast<uint8_t>((bytes_[ByteOf(shift)] >> (shift % 8)) & ((1u << width) - 1));
  }
  constexpr FrameHeader With(int shift, int width, unsigned value) const {
    const auto mask = static_cast<uint8_t>(((1u << width) - 1) << (shift % 8));
    FrameHeader header = *this;
    uint8_t& byte = header.bytes_[ByteOf(shift)];
    byte = static_cast<uint8_t>((byte & ~mask) | ((value << (shift % 8)) & mask));
    return header;
  }

  // MPEG-1 Layer III without CRC.
  std::array<uint8_t, 4> bytes_ = {0xFF, 0xFB, 0x00, 0x00};
};

}  // namespace tarnwick
