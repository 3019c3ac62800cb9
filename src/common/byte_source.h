// SPDX-License-Identifier: GPL-3.0-or-later
// Where every reader of a loaded file takes its bytes from: the frame scan, the block detection,
// the silence checks, the decoder, the exact output, the music CRC, the writers and the viewers all
// read through this one interface. A source is a file opened once (engine/source_file.h), bytes in
// memory (tests, fuzzing) or whatever a front end brings (a browser's File).
//
// Reads name their offset, so no position is shared: several threads may read one source at once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/outcome.h"

namespace tarnwick {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The size in bytes, as it was when the source was opened.
  virtual int64_t Size() const = 0;
  // Fills `dest` with the bytes at `offset`: all of them, or a failure with kDiskErrorText and the
  // system's reason (an I/O error when the source ends before them: a file that shrank).
  virtual Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const = 0;

  // The open file behind the bytes, for copies inside the kernel; -1 when there is none.
  virtual int Descriptor() const { return -1; }
  // False when the source is no longer the one that was opened: edited, resized, or replaced under
  // its name since. Bytes in memory never change.
  virtual bool Unchanged() const { return true; }
  // The source will be read from front to back (a file's read-ahead may grow).
  virtual void AdviseSequential() const {}
};

// Bytes in memory, owned or viewed.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : owned_(std::move(bytes)), bytes_(owned_) {}
  // `bytes` must outlive the source.
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;

  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const override;

 private:
  std::vector<uint8_t> owned_;
  std::span<const uint8_t> bytes_;
};

// The failure of a read that asked for bytes the source does not have.
Outcome ReadPastTheEnd();

}  // namespace tarnwick
