// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_identity.h"

#include <sys/stat.h>

namespace tarnwick {
namespace {

// Copies device, inode, size and the modification time's seconds and nanoseconds out of a stat
// record, widened to the struct's fixed-width fields.
FileIdentity FromStat(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

// fstat examines the descriptor, so this is the file as it was opened, even if its name now leads
// elsewhere.
std::optional<FileIdentity> IdentityOfOpenFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FromStat(info);
}

// stat follows symbolic links, so this describes the final target.
std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FromStat(info);
}

}  // namespace tarnwick
