// SPDX-License-Identifier: GPL-3.0-or-later
// Where the blocks around the audio lie in the source file. Offsets and sizes are 64-bit so that
// files of 2 GiB and more are described correctly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

// The blocks around the audio, in the order an output holds them (the first two in the order
// they stand in the source) and the analysis lists them.
enum class SourceBlock : uint8_t { Id3v2, Riff, UnknownHeader, UnknownFooter, Lyrics3, Id3v1 };
inline constexpr size_t kSourceBlockCount = 6;
inline constexpr std::array<SourceBlock, kSourceBlockCount> kSourceBlocks = {
    SourceBlock::Id3v2,         SourceBlock::Riff,    SourceBlock::UnknownHeader,
    SourceBlock::UnknownFooter, SourceBlock::Lyrics3, SourceBlock::Id3v1};

// One value per block, looked up by the block. Built empty and filled by name, never by position.
template <typename T>
class BlockTable {
 public:
  constexpr BlockTable() = default;
  constexpr T& operator[](SourceBlock block) { return items_[static_cast<size_t>(block)]; }
  constexpr const T& operator[](SourceBlock block) const { return items_[static_cast<size_t>(block)]; }
  constexpr bool operator==(const BlockTable&) const = default;

 private:
  std::array<T, kSourceBlockCount> items_{};
};

// How texts name a block.
constexpr std::string_view BlockTitle(SourceBlock block) {
  switch (block) {
    case SourceBlock::Id3v2: return "ID3v2 tag";
    case SourceBlock::Riff: return "RIFF header";
    case SourceBlock::UnknownHeader: return "unknown header data";
    case SourceBlock::UnknownFooter: return "unknown footer data";
    case SourceBlock::Lyrics3: return "Lyrics3 tag";
    case SourceBlock::Id3v1: return "ID3v1 tag";
  }
  return {};
}

// How the command line names a block.
constexpr std::string_view BlockKey(SourceBlock block) {
  switch (block) {
    case SourceBlock::Id3v2: return "id3v2";
    case SourceBlock::Riff: return "riff";
    case SourceBlock::UnknownHeader: return "unknown-header";
    case SourceBlock::UnknownFooter: return "unknown-footer";
    case SourceBlock::Lyrics3: return "lyrics3";
    case SourceBlock::Id3v1: return "id3v1";
  }
  return {};
}

struct BlockPlace {
  bool found = false;
  int64_t offset = 0;
  int64_t size = 0;
  constexpr bool operator==(const BlockPlace&) const = default;
};

// Nothing found. The blocks behind the audio are looked for from the end of the file and stand
// at offset -1 until they are found.
constexpr BlockTable<BlockPlace> NoBlocksFound() {
  BlockTable<BlockPlace> blocks;
  blocks[SourceBlock::Lyrics3].offset = -1;
  blocks[SourceBlock::Id3v1].offset = -1;
  return blocks;
}

struct SourceLayout {
  int64_t FileSize = 0;
  // Lyrics3: offset and size run from "LYRICSBEGIN" up to and including the end marker. ID3v2:
  // header, body and a footer's 10 bytes. RIFF: "RIFF" up to 8 bytes past the "data" chunk name.
  BlockTable<BlockPlace> Blocks = NoBlocksFound();
  uint8_t Lyrics3Version = 0;        // 0 none, 1 "LYRICSEND", 2 "LYRICS200"
  int64_t Lyrics3MarkerOffset = -1;  // offset of the 9-byte end marker
  int64_t ScanStart = 0;             // right behind the last header block
  int64_t FirstFrameOffset = 0;
  // KnownTag bits (engine/known_tags.h) when the unknown data is exactly such tags, else 0.
  uint8_t UnknownHeaderTags = 0;
  uint8_t UnknownFooterTags = 0;

  bool Found(SourceBlock block) const { return Blocks[block].found; }
  bool operator==(const SourceLayout&) const = default;
};

}  // namespace tarnwick
