// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command line in a shell as a user would, with nothing on stdin, and keeps what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tarnwick::testing {

struct CliRun {
  int status = -1;  // the exit status, -1 when the program did not exit normally
  std::string out;  // stdout and stderr together
};

inline CliRun RunCli(const std::string& commandLine) {
  CliRun run;
  std::FILE* pipe = popen((commandLine + " </dev/null 2>&1").c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace tarnwick::testing
