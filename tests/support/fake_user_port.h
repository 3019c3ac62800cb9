// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted user port: records every message box and answers from a queue; a hook on
// ProcessEvents lets a test raise Cancel or Close at a chosen yield point.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/user_port.h"

namespace tarnwick::testing {

struct ShownMessage {
  std::string text;
  uint16_t style = 0;
  std::string caption;
};

class FakeUserPort : public UserPort {
 public:
  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override {
    messages.push_back({text, style, caption});
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    // Without a scripted answer the first button is pressed, unless another answer is set.
    return (style & MessageStyle::ButtonMask) == MessageStyle::ButtonsYesNo ? unscriptedYesNo : MessageAnswer::Ok;
  }

  void ProcessEvents() override {
    ++processEventsCalls;
    if (onProcessEvents) onProcessEvents(processEventsCalls, flags);
  }

  RunFlags& Flags() override { return flags; }

  std::vector<ShownMessage> messages;
  std::deque<int> answers;
  int unscriptedYesNo = MessageAnswer::Yes;  // the answer to a Yes/No question with none queued
  int processEventsCalls = 0;
  // Called with the 1-based call number and the flags, after the count is raised.
  std::function<void(int call, RunFlags& flags)> onProcessEvents;
  RunFlags flags;
};

}  // namespace tarnwick::testing
