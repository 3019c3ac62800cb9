// SPDX-License-Identifier: GPL-3.0-or-later
// Plays nothing: writes its arguments, each ended by a NUL byte, to the file named by
// $TARNWICK_STANDIN_RECORD. The record appears whole under its name (written aside, then renamed),
// so a test that sees it can read it at once.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("TARNWICK_STANDIN_RECORD");
  if (!record || !*record) return 2;
  const std::string aside = std::string(record) + ".part" + std::to_string(getpid());
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
    if (!out.flush()) return 1;
  }
  return std::rename(aside.c_str(), record) == 0 ? 0 : 1;
}
