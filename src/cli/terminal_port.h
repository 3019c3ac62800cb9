// SPDX-License-Identifier: GPL-3.0-or-later
// The CLI's side of the user port: messages go to stderr, questions are answered from the
// command-line choice or, when asked to, on the terminal; Ctrl+C, SIGTERM and SIGHUP become a
// cancel request at the next yield point.
#pragma once

#include <csignal>
#include <cstdio>

#include "common/user_port.h"

namespace tarnwick::cli {

enum class QuestionPolicy {
  AnswerNo,   // non-interactive default: every Yes/No question is answered No
  AnswerYes,  // --yes
  Ask,        // ask on the terminal; No when there is no terminal
};

class TerminalPort : public UserPort {
 public:
  explicit TerminalPort(QuestionPolicy policy, std::FILE* out = stderr);
  ~TerminalPort() override;
  TerminalPort(const TerminalPort&) = delete;
  TerminalPort& operator=(const TerminalPort&) = delete;

  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override;
  void ProcessEvents() override;
  RunFlags& Flags() override { return flags_; }

 private:
  QuestionPolicy policy_;
  std::FILE* out_;
  RunFlags flags_;
  struct sigaction previous_[3]{};  // the handlers of SIGINT, SIGTERM and SIGHUP before ours
};

// Makes SIGPIPE and SIGXFSZ plain write errors; called first thing by each program.
void IgnoreWriteSignals();

// `status`, or 1 when standard output could not take everything printed (its reader is gone).
int ExitStatusAfterOutput(int status);

// "\r\n" as the terminal shows it.
std::string TerminalText(const std::string& text);

}  // namespace tarnwick::cli
