// SPDX-License-Identifier: GPL-3.0-or-later
// The copier that appends byte ranges of the source to the output. Where the kernel allows, a range
// never passes through this process (copy_file_range: an in-kernel copy, shared extents on file
// systems that share them); where it refuses (another file system, an old kernel, a file system
// without it, a source with no file behind it), the range goes through a buffer with pread and
// write. The output bytes are the same either way, and nothing above the copier knows which way was
// taken.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/byte_source.h"
#include "common/file_identity.h"
#include "common/outcome.h"
#include "common/replacement_file.h"

namespace tarnwick {

// The in-kernel copy: up to `bytes` from `from` at *fromOffset (advanced by what was copied) to
// `to` at its file offset. Returns the bytes copied, 0 at the end of `from`, or -1 with errno set,
// as copy_file_range does. Tests put one in its place that fails at a chosen call.
using KernelCopyCall = std::function<ssize_t(int from, int64_t* fromOffset, int to, size_t bytes)>;

// copy_file_range itself.
ssize_t SystemKernelCopy(int from, int64_t* fromOffset, int to, size_t bytes);

class RangeCopier {
 public:
  // `buffer` carries the bytes when the kernel will not; an empty `kernelCopy` is the system's.
  RangeCopier(const ByteSource& source, ReplacementFile& out, std::span<uint8_t> buffer,
              KernelCopyCall kernelCopy = {});

  // Appends the source bytes offset..offset+length-1 to the output. On failure the cause is the
  // system's reason (a source shorter than that is an I/O error); the output's end is then
  // undefined and the caller discards it.
  Outcome Copy(int64_t offset, int64_t length);

  // False once the kernel refused and the copies go through the buffer.
  bool InKernel() const { return inKernel_; }

 private:
  Outcome CopyThroughBuffer(int64_t offset, int64_t length);

  const ByteSource& source_;
  ReplacementFile& out_;
  std::span<uint8_t> buffer_;
  KernelCopyCall kernelCopy_;
  bool inKernel_ = true;
};

}  // namespace tarnwick
