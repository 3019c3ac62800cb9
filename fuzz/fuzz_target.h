// SPDX-License-Identifier: GPL-3.0-or-later
// Each fuzz target defines LLVMFuzzerTestOneInput. Built with clang and TARNWICK_LIBFUZZER, libFuzzer
// calls it with inputs it grows by coverage; in the normal build replay_main.cpp calls it once per
// saved input (the corpus and the regressions of the target). A target reports a broken invariant
// with FuzzCheck, which aborts with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#define FuzzCheck(condition)                                                                 \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

// FuzzCheck(a == b) that also prints both values (integers).
#define FuzzCheckEqual(a, b)                                                                                      \
  do {                                                                                                            \
    const long long fuzzA = static_cast<long long>(a), fuzzB = static_cast<long long>(b);                         \
    if (fuzzA != fuzzB) {                                                                                         \
      std::fprintf(stderr, "%s:%d: invariant broken: %s == %s (%lld, %lld)\n", __FILE__, __LINE__, #a, #b, fuzzA, \
                   fuzzB);                                                                                        \
      std::abort();                                                                                               \
    }                                                                                                             \
  } while (0)
