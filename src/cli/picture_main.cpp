// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli-picture: `tarnwick-cli picture` in a program of its own, so that only it loads
// QtGui. tarnwick-cli starts it with the arguments after "picture".
#include <span>

#include "cli/commands.h"
#include "cli/terminal_port.h"

int main(int argc, char** argv) {
  tarnwick::cli::IgnoreWriteSignals();
  return tarnwick::cli::ExitStatusAfterOutput(tarnwick::cli::RunPicture(std::span<char*>(argv + 1, argv + argc)));
}
