// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_port.h"

#include "engine/continue_on_error.h"

#include <unistd.h>
#include <csignal>
#include <iostream>
#include <iterator>
#include <string>

namespace tarnwick::cli {
namespace {

// Set from the signal handler; the only state a signal handler may touch.
volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void OnInterrupt(int) { interruptRequested = 1; }

// Ctrl+C, a termination request and a closed terminal all stop the work at the next yield point,
// so that the temporary output is removed instead of being left behind half written.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool AskYesNo(std::FILE* out, int defaultAnswer) {
  std::fputs(defaultAnswer == MessageAnswer::Yes ? " [Y/n] " : " [y/N] ", out);
  std::fflush(out);
  std::string line;
  if (!std::getline(std::cin, line)) return defaultAnswer == MessageAnswer::Yes;
  if (line.empty()) return defaultAnswer == MessageAnswer::Yes;
  return line[0] == 'y' || line[0] == 'Y';
}

}  // namespace

std::string TerminalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

TerminalPort::TerminalPort(QuestionPolicy policy, std::FILE* out) : policy_(policy), out_(out) {
  interruptRequested = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (size_t k = 0; k < std::size(kStopSignals); ++k) sigaction(kStopSignals[k], &action, &previous_[k]);
}

TerminalPort::~TerminalPort() {
  for (size_t k = 0; k < std::size(kStopSignals); ++k) sigaction(kStopSignals[k], &previous_[k], nullptr);
}

int TerminalPort::ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) {
  std::string head = caption;
  while (!head.empty() && head.front() == ' ') head.erase(head.begin());
  std::fprintf(out_, "%s%s%s", head.c_str(), head.empty() ? "" : ": ", TerminalText(text).c_str());
  const uint16_t buttons = style & MessageStyle::ButtonMask;
  if (buttons != MessageStyle::ButtonsYesNo) {
    std::fputc('\n', out_);
    return MessageAnswer::Ok;
  }
  const int defaultAnswer = (style & MessageStyle::DefaultButton2) ? MessageAnswer::No : MessageAnswer::Yes;
  int answer = MessageAnswer::No;
  // --yes and --no answer the questions about targets; whether damaged input is taken is --on-error's
  // choice alone, and its "prompt" asks on the terminal.
  const QuestionPolicy policy = caption == kErrorQuestionCaption ? QuestionPolicy::Ask : policy_;
  if (policy == QuestionPolicy::AnswerYes) {
    answer = MessageAnswer::Yes;
  } else if (policy == QuestionPolicy::Ask && isatty(STDIN_FILENO)) {
    return AskYesNo(out_, defaultAnswer) ? MessageAnswer::Yes : MessageAnswer::No;
  }
  std::fprintf(out_, " %s\n", answer == MessageAnswer::Yes ? "yes" : "no");
  return answer;
}

void TerminalPort::ProcessEvents() {
  if (interruptRequested) {
    interruptRequested = 0;
    flags_.CancelRequested = true;
  }
  // Nobody reads any more (a pipe's reader ended, EPIPE): stop as after Ctrl+C.
  if (std::ferror(stdout) || std::ferror(stderr)) flags_.CancelRequested = true;
}

void IgnoreWriteSignals() {
  // A closed pipe and the file size limit become write errors (EPIPE, EFBIG) that the run handles
  // instead of signals that end it with a temporary file left behind.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int ExitStatusAfterOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return status == 0 || status == 1 ? 1 : status;
  return status;
}

}  // namespace tarnwick::cli
