// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/target_names.h"

#include "common/paths.h"

namespace tarnwick {
namespace {

// Split's three parts always join back to the whole path: folder + stem + ext.
struct SplitPath {
  std::string folder;  // with its trailing separator, or empty
  std::string stem;    // file name without extension
  std::string ext;     // extension with its point, or empty
};

// The extension starts at the last point of the file name (".mp3" alone is all extension).
SplitPath Split(const std::string& path) {
  const size_t slash = path.rfind(kPathSeparator);
  SplitPath parts;
  // The folder keeps its separator, so a path without one has an empty folder and later
  // concatenation needs no separator of its own.
  parts.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The point is searched in the name only, so a point inside the folder never splits the path.
  const size_t point = name.rfind('.');
  if (point == std::string::npos) {
    parts.stem = name;
  } else {
    parts.stem = name.substr(0, point);
    parts.ext = name.substr(point);
  }
  return parts;
}

}  // namespace

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind(kPathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SaveAsTarget(uint8_t saveAsMode, const std::string& source, const std::string& sameNameDir) {
  const SplitPath parts = Split(source);
  // Only bits 2 and 3 count, so other option bits stored in the same byte leave the choice
  // unchanged; 0 (Prompt) falls to the empty default.
  switch (saveAsMode & 12) {
    case SaveAsMode::AppendOne: return parts.folder + parts.stem + " (1)" + parts.ext;
    case SaveAsMode::AppendTrimmed: return parts.folder + parts.stem + " trimmed" + parts.ext;
    case SaveAsMode::SameNameDir: return WithTrailingSeparator(sameNameDir) + FileNamePart(source);
    default: return {};
  }
}

std::string BatchTarget(uint8_t batchSaveMode, const std::string& source, const BatchFolders& folders) {
  const SplitPath parts = Split(source);
  switch (batchSaveMode) {
    case BatchSaveMode::AppendOne: return parts.folder + parts.stem + " (1)" + parts.ext;
    // The batch suffix is ".trimmed", where the single-file mode 8 adds " trimmed": "song.mp3"
    // becomes "song.trimmed.mp3".
    case BatchSaveMode::AppendTrimmed: return parts.folder + parts.stem + ".trimmed" + parts.ext;
    case BatchSaveMode::BatchDir: return WithTrailingSeparator(folders.batchSaveDir) + FileNamePart(source);
    case BatchSaveMode::LastSaveDir: return WithTrailingSeparator(folders.lastSaveDir) + FileNamePart(source);
    case BatchSaveMode::SameNameDir: return WithTrailingSeparator(folders.sameNameDir) + FileNamePart(source);
    // The source path comes back unchanged, so the output replaces the file it was read from.
    case BatchSaveMode::Overwrite: return source;
    default: return {};
  }
}

}  // namespace tarnwick
