// SPDX-License-Identifier: GPL-3.0-or-later
// Each fuzz target defines FuzzOne; the shared driver (mutation_driver.cpp) feeds it mutated
// seed files. A target reports a broken invariant with FuzzCheck, which aborts with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

void FuzzOne(std::span<const uint8_t> data);

#define FuzzCheck(condition)                                                                   \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)
