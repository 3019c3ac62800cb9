// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/data_viewer.h"

#include <algorithm>
#include <vector>

#include "common/unicode_text.h"
#include "engine/known_tags.h"

namespace tarnwick {
namespace {

enum class DataKind { EightBit, Utf16LittleEndian, Utf16BigEndian };

// Needs at least two bytes, which DataToText ensures. A byte-order mark decides first; otherwise
// only the first six bytes are tested, so "A\0B\0C\0" reads as little-endian and a text shorter
// than six bytes without a mark stays 8-bit.
DataKind GuessKind(std::span<const uint8_t> b) {
  if (b[0] == 254 && b[1] == 255) return DataKind::Utf16BigEndian;
  if (b[0] == 255 && b[1] == 254) return DataKind::Utf16LittleEndian;
  if (b.size() > 5) {
    const bool evenSet = b[0] != 0 && b[2] != 0 && b[4] != 0;
    const bool oddSet = b[1] != 0 && b[3] != 0 && b[5] != 0;
    const bool evenZero = b[0] == 0 && b[2] == 0 && b[4] == 0;
    const bool oddZero = b[1] == 0 && b[3] == 0 && b[5] == 0;
    if (evenSet && oddZero) return DataKind::Utf16LittleEndian;
    if (oddSet && evenZero) return DataKind::Utf16BigEndian;
  }
  return DataKind::EightBit;
}

// Every pair is one unit (an odd last byte is dropped); a zero unit shows as a blank and a
// byte-order mark stays in the text.
std::string Utf16DataText(std::span<const uint8_t> b, bool bigEndian) {
  std::u16string units;
  units.reserve(b.size() / 2);
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    // Pairs the bytes in the guessed order: 0x41 0x00 gives U+0041 little-endian but U+4100
    // big-endian.
    const auto unit = static_cast<char16_t>(bigEndian ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i]);
    units.push_back(unit == 0 ? u' ' : unit);
  }
  return Utf16ToUtf8(units);
}

std::string EightBitDataText(std::span<const uint8_t> b) {
  std::string out;
  out.reserve(b.size());
  for (const uint8_t c : b) {
    // Zero shows as a blank and a line feed as CR LF; other bytes below 32, carriage return among
    // them, are dropped, so a CR LF pair in the data still gives one line break.
    if (c == 0) {
      out += ' ';
    } else if (c == 10) {
      out += "\r\n";
    } else if (c >= 32) {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// A block that is exactly known tags starts with a line that names them.
ViewerOutcome NamingKnownTags(ViewerOutcome outcome, uint8_t tags) {
  // Only an outcome with a box gets the line, so Nothing() and the read error pass through
  // unchanged, and a tags value of 0 adds nothing.
  if (outcome.box && tags != 0) outcome.box->text = KnownTagNames(tags) + "\r\n" + outcome.box->text;
  return outcome;
}

}  // namespace

std::string DataToText(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() == 1) return Windows1252ToUtf8(bytes);
  switch (GuessKind(bytes)) {
    case DataKind::Utf16LittleEndian: return Utf16DataText(bytes, false);
    case DataKind::Utf16BigEndian: return Utf16DataText(bytes, true);
    case DataKind::EightBit: break;
  }
  return EightBitDataText(bytes);
}

ViewerOutcome ShowDataBlock(const ByteSource& source, int64_t offset, int64_t size, const std::string& caption) {
  // A size of 0 or less gives Nothing(); a larger one reads at most 1024 bytes.
  const int64_t count = std::min<int64_t>(size, kDataBlockShownBytes);
  if (count <= 0) return ViewerOutcome::Nothing();
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  // Any failed read, or a source no longer Unchanged(), gives the read error, never partial text.
  if (!source.Unchanged() || !source.ReadAt(offset, bytes).Ok()) return ViewerOutcome::ReadError();
  std::string text = DataToText(bytes);
  // The note follows only a size above 1024, so a block of exactly 1024 bytes shows whole.
  if (size > static_cast<int64_t>(kDataBlockShownBytes)) text += "\r\n- over 1 KB, truncated -";
  return ViewerOutcome::Box(std::move(text), MessageStyle::Information, caption);
}

ViewerOutcome ViewUnknownHeader(const ByteSource& source, const SourceLayout& layout) {
  // Blocks is indexed by block kind; a block that was not found gives Nothing() before any read.
  const BlockPlace& block = layout.Blocks[SourceBlock::UnknownHeader];
  if (!block.found) return ViewerOutcome::Nothing();
  return NamingKnownTags(ShowDataBlock(source, block.offset, block.size, kUnknownHeaderCaption),
                         layout.UnknownHeaderTags);
}

ViewerOutcome ViewUnknownFooter(const ByteSource& source, const SourceLayout& layout) {
  const BlockPlace& block = layout.Blocks[SourceBlock::UnknownFooter];
  if (!block.found) return ViewerOutcome::Nothing();
  return NamingKnownTags(ShowDataBlock(source, block.offset, block.size, kUnknownFooterCaption),
                         layout.UnknownFooterTags);
}

}  // namespace tarnwick
