// SPDX-License-Identifier: GPL-3.0-or-later
// A source file opened read-only, read at 64-bit offsets. Closed when the last holder lets it go,
// so an analysis closes its file on every path.
//
// Reads copy from the page cache with pread(); the file is not mapped. On the virtual machines we
// measure on, page-table updates are dear: mapping a cached 208 MB file and touching each page
// cost from 3 ms to 114 ms of CPU time depending on how the page cache happened to hold it (large
// folios or 4 KiB pages), where copying it out in large reads cost 8 to 23 ms. A mapped file that
// shrinks under us would also raise SIGBUS, where a read just comes back short. pread() has no
// shared file position, so several threads may read one open file at once.
//
// One SourceFile serves a whole load: it is opened once, and the analysis, silence detection, the
// level method, the exact output, the CRC, the writer and the viewers read through it, so that all
// of them see the one file the analysis saw.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/byte_source.h"
#include "common/file_identity.h"

namespace tarnwick {

class SourceFile final : public ByteSource {
 public:
  // Opens `path` for reading. Fails with kDiskErrorText and the system's reason, also when `path`
  // is not a regular file (a folder, a FIFO, a device). Never blocks on a FIFO.
  static Outcome Open(const std::string& path, std::shared_ptr<const SourceFile>& opened);

  ~SourceFile() override;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  int64_t Size() const override { return size_; }
  Outcome ReadAt(int64_t offset, std::span<uint8_t> dest) const override;
  int Descriptor() const override { return fd_; }
  // The open file and the file the path names now are both still what was opened: the same device,
  // inode, size and modification time. (Replaced under its name, the open file would still read
  // the old bytes, but the user asks for the file that now has the name.)
  bool Unchanged() const override;
  void AdviseSequential() const override;

  // Device, inode, size and modification time when opened.
  const FileIdentity& Identity() const { return identity_; }
  // The name it was opened by.
  const std::string& Path() const { return path_; }

 private:
  SourceFile(int fd, std::string path, int64_t size, FileIdentity identity)
      : fd_(fd), path_(std::move(path)), size_(size), identity_(identity) {}

  int fd_ = -1;
  std::string path_;
  int64_t size_ = 0;
  FileIdentity identity_;
};

}  // namespace tarnwick
