// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line progress bar on stderr, drawn only when stderr is a terminal.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

#include "cli/terminal_port.h"

namespace tarnwick::cli {

class ProgressBar {
 public:
  ProgressBar() : enabled_(isatty(STDERR_FILENO) == 1) {}
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Show(const std::string& label, int percent) {
    if (!enabled_) return;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '-');
    std::string shown = label.size() > 40 ? "..." + label.substr(label.size() - 37) : label;
    std::fprintf(stderr, "\r\033[K[%s] %3d%% %s", bar.c_str(), percent, shown.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  // Removes the bar so that the next line starts clean.
  void Clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
  }

 private:
  bool enabled_;
  bool drawn_ = false;
};

// The port of a command with a progress bar: the bar is cleared before a message is printed.
class BarPort : public TerminalPort {
 public:
  BarPort(QuestionPolicy policy, ProgressBar& bar) : TerminalPort(policy), bar_(bar) {}
  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override {
    bar_.Clear();
    return TerminalPort::ShowMessageBox(text, style, caption);
  }

 private:
  ProgressBar& bar_;
};

}  // namespace tarnwick::cli
