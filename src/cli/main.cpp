// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli: the engine from a terminal or a script.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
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
    {"picture", "draw the gains at both ends of a file and the cut points to PNG or SVG",
     tarnwick::cli::StartPictureHelper},
};

// The commands, one a line, for the help.
std::string CommandList() {
  std::string text = "Commands:";
  for (const Command& c : kCommands) {
    if (!c.run) continue;
    std::string name(c.name);
    name.resize(std::max<size_t>(name.size() + 1, 11), ' ');
    text += "\n  " + name + std::string(c.summary);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  tarnwick::cli::IgnoreWriteSignals();
  tarnwick::cli::CommandLine line(
      "tarnwick-cli", "COMMAND [OPTIONS] ...",
      "Trims the silence at both ends of MP3 files without re-encoding.\n\n" + CommandList(),
      "'tarnwick-cli COMMAND --help' describes a command.");
  line.Group("Options");
  line.Flag("--version", "show the version", [] { throw CLI::CallForVersion("tarnwick-cli " TARNWICK_VERSION, 0); });
  // The command's name ends this command line: what follows is the command's own.
  line.App().prefix_command();
  std::vector<std::string> rest;
  if (const std::optional<int> ended = line.Parse(std::span<char*>(argv + 1, argv + argc), rest)) return *ended;
  if (rest.empty()) {
    std::fputs(line.Help().c_str(), stderr);
    return 2;
  }
  if (rest.front() == "help") {
    std::fputs(line.Help().c_str(), stdout);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (c.run && c.name == rest.front()) {
      // `rest` is the command's name and every argument behind it; the command reads them as given.
      char** const behindName = argv + argc - static_cast<std::ptrdiff_t>(rest.size()) + 1;
      return tarnwick::cli::ExitStatusAfterOutput(c.run(std::span<char*>(behindName, argv + argc)));
    }
  }
  std::fprintf(stderr, "tarnwick-cli: unknown command '%s'\n", rest.front().c_str());
  std::fputs(line.Help().c_str(), stderr);
  return 2;
}
