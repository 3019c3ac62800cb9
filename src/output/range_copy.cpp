// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/range_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarnwick {
namespace {

// The reason of a source that ends before the bytes the analysis found in it.
std::error_code SourceTooShort() { return std::make_error_code(std::errc::io_error); }

// Errors with which the kernel declines the in-kernel copy without anything having gone wrong:
// the files lie on two file systems (or one that cannot copy between its files), the kernel is too
// old, or the file system has no such operation. The same bytes then go through the buffer.
bool KernelDeclined(int error) { return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace

ssize_t SystemKernelCopy(int from, int64_t* fromOffset, int to, size_t bytes) {
  off64_t offset = *fromOffset;
  const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, bytes, 0);
  *fromOffset = offset;
  return copied;
}

RangeCopier::RangeCopier(const ByteSource& source, ReplacementFile& out, std::span<uint8_t> buffer,
                         KernelCopyCall kernelCopy)
    : source_(source), out_(out), buffer_(buffer), kernelCopy_(kernelCopy ? std::move(kernelCopy) : SystemKernelCopy) {}

Outcome RangeCopier::Copy(int64_t offset, int64_t length) {
  if (offset < 0 || length < 0) return Outcome::Failure("Bad source range.", SourceTooShort());
  // Bytes in memory have no descriptor for the kernel to copy from.
  if (source_.Descriptor() < 0) inKernel_ = false;
  while (length > 0 && inKernel_) {
    int64_t at = offset;
    const ssize_t copied = kernelCopy_(source_.Descriptor(), &at, out_.Descriptor(), static_cast<size_t>(length));
    if (copied > 0) {
      // The output's file offset moved on as with a write; the file learns its new size.
      const int64_t bytes = std::min<int64_t>(copied, length);
      out_.Appended(bytes);
      offset += bytes;
      length -= bytes;
      continue;
    }
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 && !KernelDeclined(errno))
      return Outcome::Failure("Cannot copy into the output.", LastSystemError());
    // Declined, or nothing copied before the end the analysis found: reading tells a source that
    // shrank from a file system that copies nothing.
    inKernel_ = false;
  }
  return CopyThroughBuffer(offset, length);
}

Outcome RangeCopier::CopyThroughBuffer(int64_t offset, int64_t length) {
  while (length > 0) {
    const auto chunk = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(buffer_.size())));
    if (Outcome read = source_.ReadAt(offset, buffer_.first(chunk)); !read.Ok()) {
      return Outcome::Failure("Cannot read the source.", read.cause);
    }
    if (Outcome written = out_.Append(buffer_.first(chunk)); !written.Ok()) return written;
    offset += static_cast<int64_t>(chunk);
    length -= static_cast<int64_t>(chunk);
  }
  return Outcome::Success();
}

}  // namespace tarnwick
