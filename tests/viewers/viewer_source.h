// SPDX-License-Identifier: GPL-3.0-or-later
// The viewers read the loaded file through its source. The tests hand them the file at a path
// opened as a load opens it; a path that cannot be opened stands for a file whose bytes are gone
// (a source that reads nothing).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "engine/source_file.h"

namespace tarnwick::testing {

inline std::shared_ptr<const ByteSource> ViewerSource(const std::string& path) {
  std::shared_ptr<const SourceFile> file;
  if (SourceFile::Open(path, file).Ok()) return file;
  return std::make_shared<MemorySource>(std::vector<uint8_t>{});
}

}  // namespace tarnwick::testing
