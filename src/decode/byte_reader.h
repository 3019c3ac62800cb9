// SPDX-License-Identifier: GPL-3.0-or-later
// Where the decoder takes a file's bytes from: the loaded source, or bytes in memory (tests,
// fuzzing). The decoder reads only the frames it decodes and their priming frames through it.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <system_error>

#include "engine/source_file.h"

namespace tarnwick {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Exactly dest.size() bytes at `offset`; false on any shortfall.
  [[nodiscard]] virtual bool ReadAt(int64_t offset, std::span<uint8_t> dest) const = 0;
  // The system's reason for the last failed read, when there is one.
  virtual std::error_code ReadError() const { return {}; }
};

class MemoryByteReader final : public ByteReader {
 public:
  explicit MemoryByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ReadAt(int64_t offset, std::span<uint8_t> dest) const override {
    if (offset < 0 || static_cast<uint64_t>(offset) > bytes_.size() ||
        dest.size() > bytes_.size() - static_cast<size_t>(offset)) {
      return false;
    }
    if (!dest.empty()) std::memcpy(dest.data(), bytes_.data() + offset, dest.size());
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

class SourceFileReader final : public ByteReader {
 public:
  explicit SourceFileReader(const SourceFile& file) : file_(file) {}
  bool ReadAt(int64_t offset, std::span<uint8_t> dest) const override {
    return file_.ReadAt(offset, dest.data(), dest.size());
  }
  std::error_code ReadError() const override { return file_.LastError(); }

 private:
  const SourceFile& file_;
};

}  // namespace tarnwick
