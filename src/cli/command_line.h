// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of one tarnwick-cli command, read by CLI11: its options are declared once, each
// read as soon as it is met (so the last of a repeated option wins, and a wrong value is reported
// with our own text), the operands (every argument that is no option, "--" ending the options)
// are handed back in their order, and --help is made from the declarations.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::cli {

// A wrong use of a command; the text follows "tarnwick-cli COMMAND: " on stderr, exit status 2.
class UsageError : public CLI::ParseError {
 public:
  explicit UsageError(const std::string& text) : CLI::ParseError("UsageError", text, 2) {}
};

class CommandLine {
 public:
  // `program`: "tarnwick-cli trim"; the help starts "Usage: PROGRAM SYNOPSIS", then `about`, the
  // option groups, and ends with `closing` (each may hold line breaks).
  CommandLine(std::string program, std::string synopsis, std::string about, std::string closing = "");

  CLI::App& App() { return app_; }

  // The help's heading of the options declared next; "" leaves them out of the help.
  void Group(const std::string& title);

  // An option with one value (`names` as CLI11 spells them: "-o,--output"), given to `take` as soon
  // as it is read; `take` throws UsageError for a wrong value. `missing` is said when the option is
  // the last argument (default "option NAME needs a value").
  CLI::Option* Value(const std::string& names, const std::string& valueName, const std::string& help,
                     std::function<void(const std::string&)> take, const std::string& missing = "");
  // An option without a value; `take` runs each time it is given.
  CLI::Option* Flag(const std::string& names, const std::string& help, std::function<void()> take);

  // Reads `args` (the arguments after the command's name), once every option is declared, and only
  // once: it adds -h/--help. The operands go to `operands` in their order. Returns nothing to go on, else the exit
  // status: 0 after the help, 2 after a wrong use (said on stderr).
  std::optional<int> Parse(std::span<char*> args, std::vector<std::string>& operands);

  // The operands met so far while Parse reads (where an option's value stands among them).
  size_t OperandsSoFar() const;

  // Says `text` as a wrong use on stderr and returns 2.
  int Usage(const std::string& text) const;

  // The help text (what --help prints).
  std::string Help() const { return app_.help(); }

 private:
  CLI::App app_;
  std::map<std::string, std::string> missing_;  // by each name of an option with its own text
};

}  // namespace tarnwick::cli
