// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli: the engine from a terminal or a script.
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "cli/commands.h"
#include "cli/terminal_port.h"

namespace {

struct Command {
  std::string_view name;
  std::string_view summary;
  int (*run)(std::span<char*> args);  // args after the command name
};

constexpr Command kCommands[] = {
    {"", "", nullptr},  // commands are listed below as they are added
    {"trim", "write a copy of one file with the silence at both ends trimmed", tarnwick::cli::RunTrim},
    {"batch", "trim many files and folders with one set of choices", tarnwick::cli::RunBatch},
    {"analyze", "show format, blocks and silence of MP3 files", tarnwick::cli::RunAnalyze},
    {"view", "show a tag or the unknown data of a file", tarnwick::cli::RunView},
    {"picture", "draw the gains at both ends of a file and the cut points to PNG or SVG", tarnwick::cli::StartPictureHelper},
};

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: tarnwick-cli COMMAND [OPTIONS] ...\n"
      "Trims the silence at both ends of MP3 files without re-encoding.\n\n"
      "Commands:\n",
      out);
  for (const Command& c : kCommands) {
    if (c.run) std::fprintf(out, "  %-10.*s %.*s\n", int(c.name.size()), c.name.data(), int(c.summary.size()), c.summary.data());
  }
  std::fputs("\n'tarnwick-cli COMMAND --help' describes a command.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  tarnwick::cli::IgnoreWriteSignals();
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("tarnwick-cli %s\n", TARNWICK_VERSION);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (c.run && c.name == name) {
      return tarnwick::cli::ExitStatusAfterOutput(c.run(std::span<char*>(argv + 2, argv + argc)));
    }
  }
  std::fprintf(stderr, "tarnwick-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
