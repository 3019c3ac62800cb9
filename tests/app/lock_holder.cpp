// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a running copy of the program: takes the single-instance lock in the folder given
// as its argument, says "held", "refused" or "unguarded", and when it got in keeps running until
// its standard input closes.
#include <unistd.h>

#include <cstdio>

#include "app/single_instance.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  tarnwick::SingleInstanceGuard guard(argv[1]);
  const bool goOn = guard.TryAcquire();
  std::printf("%s\n", !goOn ? "refused" : guard.HoldsLock() ? "held" : "unguarded");
  std::fflush(stdout);
  if (goOn) {
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
  }
  return 0;
}
