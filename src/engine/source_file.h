// SPDX-License-Identifier: GPL-3.0-or-later
// A source file opened read-only, read at 64-bit offsets. Closed when the object goes away, so an
// analysis closes its file on every path.
//
// Reads copy from the page cache with pread(); the file is not mapped. On the virtual machines we
// measure on, page-table updates are dear: mapping a cached 208 MB file and touching each page
// cost from 3 ms to 114 ms of CPU time depending on how the page cache happened to hold it (large
// folios or 4 KiB pages), where copying it out in large reads cost 8 to 23 ms. A mapped file that
// shrinks under us would also raise SIGBUS, where a read just comes back short. pread() has no
// shared file position, so several threads may read one open file at once.
//
// One SourceFile serves a whole load: the analysis opens it and keeps it (AnalysisState::Source),
// and silence detection, the exact output's preparation, the CRC and the writer read through it,
// so that all of them see the one file the analysis saw. Bytes in memory can stand in for a file
// (the fuzz targets and tests analyse them without writing a file), and so can a reader that
// fetches each range on request (the browser's File, which is never copied whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_identity.h"
#include "common/outcome.h"

namespace tarnwick {

// Bytes read on request from somewhere that is no file descriptor (the browser build's File).
// Shaped as the one read interface every reader will share, so a reader written for it moves over
// unchanged: until then SourceFile::OpenExternal stands between it and the engine.
class ExternalBytes {
 public:
  virtual ~ExternalBytes() = default;
  virtual int64_t Size() const = 0;
  // Fills all of `dest` from `offset`, or fails.
  virtual Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const = 0;
};

class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // False when `path` cannot be opened for reading or is not a regular file (a folder, a FIFO, a
  // device). Never blocks on a FIFO.
  [[nodiscard]] bool Open(const std::string& path);
  // Reads `bytes` instead of a file: no descriptor, no identity.
  void OpenBytes(std::vector<uint8_t> bytes);
  // Reads through `reader` instead of a file: no descriptor, no identity.
  void OpenExternal(std::shared_ptr<const ExternalBytes> reader);
  bool IsOpen() const { return fd_ >= 0 || inMemory_ || reader_ != nullptr; }
  // The open descriptor for the kernel's copy between files; -1 for bytes in memory.
  int Descriptor() const { return fd_; }
  // The size when opened.
  int64_t Size() const { return size_; }
  // Device, inode, size and modification time when opened.
  const FileIdentity& Identity() const { return identity_; }
  // Reads exactly `count` bytes at `offset`; false on any shortfall (a read error, or a file that
  // shrank since it was opened).
  [[nodiscard]] bool ReadAt(int64_t offset, uint8_t* dest, size_t count) const;
  // Tells the kernel the file will be read from front to back (larger read-ahead).
  void AdviseSequential() const;
  // The system's reason for the last failed Open or ReadAt.
  std::error_code LastError() const {
    const std::lock_guard lock(errorMutex_);
    return error_;
  }

 private:
  bool Fail(std::error_code error) const {
    const std::lock_guard lock(errorMutex_);
    error_ = error;
    return false;
  }

  int fd_ = -1;
  bool inMemory_ = false;
  std::vector<uint8_t> bytes_;
  std::shared_ptr<const ExternalBytes> reader_;
  int64_t size_ = 0;
  FileIdentity identity_;
  // A diagnosis of the last failure, not part of the file's state. The writer and the CRC's thread
  // read one source side by side.
  mutable std::mutex errorMutex_;
  mutable std::error_code error_;
};

// The source an analysis kept, or when there is none (an analysis made by other means) the file
// at `path` opened now. Never null; IsOpen() and LastError() tell whether the open worked.
std::shared_ptr<const SourceFile> KeptOrOpened(const std::shared_ptr<const SourceFile>& kept, const std::string& path);

}  // namespace tarnwick
