// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/outcome.h"

namespace tarnwick {

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Closes and clears every earlier source first, so a failed Open leaves the object closed, with
// IsOpen() false.
bool SourceFile::Open(const std::string& path) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  inMemory_ = false;
  bytes_.clear();
  reader_.reset();
  size_ = 0;
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. It means nothing for
  // the regular files that are kept.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Fail(LastSystemError());
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    // The stat buffer starts zeroed, so when fstat itself fails S_ISDIR is false and the reason
    // given is NotARegularFile.
    const std::error_code why =
        S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : NotARegularFile();
    ::close(fd);
    return Fail(why);
  }
  fd_ = fd;
  size_ = static_cast<int64_t>(info.st_size);
  // When the identity cannot be read, the file still opens, with an empty identity.
  identity_ = IdentityOfOpenFile(fd).value_or(FileIdentity{});
  return true;
}

void SourceFile::OpenBytes(std::vector<uint8_t> bytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  reader_.reset();
  bytes_ = std::move(bytes);
  inMemory_ = true;
  size_ = static_cast<int64_t>(bytes_.size());
  identity_ = FileIdentity{};
}

void SourceFile::OpenExternal(std::shared_ptr<const ExternalBytes> reader) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  inMemory_ = false;
  bytes_.clear();
  reader_ = std::move(reader);
  // A null reader gives size 0 and leaves IsOpen() false; a negative size is taken as 0.
  size_ = reader_ ? std::max<int64_t>(reader_->Size(), 0) : 0;
  identity_ = FileIdentity{};
}

// Only one source is set at a time, checked in this order: bytes in memory, then the external
// reader, then the descriptor.
bool SourceFile::ReadAt(int64_t offset, uint8_t* dest, size_t count) const {
  if (inMemory_) {
    // Checking offset > size_ first keeps size_ - offset from going negative. With size 100 and
    // offset 90, a count of 10 passes and a count of 11 fails.
    if (offset < 0 || offset > size_ || count > static_cast<size_t>(size_ - offset)) {
      return Fail(std::make_error_code(std::errc::io_error));
    }
    std::copy_n(bytes_.data() + offset, count, dest);
    return true;
  }
  if (reader_) {
    if (offset < 0 || offset > size_ || count > static_cast<size_t>(size_ - offset)) {
      return Fail(std::make_error_code(std::errc::io_error));
    }
    const Outcome read = reader_->ReadAt(offset, {dest, count});
    if (!read.Ok()) return Fail(read.cause ? read.cause : std::make_error_code(std::errc::io_error));
    return true;
  }
  if (fd_ < 0 || offset < 0) return false;
  size_t done = 0;
  while (done < count) {
    // pread may return fewer bytes than asked, so the loop continues from `done` and retries when
    // a signal interrupts the call.
    const ssize_t got = ::pread(fd_, dest + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(LastSystemError());
    // Nothing more although the size said so: the file shrank since it was opened.
    if (got == 0) return Fail(std::make_error_code(std::errc::io_error));
    done += static_cast<size_t>(got);
  }
  return true;
}

void SourceFile::AdviseSequential() const {
  // An offset and length of 0 cover the whole file; sources without a descriptor get no advice.
  if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::shared_ptr<const SourceFile> KeptOrOpened(const std::shared_ptr<const SourceFile>& kept, const std::string& path) {
  if (kept) return kept;
  auto opened = std::make_shared<SourceFile>();
  (void)opened->Open(path);
  return opened;
}

}  // namespace tarnwick
