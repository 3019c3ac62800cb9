// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameBytes = 255;
constexpr int kCreateAttempts = 64;
constexpr size_t kTagLength = 8;
constexpr std::string_view kHiddenPrefix = ".tarnwick-";
constexpr std::string_view kKeptMark = ".kept";

std::string RandomTag() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string tag(kTagLength, ' ');
  for (char& c : tag) c = kAlphabet[pick(device)];
  return tag;
}

// "<name>.<random><suffix>" beside the target; a hidden short name when that would be too long
// for the file system.
std::string TemporaryNameFor(const fs::path& target, std::string_view suffix) {
  const std::string name = target.filename().string();
  std::string temporary = name + "." + RandomTag() + std::string(suffix);
  if (temporary.size() > kMaxNameBytes) temporary = std::string(kHiddenPrefix) + RandomTag() + std::string(suffix);
  return (target.parent_path() / temporary).string();
}

// Moves `from` to `to` unless `to` exists, in one step where the file system allows it.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // A C library without renameat2 (emscripten's, in the browser build) goes straight to the rest.
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without the flag: a hard link fails as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return -1;
  // Neither: check and rename; the window between the two is all that is left unguarded.
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// True for a name TemporaryNameFor makes with `suffix` (not one set aside as kept).
bool IsTemporaryName(std::string_view name, std::string_view suffix) {
  if (suffix.empty() || !name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  if (name.size() < kTagLength + 1) return false;
  const std::string_view tag = name.substr(name.size() - kTagLength);
  for (const char c : tag) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  name.remove_suffix(kTagLength);
  return name.ends_with('.') || name == kHiddenPrefix;
}

// /dev/stdout, /dev/fd/N, /proc/self/fd/N (and /proc/<our pid>/fd/N): the descriptor N.
std::optional<int> DescriptorPath(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  std::string_view number;
  const std::string ownProc = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"), std::string_view(ownProc)}) {
    if (path.starts_with(prefix)) number = std::string_view(path).substr(prefix.size());
  }
  int fd = -1;
  if (number.empty() ||
      std::from_chars(number.data(), number.data() + number.size(), fd).ptr != number.data() + number.size()) {
    return std::nullopt;
  }
  return fd;
}

bool IsStreamKind(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISBLK(mode); }

// A file with no name for the bytes of a streamed output; it is gone when closed.
int OpenUnnamedTemporary() {
  const char* folder = std::getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = std::string(folder) + "/tarnwick-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

Outcome WriteAll(int fd, const uint8_t* data, size_t length, const std::string& shownPath) {
  size_t done = 0;
  while (done < length) {
    const ssize_t put = ::write(fd, data + done, length - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that makes no progress without an error (a full disk on some systems) is one too.
      const std::error_code cause = put < 0 ? LastSystemError() : std::make_error_code(std::errc::no_space_on_device);
      return Outcome::Failure("Cannot write " + shownPath + ".", cause);
    }
    done += static_cast<size_t>(put);
  }
  return Outcome::Success();
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves `path` one link on; false when it is no link (or the link cannot be read).
bool FollowOneLink(fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return false;
  const fs::path next = fs::read_symlink(path, ec);
  if (ec) return false;
  path = next.is_absolute() ? next : path.parent_path() / next;
  return true;
}

// Loops end after as many hops as the kernel allows.
constexpr int kMaxLinkHops = 40;

}  // namespace

std::string FollowLinks(const std::string& path) {
  fs::path target = path;
  for (int hop = 0; hop < kMaxLinkHops && FollowOneLink(target); ++hop) {
  }
  return target.string();
}

std::optional<int> DescriptorNamedBy(const std::string& target) {
  fs::path hop = target;
  for (int i = 0; i < kMaxLinkHops; ++i) {
    if (const std::optional<int> fd = DescriptorPath(hop.string())) return fd;
    if (!FollowOneLink(hop)) break;
  }
  return std::nullopt;
}

bool IsStreamTarget(const std::string& target) {
  if (DescriptorNamedBy(target)) return true;
  struct stat existing {};
  return ::stat(target.c_str(), &existing) == 0 && IsStreamKind(existing.st_mode);
}

int RemoveAbandonedTemporaries(const std::string& folder, std::string_view suffix) {
  std::error_code ec;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  int removed = 0;
  for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
    const fs::path& path = entries->path();
    if (!IsTemporaryName(path.filename().string(), suffix)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat file {};
    // Locked: its writer is still at work. The lock is kept across the unlink so that a writer
    // that opened the file just now sees it gone (no links left) and picks another name.
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::unlink(path.c_str()) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

ReplacementFile::~ReplacementFile() {
  if (!kept_) Discard();
}

Outcome ReplacementFile::Create(const std::string& target, std::string_view suffix) {
  Discard();
  committed_ = kept_ = false;
  size_ = 0;
  suffix_ = suffix;
  if (const std::optional<int> named = DescriptorNamedBy(target)) {
    finalPath_ = target;
    const int fd = ::fcntl(*named, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Outcome::Failure("Cannot write " + target + ".", LastSystemError());
    return CreateStreamed(fd);
  }
  finalPath_ = FollowLinks(target);
  struct stat existing {};
  if (::stat(finalPath_.c_str(), &existing) == 0 && IsStreamKind(existing.st_mode)) {
    // As a copy into a device or FIFO does: opened for writing, never created or truncated.
    const int fd = ::open(finalPath_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Outcome::Failure("Cannot open " + finalPath_ + ".", LastSystemError());
    return CreateStreamed(fd);
  }
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryPath_ = TemporaryNameFor(finalPath_, suffix);
    fd_ = ::open(temporaryPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0) break;
    struct stat created {};
    // Another run clearing abandoned temporaries may have taken it in the instant before the lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &created) == 0 && created.st_nlink > 0) {
      return Outcome::Success();
    }
    ::close(fd_);
    fd_ = -1;
  }
  const std::error_code cause = LastSystemError();
  temporaryPath_.clear();
  return Outcome::Failure("Cannot create a file beside " + finalPath_ + ".", cause);
}

Outcome ReplacementFile::CreateStreamed(int streamFd) {
  streamFd_ = streamFd;
  fd_ = OpenUnnamedTemporary();
  if (fd_ >= 0) return Outcome::Success();
  const std::error_code cause = LastSystemError();
  ::close(streamFd_);
  streamFd_ = -1;
  return Outcome::Failure("Cannot create a temporary file for " + finalPath_ + ".", cause);
}

Outcome ReplacementFile::Append(std::span<const uint8_t> bytes) {
  Outcome written = WriteAll(fd_, bytes.data(), bytes.size(), ShownPath());
  if (written.Ok()) size_ += static_cast<int64_t>(bytes.size());
  return written;
}

Outcome ReplacementFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const std::error_code cause = put < 0 ? LastSystemError() : std::make_error_code(std::errc::no_space_on_device);
      return Outcome::Failure("Cannot write " + ShownPath() + ".", cause);
    }
    done += static_cast<size_t>(put);
  }
  return Outcome::Success();
}

Outcome ReplacementFile::CloseDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  if (streamFd_ >= 0) {
    ::close(streamFd_);
    streamFd_ = -1;
  }
  if (fd >= 0 && ::close(fd) != 0) return Outcome::Failure("Cannot close " + ShownPath() + ".", LastSystemError());
  return Outcome::Success();
}

Outcome ReplacementFile::CommitToStream() {
  std::array<uint8_t, 64 * 1024> chunk{};
  struct stat made {};
  if (::fstat(fd_, &made) != 0) return Outcome::Failure("Cannot read the output.", LastSystemError());
  for (int64_t at = 0; at < made.st_size;) {
    const ssize_t got = ::pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      return Outcome::Failure("Cannot read the output.",
                              got < 0 ? LastSystemError() : std::make_error_code(std::errc::io_error));
    if (Outcome sent = WriteAll(streamFd_, chunk.data(), static_cast<size_t>(got), finalPath_); !sent.Ok()) return sent;
    at += got;
  }
  const int streamFd = streamFd_;
  streamFd_ = -1;
  // A device or pipe reports its last write errors on close.
  if (::close(streamFd) != 0 && errno != EINTR)
    return Outcome::Failure("Cannot write " + finalPath_ + ".", LastSystemError());
  (void)CloseDescriptor();
  committed_ = true;
  return Outcome::Success();
}

Outcome ReplacementFile::Commit(ReplacePolicy policy) {
  if (streamFd_ >= 0) {
    Outcome sent = CommitToStream();
    if (!sent.Ok()) (void)CloseDescriptor();
    return sent;
  }
  if (temporaryPath_.empty())
    return Outcome::Failure("Nothing was written.", std::make_error_code(std::errc::bad_file_descriptor));
  struct stat old {};
  const bool replacing = ::stat(finalPath_.c_str(), &old) == 0;
  if (replacing && policy == ReplacePolicy::KeepExisting) {
    (void)CloseDescriptor();
    return Outcome::Failure(finalPath_ + " exists.", std::make_error_code(std::errc::file_exists));
  }
  if (replacing && S_ISREG(old.st_mode) && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    (void)CloseDescriptor();
    return Outcome::Failure(finalPath_ + " is read-only.", std::make_error_code(std::errc::permission_denied));
  }
  if (replacing && S_ISDIR(old.st_mode)) {
    (void)CloseDescriptor();
    return Outcome::Failure(finalPath_ + " is a folder.", std::make_error_code(std::errc::is_a_directory));
  }
  if (fd_ >= 0 && replacing) {
    // The replaced file's permission bits and, where we may, its owner carry over.
    if (::fchmod(fd_, old.st_mode & 07777) != 0) {
      const std::error_code cause = LastSystemError();
      (void)CloseDescriptor();
      return Outcome::Failure("Cannot set the permissions of " + temporaryPath_ + ".", cause);
    }
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) { /* not ours to give away: keep our own */
    }
    if (::fsync(fd_) != 0) {
      const std::error_code cause = LastSystemError();
      (void)CloseDescriptor();
      return Outcome::Failure("Cannot flush " + temporaryPath_ + ".", cause);
    }
  }
  // The lock lives as long as one descriptor of the file does: a second one keeps the temporary
  // claimed until it has the target's name.
  const int lockHolder = fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (Outcome closed = CloseDescriptor(); !closed.Ok()) {
    if (lockHolder >= 0) ::close(lockHolder);
    return closed;
  }
  const int renamed = policy == ReplacePolicy::Replace ? std::rename(temporaryPath_.c_str(), finalPath_.c_str())
                                                       : RenameWithoutReplacing(temporaryPath_, finalPath_);
  const std::error_code renameCause = renamed != 0 ? LastSystemError() : std::error_code();
  if (lockHolder >= 0) ::close(lockHolder);
  if (renamed != 0) return Outcome::Failure("Cannot rename " + temporaryPath_ + ".", renameCause);
  committed_ = true;
  if (replacing) SyncFolder(fs::path(finalPath_).parent_path());
  return Outcome::Success();
}

const std::string& ReplacementFile::SetAside() {
  if (temporaryPath_.empty() || committed_ || !temporaryPath_.ends_with(suffix_)) return temporaryPath_;
  std::string kept =
      temporaryPath_.substr(0, temporaryPath_.size() - suffix_.size()) + std::string(kKeptMark) + suffix_;
  if (RenameWithoutReplacing(temporaryPath_, kept) == 0) temporaryPath_ = std::move(kept);
  return temporaryPath_;
}

void ReplacementFile::Keep() {
  (void)CloseDescriptor();
  kept_ = true;
}

void ReplacementFile::Discard() {
  (void)CloseDescriptor();
  if (!committed_ && !kept_ && !temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

}  // namespace tarnwick
