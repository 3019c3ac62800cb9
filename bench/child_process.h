// SPDX-License-Identifier: GPL-3.0-or-later
// The programs a benchmark compares run as processes of their own: wall time, cpu time and peak
// memory of one run, as `/usr/bin/time -v` reports them.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

namespace tarnwick::bench {

struct ChildRun {
  bool ok = false;           // started and ended with status 0
  double wallSeconds = 0;
  double cpuSeconds = 0;     // user + system
  long maxResidentKiB = 0;   // the child's maximum resident set size
};

// Runs `argv` (argv[0] looked up in PATH) with stdin, stdout and stderr on /dev/null.
ChildRun RunChild(const std::vector<std::string>& argv);

// User and system time of a resource usage, in seconds.
double CpuSeconds(const rusage& usage);

// True when `program` is found in PATH.
bool HaveProgram(const std::string& program);

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

}  // namespace tarnwick::bench
