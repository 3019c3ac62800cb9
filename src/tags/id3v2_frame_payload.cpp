// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_frame_payload.h"

#include "tags/id3v2_bytes.h"

namespace tarnwick {
namespace {

// Frame flags.
//   2.3: status %abc00000 (tag alter, file alter, read only), format %ijk00000 (compression,
//        encryption, grouping; a group byte follows the header).
//   2.4: status %0abc0000 (the same), format %0h00kmnp (grouping, compression, encryption,
//        unsynchronisation, data length indicator: group byte, then 4 synchsafe bytes).
namespace Flags23 {
constexpr uint8_t ReadOnly = 0x20;
constexpr uint8_t Compression = 0x80;
constexpr uint8_t Encryption = 0x40;
constexpr uint8_t Grouping = 0x20;
constexpr uint8_t Unknown = 0x1F;
}  // namespace Flags23
namespace Flags24 {
constexpr uint8_t ReadOnly = 0x10;
constexpr uint8_t Grouping = 0x40;
constexpr uint8_t Compression = 0x08;
constexpr uint8_t Encryption = 0x04;
constexpr uint8_t Unsynchronisation = 0x02;
constexpr uint8_t DataLength = 0x01;
constexpr uint8_t Unknown = 0xB0;
}  // namespace Flags24

Outcome Refuse(std::string why) { return Outcome::Failure(std::move(why)); }

Outcome ReadPayload23(std::span<const uint8_t> body, uint8_t format, FramePayload& out) {
  if (format & Flags23::Unknown) return Refuse("it has frame flags this program does not know");
  if (format & Flags23::Compression) return Refuse("it is compressed");
  if (format & Flags23::Encryption) return Refuse("it is encrypted");
  if (format & Flags23::Grouping) {
    if (body.empty()) return Refuse("its group byte is missing");
    out.groupPrefix.assign(body.begin(), body.begin() + 1);
    body = body.subspan(1);
  }
  out.content.assign(body.begin(), body.end());
  return Outcome::Success();
}

Outcome ReadPayload24(std::span<const uint8_t> body, uint8_t format, bool tagUnsynchronised, FramePayload& out) {
  if (format & Flags24::Unknown) return Refuse("it has frame flags this program does not know");
  if (format & Flags24::Compression) return Refuse("it is compressed");
  if (format & Flags24::Encryption) return Refuse("it is encrypted");
  const bool unsynchronised = tagUnsynchronised || (format & Flags24::Unsynchronisation);
  if (format & Flags24::Grouping) {
    // Whether the group byte lies inside the unsynchronised bytes is read differently by
    // different programs; it only matters for a group byte 0xFF.
    if (body.empty() || (unsynchronised && body[0] == 0xFF)) return Refuse("its group byte cannot be read");
    out.groupPrefix.assign(body.begin(), body.begin() + 1);
    body = body.subspan(1);
  }
  int64_t dataLength = -1;
  if (format & Flags24::DataLength) {
    if (body.size() < 4 || !IsSynchsafe(body.first(4))) return Refuse("its data length indicator cannot be read");
    dataLength = ReadSynchsafe(body.first(4));
    body = body.subspan(4);
  }
  if (unsynchronised) {
    out.content = ResynchronisedBytes(body);
  } else {
    out.content.assign(body.begin(), body.end());
  }
  if (dataLength >= 0 && static_cast<size_t>(dataLength) != out.content.size()) {
    return Refuse("its data length indicator does not match its data");
  }
  return Outcome::Success();
}

}  // namespace

Outcome ReadFramePayload(const Id3v2Tag& tag, const Id3v2Frame& frame, FramePayload& out) {
  out = FramePayload{};
  const auto body = tag.Body(frame);
  if (tag.major == 2) {
    out.content.assign(body.begin(), body.end());
    return Outcome::Success();
  }
  if (tag.major == 3) return ReadPayload23(body, frame.formatFlags, out);
  return ReadPayload24(body, frame.formatFlags, tag.framesUnsynchronised, out);
}

std::vector<uint8_t> WriteFrame(const Id3v2Tag& tag, const Id3v2Frame& frame, const FramePayload& payload,
                                std::span<const uint8_t> content) {
  std::vector<uint8_t> body(payload.groupPrefix);
  uint8_t status = frame.statusFlags;
  if (tag.major == 4) {
    // A changed frame is no longer what a read-only flag (say, for a signature) vouched for.
    status &= static_cast<uint8_t>(~Flags24::ReadOnly);
    if (frame.formatFlags & Flags24::DataLength) {
      if (content.size() > kLargestSynchsafe) return {};
      AppendSynchsafe(body, static_cast<uint32_t>(content.size()));
    }
    if (tag.framesUnsynchronised || (frame.formatFlags & Flags24::Unsynchronisation)) {
      std::vector<uint8_t> data;
      AppendUnsynchronised(data, content);
      // A last 0xFF before padding would pair with its first zero.
      if (!data.empty() && data.back() == 0xFF) data.push_back(0x00);
      body.insert(body.end(), data.begin(), data.end());
    } else {
      body.insert(body.end(), content.begin(), content.end());
    }
  } else {
    status &= static_cast<uint8_t>(~Flags23::ReadOnly);
    body.insert(body.end(), content.begin(), content.end());
  }

  std::vector<uint8_t> out(frame.id.begin(), frame.id.end());
  switch (tag.sizeCoding) {
    case FrameSizeCoding::Plain24:
      if (body.size() > 0xFFFFFF) return {};
      AppendBigEndian(out, static_cast<uint32_t>(body.size()), 3);
      break;
    case FrameSizeCoding::Plain32:
      if (body.size() > 0xFFFFFFFFu) return {};
      AppendBigEndian(out, static_cast<uint32_t>(body.size()), 4);
      break;
    case FrameSizeCoding::Synchsafe:
      if (body.size() > kLargestSynchsafe) return {};
      AppendSynchsafe(out, static_cast<uint32_t>(body.size()));
      break;
  }
  if (tag.major >= 3) {
    out.push_back(status);
    out.push_back(frame.formatFlags);
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace tarnwick
