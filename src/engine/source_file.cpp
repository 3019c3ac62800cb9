// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/outcome.h"

namespace tarnwick {

Outcome SourceFile::Open(const std::string& path, std::shared_ptr<const SourceFile>& opened) {
  opened.reset();
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. It means nothing for
  // the regular files that are kept.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Outcome::Failure(kDiskErrorText, LastSystemError());
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    const std::error_code why =
        S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : NotARegularFile();
    ::close(fd);
    return Outcome::Failure(kDiskErrorText, why);
  }
  const FileIdentity identity = IdentityOfOpenFile(fd).value_or(FileIdentity{});
  opened.reset(new SourceFile(fd, path, static_cast<int64_t>(info.st_size), identity));
  return Outcome::Success();
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

Outcome SourceFile::ReadAt(int64_t offset, std::span<uint8_t> dest) const {
  if (offset < 0) return ReadPastTheEnd();
  size_t done = 0;
  while (done < dest.size()) {
    const ssize_t got =
        ::pread(fd_, dest.data() + done, dest.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Outcome::Failure(kDiskErrorText, LastSystemError());
    // Nothing more although the size said so: the file shrank since it was opened.
    if (got == 0) return ReadPastTheEnd();
    done += static_cast<size_t>(got);
  }
  return Outcome::Success();
}

bool SourceFile::Unchanged() const {
  return IdentityOfOpenFile(fd_) == identity_ && IdentityOfPath(path_) == identity_;
}

void SourceFile::AdviseSequential() const { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace tarnwick
