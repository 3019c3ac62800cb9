// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/shared_port.h"

namespace tarnwick {

int SharedPort::ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) {
  const std::lock_guard lock(mutex_);
  const int answer = port_.ShowMessageBox(text, style, caption);
  TakeFlags();
  return answer;
}

void SharedPort::Poll() {
  const std::lock_guard lock(mutex_);
  port_.ProcessEvents();
  TakeFlags();
}

// A raised flag stays raised for the rest of the run, whatever the port does with its own.
void SharedPort::TakeFlags() {
  const RunFlags& flags = port_.Flags();
  if (flags.CancelRequested) cancel_.store(true, std::memory_order_relaxed);
  if (flags.Closing) closing_.store(true, std::memory_order_relaxed);
}

}  // namespace tarnwick
