// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_tag_writer.h"

#include <algorithm>

#include "tags/id3v2_bytes.h"

namespace tarnwick {
namespace {

// The frames area twice: as it goes into the tag (the tag's unsynchronisation applied) and as a
// reader sees it (what the 2.3 CRC covers).
struct WrittenFrames {
  std::vector<uint8_t> stored;
  std::vector<uint8_t> stream;
};

WrittenFrames WriteFrames(std::span<const uint8_t> original, const Id3v2Tag& tag, const std::vector<FrameEdit>& edits) {
  WrittenFrames out;
  for (size_t i = 0; i < tag.frames.size(); ++i) {
    const Id3v2Frame& frame = tag.frames[i];
    const FrameEdit& edit = edits[i];
    if (edit.kind == FrameEdit::Kind::Drop) continue;
    if (edit.kind == FrameEdit::Kind::Keep) {
      // A frame starts with its identifier's letter, which never pairs with a 0xFF before it.
      const auto stored = StoredFrame(original, frame);
      out.stored.insert(out.stored.end(), stored.begin(), stored.end());
      const auto stream = tag.FrameBytes(frame);
      out.stream.insert(out.stream.end(), stream.begin(), stream.end());
      continue;
    }
    if (tag.tagUnsynchronised) {
      AppendUnsynchronised(out.stored, edit.frame);
    } else {
      out.stored.insert(out.stored.end(), edit.frame.begin(), edit.frame.end());
    }
    out.stream.insert(out.stream.end(), edit.frame.begin(), edit.frame.end());
  }
  return out;
}

// 2.3 extended header with a new padding size and CRC: size[4] flags[2] padding[4] crc[4]?
std::vector<uint8_t> ExtendedHeader23(const Id3v2Tag& tag, uint32_t paddingBytes, std::span<const uint8_t> frames) {
  const auto old = tag.ExtendedHeader();
  std::vector<uint8_t> out(old.begin(), old.begin() + 6);
  AppendBigEndian(out, paddingBytes, 4);
  if (old.size() == 14) AppendBigEndian(out, Crc32(frames), 4);
  return out;
}

// 2.4: the CRC's data, when there is one, follows the length byte 5 behind the update flag's.
void SetCrc24(std::vector<uint8_t>& extended, uint32_t crc) {
  const uint8_t flags = extended[5];
  if (!(flags & 0x20)) return;
  const size_t at = 6 + ((flags & 0x40) ? 1 : 0) + 1;
  extended[at] = static_cast<uint8_t>((crc >> 28) & 0x0F);
  for (size_t k = 1; k < 5; ++k) extended[at + k] = static_cast<uint8_t>((crc >> (28 - 7 * k)) & 0x7F);
}

// The padding that keeps the tag at its old size, or none where the content no longer fits. A
// tag with a footer and no padding had none on purpose (the format forbids it there).
size_t PaddingFor(const Id3v2Tag& tag, size_t originalSize, size_t contentBytes) {
  if (tag.hasFooter && tag.StoredPaddingBytes() == 0) return 0;
  return originalSize > contentBytes ? originalSize - contentBytes : 0;
}

}  // namespace

std::vector<uint8_t> WriteId3v2Tag(std::span<const uint8_t> original, const Id3v2Tag& tag,
                                   const std::vector<FrameEdit>& edits) {
  const WrittenFrames frames = WriteFrames(original, tag, edits);
  const size_t framing = kId3v2HeaderBytes + (tag.hasFooter ? kId3v2HeaderBytes : 0);

  std::vector<uint8_t> extended;
  size_t padding = 0;
  if (tag.major == 3 && tag.extendedHeaderBytes > 0) {
    // The padding size is inside the unsynchronised extended header, so its stored length can
    // depend on the padding it announces: settle in a few rounds.
    padding = PaddingFor(tag, original.size(), framing + tag.extendedHeaderBytes + frames.stored.size());
    for (int round = 0; round < 4; ++round) {
      const std::vector<uint8_t> plain = ExtendedHeader23(tag, static_cast<uint32_t>(padding), frames.stream);
      extended.clear();
      if (tag.tagUnsynchronised) {
        AppendUnsynchronised(extended, plain);
      } else {
        extended = plain;
      }
      const size_t next = PaddingFor(tag, original.size(), framing + extended.size() + frames.stored.size());
      if (next == padding) break;
      padding = next;
    }
  } else {
    const auto old = tag.ExtendedHeader();
    extended.assign(old.begin(), old.end());
    padding = PaddingFor(tag, original.size(), framing + extended.size() + frames.stored.size());
  }

  std::vector<uint8_t> body = extended;
  body.insert(body.end(), frames.stored.begin(), frames.stored.end());
  body.resize(body.size() + padding, 0);
  // The last byte of an unsynchronised tag must not be 0xFF (the audio's sync would follow).
  if (tag.tagUnsynchronised && !body.empty() && body.back() == 0xFF) body.push_back(0x00);
  if (tag.major == 4 && !extended.empty()) {
    std::vector<uint8_t> newExtended(extended);
    SetCrc24(newExtended, Crc32(std::span(body).subspan(extended.size())));
    std::copy(newExtended.begin(), newExtended.end(), body.begin());
  }
  if (body.size() > kLargestSynchsafe) return {};

  std::vector<uint8_t> header(tag.header.begin(), tag.header.begin() + 6);
  AppendSynchsafe(header, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> out(header);
  out.insert(out.end(), body.begin(), body.end());
  if (tag.hasFooter) {
    out.insert(out.end(), {'3', 'D', 'I'});
    out.insert(out.end(), header.begin() + 3, header.end());
  }
  return out;
}

}  // namespace tarnwick
