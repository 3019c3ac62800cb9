// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the in-kernel copy that behaves as the system's until a chosen call, then fails
// with a chosen error; or hands back fewer bytes, or none, as some file systems do.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

#include "output/range_copy.h"

namespace tarnwick::testing {

struct KernelCopyScript {
  int failFromCall = 0;  // 1-based; 0: never fails
  int error = 0;         // errno of the failing calls
  size_t maxBytesPerCall = std::numeric_limits<size_t>::max();
  bool copiesNothing = false;                // answers 0 ("end of file") to every call
  std::function<void(int call)> beforeCall;  // runs before each call, e.g. to spoil the source
  int calls = 0;
  int systemErrors = 0;  // calls where the system's copy itself failed
  int lastSystemError = 0;
};

// The call to put into WriterContext::kernelCopy or RangeCopier; `script` must outlive it.
inline KernelCopyCall ScriptedKernelCopy(KernelCopyScript& script) {
  return [&script](int from, int64_t* fromOffset, int to, size_t bytes) -> ssize_t {
    ++script.calls;
    if (script.beforeCall) script.beforeCall(script.calls);
    if (script.failFromCall > 0 && script.calls >= script.failFromCall) {
      errno = script.error;
      return -1;
    }
    if (script.copiesNothing) return 0;
    const ssize_t copied = SystemKernelCopy(from, fromOffset, to, std::min(bytes, script.maxBytesPerCall));
    if (copied < 0) {
      ++script.systemErrors;
      script.lastSystemError = errno;
    }
    return copied;
  };
}

}  // namespace tarnwick::testing
