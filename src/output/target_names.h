// SPDX-License-Identifier: GPL-3.0-or-later
// Where a trimmed file goes: the save-as modes of one file and the six modes of a batch.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// Save-as mode of the single-file Save (option bits 2 and 3).
namespace SaveAsMode {
inline constexpr uint8_t Prompt = 0;         // the user picks the target in a dialog
inline constexpr uint8_t AppendOne = 4;      // "song (1).mp3"
inline constexpr uint8_t AppendTrimmed = 8;  // "song trimmed.mp3"
inline constexpr uint8_t SameNameDir = 12;   // the same file name in another folder
}  // namespace SaveAsMode

// Batch save mode, as the batch prompt sets it.
namespace BatchSaveMode {
inline constexpr uint8_t Cancelled = 0;
inline constexpr uint8_t AppendOne = 1;      // "song (1).mp3"
inline constexpr uint8_t AppendTrimmed = 2;  // "song.trimmed.mp3"
inline constexpr uint8_t BatchDir = 3;
inline constexpr uint8_t LastSaveDir = 4;
inline constexpr uint8_t SameNameDir = 5;
inline constexpr uint8_t Overwrite = 6;  // the source itself, replaced through the temporary file
}  // namespace BatchSaveMode

// The suffix of the file written first when the target already exists.
inline constexpr const char* kTemporarySuffix = ".mmtmpmp3";

// Target of the single-file Save in modes 4, 8 and 12; empty for the prompt mode.
std::string SaveAsTarget(uint8_t saveAsMode, const std::string& source, const std::string& sameNameDir);

struct BatchFolders {
  std::string batchSaveDir;
  std::string lastSaveDir;
  std::string sameNameDir;
};

// Target of `source` in batch mode 1..6; empty for any other mode. Modes 1 and 2 look for the
// last point in the file name only, so a dotted folder never moves the output elsewhere; a name
// without a point gets the suffix appended.
std::string BatchTarget(uint8_t batchSaveMode, const std::string& source, const BatchFolders& folders);

// The file-name part of a path (everything behind the last "/").
std::string FileNamePart(const std::string& path);

}  // namespace tarnwick
