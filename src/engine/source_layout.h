// SPDX-License-Identifier: GPL-3.0-or-later
// Where the blocks around the audio lie in the source file. Offsets and sizes are 64-bit so that
// files of 2 GiB and more are described correctly.
#pragma once

#include <cstdint>

namespace tarnwick {

struct SourceLayout {
  int64_t FileSize = 0;
  uint8_t Lyrics3Version = 0;         // 0 none, 1 "LYRICSEND", 2 "LYRICS200"
  int64_t Lyrics3MarkerOffset = -1;   // offset of the 9-byte end marker
  bool Lyrics3Found = false;          // "LYRICSBEGIN" found in front of the marker
  int64_t Lyrics3Offset = -1;
  int64_t Lyrics3Size = 0;            // "LYRICSBEGIN" up to and including the end marker
  bool Id3v1Found = false;
  int64_t Id3v1Offset = -1;
  int64_t Id3v1Size = 0;
  bool Id3v2Found = false;
  int64_t Id3v2Offset = 0;
  int64_t Id3v2Size = 0;              // header, body and a footer's 10 bytes
  bool RiffFound = false;
  int64_t RiffOffset = 0;
  int64_t RiffSize = 0;               // "RIFF" up to 8 bytes past the "data" chunk name
  int64_t ScanStart = 0;              // right behind the last header block
  int64_t FirstFrameOffset = 0;
  bool UnknownHeaderFound = false;
  int64_t UnknownHeaderOffset = 0;
  int64_t UnknownHeaderSize = 0;
  bool UnknownFooterFound = false;
  int64_t UnknownFooterOffset = 0;
  int64_t UnknownFooterSize = 0;
  // KnownTag bits (engine/known_tags.h) when the unknown data is exactly such tags, else 0.
  uint8_t UnknownHeaderTags = 0;
  uint8_t UnknownFooterTags = 0;
};

}  // namespace tarnwick
