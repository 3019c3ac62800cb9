// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/byte_source.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Testing offset <= size before subtracting keeps size - offset non-negative for the unsigned cast
// and avoids overflowing offset + count; a size of -1 fails every read.
bool InRange(int64_t offset, size_t count, int64_t size) {
  return offset >= 0 && size >= 0 && offset <= size && static_cast<uint64_t>(size - offset) >= count;
}

}  // namespace

bool MemoryBytes::ReadAt(int64_t offset, std::span<uint8_t> out) {
  if (!InRange(offset, out.size(), Size())) return false;
  std::copy_n(bytes_.begin() + offset, out.size(), out.begin());
  return true;
}

FileBytes::FileBytes(const std::string& path) : in_(path, std::ios::binary) {
  if (!in_.is_open()) return;
  in_.seekg(0, std::ios::end);
  const std::streamoff end = in_.tellg();
  // When the end cannot be told, closing makes IsOpen false and leaves size_ at -1.
  if (!in_ || end < 0) {
    in_.close();
    return;
  }
  size_ = static_cast<int64_t>(end);
}

bool FileBytes::ReadAt(int64_t offset, std::span<uint8_t> out) {
  if (!IsOpen() || !InRange(offset, out.size(), size_)) return false;
  if (out.empty()) return true;
  // clear() drops eof and fail bits left by an earlier read, which would otherwise make seekg and
  // read do nothing.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return in_.gcount() == static_cast<std::streamsize>(out.size());
}

}  // namespace tarnwick
