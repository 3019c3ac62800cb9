// SPDX-License-Identifier: GPL-3.0-or-later
// A file written under a unique temporary name beside its target and given the target's name in
// one rename once it is complete. Until then the target is untouched; a file that is never
// committed is removed again. The settings file and every trimmed output are written this way.
//
// A target that is not a regular file (a device such as /dev/null, a FIFO, or a descriptor named
// as "-", /dev/stdout or /proc/self/fd/N) is never renamed over: the output is made in an unnamed
// temporary file (the writer patches its headers last) and streamed into the target on commit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/outcome.h"

namespace tarnwick {

// What the rename may do to a file that stands under the target's name.
enum class ReplacePolicy {
  Replace,       // replace it (the user agreed, or the program's mode says so)
  KeepExisting,  // never replace one: the commit fails with "file exists" if one appeared
};

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates "<target>.<random><suffix>" with O_EXCL beside the file `target` names (a link is
  // followed, so a linked target stays a link to the new file). Two writers never share it, and
  // the writer holds a lock on it until the rename, which tells it from one a process left behind.
  Outcome Create(const std::string& target, std::string_view suffix);

  bool IsOpen() const { return fd_ >= 0; }
  // The target is a device, a FIFO or a descriptor: the output is streamed into it on commit.
  bool Streams() const { return streamFd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& TemporaryPath() const { return temporaryPath_; }
  const std::string& FinalPath() const { return finalPath_; }
  // Bytes appended so far: the offset of the next Append.
  int64_t Size() const { return size_; }

  Outcome Append(std::span<const uint8_t> bytes);
  Outcome WriteAt(int64_t offset, std::span<const uint8_t> bytes);
  // Notes bytes that were put at the end by other means (an in-kernel copy).
  void Appended(int64_t bytes) { size_ += bytes; }

  // Gives the finished file the target's name. A file being replaced passes its permission bits
  // on, and the new bytes reach the disk before the rename, so a power cut never leaves an empty
  // file where the old one was. A read-only file (no write permission for anyone) is never
  // replaced. On failure the temporary file stays until Keep() or the destructor decides.
  Outcome Commit(ReplacePolicy policy);

  // After a failed commit: renames the temporary file to "<...>.kept<suffix>", which later runs
  // leave alone (the user may still want it), and reports the name it now has.
  const std::string& SetAside();
  // Leaves the temporary file on disk (the user chose to keep it after a failed commit).
  void Keep();
  // Closes and removes the temporary file; nothing happens after a commit.
  void Discard();

 private:
  Outcome CloseDescriptor();
  Outcome CreateStreamed(int streamFd);
  Outcome CommitToStream();
  // The name for messages: the temporary file's, or the target's when there is none.
  const std::string& ShownPath() const { return temporaryPath_.empty() ? finalPath_ : temporaryPath_; }

  int fd_ = -1;
  int streamFd_ = -1;  // where a streamed output goes on commit
  bool committed_ = false;
  bool kept_ = false;
  int64_t size_ = 0;
  std::string temporaryPath_;
  std::string finalPath_;
  std::string suffix_;
};

// The open descriptor a target names rather than a file: "-" is standard output, and so are
// /dev/stdout, /dev/fd/1 and /proc/self/fd/1, also when reached through links. Writing to the
// descriptor keeps its offset and append mode, where opening the file behind it would not.
std::optional<int> DescriptorNamedBy(const std::string& target);

// True when the output to `target` is streamed into it rather than renamed over it: a descriptor
// as above, or an existing device, FIFO or socket.
bool IsStreamTarget(const std::string& target);

// Removes the temporary files "<name>.<random><suffix>" in `folder` that no writer holds locked:
// those of a process that ended before its rename. Returns how many were removed.
int RemoveAbandonedTemporaries(const std::string& folder, std::string_view suffix);

// The file a path names after following its links (even to a file not there yet); the path
// itself when it is no link. Loops end after as many hops as the kernel allows.
std::string FollowLinks(const std::string& path);

}  // namespace tarnwick
