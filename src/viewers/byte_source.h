// SPDX-License-Identifier: GPL-3.0-or-later
// Random access to the bytes a viewer reads: the loaded file through its own read-only handle,
// or a buffer (tests, fuzzing). A read either fills the whole span or fails.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>

namespace tarnwick {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Size in bytes, or -1 when it cannot be known (the file could not be opened).
  virtual int64_t Size() = 0;
  // Fills `out` from `offset`; false when any of those bytes is missing or unreadable.
  virtual bool ReadAt(int64_t offset, std::span<uint8_t> out) = 0;
};

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  bool ReadAt(int64_t offset, std::span<uint8_t> out) override;

 private:
  std::span<const uint8_t> bytes_;
};

// Opened read-only on construction, closed with the object. Offsets are 64-bit.
class FileBytes final : public ByteSource {
 public:
  explicit FileBytes(const std::string& path);
  bool IsOpen() const { return in_.is_open(); }
  int64_t Size() override { return size_; }
  bool ReadAt(int64_t offset, std::span<uint8_t> out) override;

 private:
  std::ifstream in_;
  int64_t size_ = -1;
};

}  // namespace tarnwick
