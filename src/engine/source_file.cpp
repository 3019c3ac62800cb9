// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/source_file.h"

#include "common/outcome.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarnwick {

bool SourceFile::Open(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) return Fail(ec);
  if (std::filesystem::is_directory(status)) return Fail(std::make_error_code(std::errc::is_a_directory));
  if (!std::filesystem::is_regular_file(status)) return Fail(NotARegularFile());
  // Unbuffered: the scan reads in large chunks straight into its own buffer.
  in_.rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  in_.open(path, std::ios::binary);
  if (!in_.is_open()) return Fail(errno != 0 ? std::error_code(errno, std::generic_category())
                                             : std::make_error_code(std::errc::io_error));
  const std::streampos end = in_.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
  if (end == std::streampos(std::streamoff(-1))) {
    in_.close();
    return Fail(std::make_error_code(std::errc::io_error));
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
    // Nothing more although the size said so: the file shrank since it was opened.
    if (got <= 0) return Fail(std::make_error_code(std::errc::io_error));
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace tarnwick
