// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/source_file.h"

#include <filesystem>
#include <system_error>

namespace tarnwick {

bool SourceFile::Open(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return false;
  // Unbuffered: the scan reads in large chunks straight into its own buffer.
  in_.rdbuf()->pubsetbuf(nullptr, 0);
  in_.open(path, std::ios::binary);
  if (!in_.is_open()) return false;
  const std::streampos end = in_.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
  if (end == std::streampos(std::streamoff(-1))) {
    in_.close();
    return false;
  }
  size_ = static_cast<int64_t>(std::streamoff(end));
  return true;
}

bool SourceFile::ReadAt(int64_t offset, uint8_t* dest, size_t count) {
  if (!in_.is_open() || offset < 0) return false;
  if (count == 0) return true;
  const std::streampos at = in_.rdbuf()->pubseekpos(std::streamoff(offset), std::ios::in);
  if (at == std::streampos(std::streamoff(-1))) return false;
  size_t done = 0;
  while (done < count) {
    const std::streamsize got =
        in_.rdbuf()->sgetn(reinterpret_cast<char*>(dest + done), static_cast<std::streamsize>(count - done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace tarnwick
