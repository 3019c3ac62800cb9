// SPDX-License-Identifier: GPL-3.0-or-later
// What a file was when it was read: device, inode, size and modification time. A write from an
// analysis compares the source with the identity the analysis saw, so that nothing is copied from
// offsets that no longer hold what they held (a tag edited in another program meanwhile).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file; nothing when fstat fails.
std::optional<FileIdentity> IdentityOfOpenFile(int fd);
// The identity of what `path` names now; nothing when it cannot be examined.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

}  // namespace tarnwick
