// SPDX-License-Identifier: GPL-3.0-or-later
// A source file opened read-only, read at 64-bit offsets. Closed when the object goes away, so an
// analysis closes its file on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace tarnwick {

class SourceFile {
 public:
  // False when `path` is not a regular file or cannot be opened for reading.
  [[nodiscard]] bool Open(const std::string& path);
  bool IsOpen() const { return in_.is_open(); }
  int64_t Size() const { return size_; }
  // Reads exactly `count` bytes at `offset`; false on any shortfall (a read error, or a file that
  // shrank since it was opened).
  [[nodiscard]] bool ReadAt(int64_t offset, uint8_t* dest, size_t count);
  // The system's reason for the last failed Open or ReadAt.
  std::error_code LastError() const { return error_; }

 private:
  bool Fail(std::error_code error) {
    error_ = error;
    return false;
  }

  std::ifstream in_;
  int64_t size_ = 0;
  std::error_code error_;
};

}  // namespace tarnwick
