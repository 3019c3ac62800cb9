// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameBytes = 255;
constexpr int kCreateAttempts = 64;

std::string RandomTag() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string tag(8, ' ');
  for (char& c : tag) c = kAlphabet[pick(device)];
  return tag;
}

// "<name>.<random><suffix>" beside the target; a hidden short name when that would be too long
// for the file system.
std::string TemporaryNameFor(const fs::path& target, std::string_view suffix) {
  const std::string name = target.filename().string();
  std::string temporary = name + "." + RandomTag() + std::string(suffix);
  if (temporary.size() > kMaxNameBytes) temporary = ".tarnwick-" + RandomTag() + std::string(suffix);
  return (target.parent_path() / temporary).string();
}

// Moves `from` to `to` unless `to` exists, in one step where the file system allows it.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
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

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  constexpr int kMaxHops = 40;
  fs::path target = path;
  std::error_code ec;
  for (int hop = 0; hop < kMaxHops && fs::is_symlink(target, ec); ++hop) {
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

ReplacementFile::~ReplacementFile() {
  if (!kept_) Discard();
}

Outcome ReplacementFile::Create(const std::string& target, std::string_view suffix) {
  Discard();
  committed_ = kept_ = false;
  size_ = 0;
  finalPath_ = FollowLinks(target);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryPath_ = TemporaryNameFor(finalPath_, suffix);
    fd_ = ::open(temporaryPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return Outcome::Success();
    if (errno != EEXIST) break;
  }
  const std::error_code cause = LastSystemError();
  temporaryPath_.clear();
  return Outcome::Failure("Cannot create a file beside " + finalPath_ + ".", cause);
}

Outcome ReplacementFile::Append(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that makes no progress without an error (a full disk on some systems) is one too.
      const std::error_code cause = put < 0 ? LastSystemError() : std::make_error_code(std::errc::no_space_on_device);
      return Outcome::Failure("Cannot write " + temporaryPath_ + ".", cause);
    }
    done += static_cast<size_t>(put);
    size_ += put;
  }
  return Outcome::Success();
}

Outcome ReplacementFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const std::error_code cause = put < 0 ? LastSystemError() : std::make_error_code(std::errc::no_space_on_device);
      return Outcome::Failure("Cannot write " + temporaryPath_ + ".", cause);
    }
    done += static_cast<size_t>(put);
  }
  return Outcome::Success();
}

Outcome ReplacementFile::CloseDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return Outcome::Failure("Cannot close " + temporaryPath_ + ".", LastSystemError());
  return Outcome::Success();
}

Outcome ReplacementFile::Commit(ReplacePolicy policy) {
  if (temporaryPath_.empty()) return Outcome::Failure("Nothing was written.", std::make_error_code(std::errc::bad_file_descriptor));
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
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) { /* not ours to give away: keep our own */ }
    if (::fsync(fd_) != 0) {
      const std::error_code cause = LastSystemError();
      (void)CloseDescriptor();
      return Outcome::Failure("Cannot flush " + temporaryPath_ + ".", cause);
    }
  }
  if (Outcome closed = CloseDescriptor(); !closed.Ok()) return closed;
  const int renamed = policy == ReplacePolicy::Replace ? std::rename(temporaryPath_.c_str(), finalPath_.c_str())
                                                        : RenameWithoutReplacing(temporaryPath_, finalPath_);
  if (renamed != 0) return Outcome::Failure("Cannot rename " + temporaryPath_ + ".", LastSystemError());
  committed_ = true;
  if (replacing) SyncFolder(fs::path(finalPath_).parent_path());
  return Outcome::Success();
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
