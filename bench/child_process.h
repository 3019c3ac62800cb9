// SPDX-License-Identifier: GPL-3.0-or-later
// Runs another program as the benchmarks' peers run: a child process whose wall and CPU time
// (from its own resource usage, not ours) are measured.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::bench {

struct ChildRun {
  bool ok = false;  // started and exited with status 0
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system time of the child
  long peakMemoryKiB = 0;
};

// Runs `arguments` (the program first, found on PATH) with its output thrown away.
ChildRun RunChild(const std::vector<std::string>& arguments);

// True when `program` is found on PATH.
bool ProgramFound(const std::string& program);

}  // namespace tarnwick::bench
