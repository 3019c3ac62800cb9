// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's user port in the browser's worker: no one to ask, so it answers as the command
// line does without a terminal (No to every question); what the engine says is kept in order for
// the caller.
#pragma once

#include <string>
#include <vector>

#include "common/user_port.h"

namespace tarnwick::web {

class WorkerPort final : public UserPort {
 public:
  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override {
    messages.push_back(caption.empty() ? text : caption + ": " + text);
    const bool yesNo = (style & MessageStyle::ButtonMask) == MessageStyle::ButtonsYesNo;
    return yesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
  void ProcessEvents() override {}
  RunFlags& Flags() override { return flags_; }

  std::vector<std::string> messages;

 private:
  RunFlags flags_;
};

}  // namespace tarnwick::web
