// SPDX-License-Identifier: GPL-3.0-or-later
// One user port for several threads. The port itself is not made for threads: every call into it
// (message boxes, questions, processing events, the caller's progress) runs under one lock, one
// at a time. The run flags it raises (a stop, the program closing) are copied into atomics that
// each job reads at its own yield points, so a stop reaches every job. The jobs leave processing
// the port's events to the thread that runs them, which polls the port while it waits.
#pragma once

#include <atomic>
#include <mutex>

#include "common/user_port.h"

namespace tarnwick {

class SharedPort {
 public:
  explicit SharedPort(UserPort& port) : port_(port) {}

  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption);
  // Lets the port process its events (a Ctrl+C turns into a stop there), then takes over its flags.
  void Poll();
  // Runs `work` with the port to itself, then takes over the flags it may have raised.
  template <typename Work>
  void Exclusive(Work&& work) {
    const std::lock_guard lock(mutex_);
    work(port_);
    TakeFlags();
  }

  bool StopRequested() const { return cancel_.load(std::memory_order_relaxed); }
  bool ClosingRequested() const { return closing_.load(std::memory_order_relaxed); }

 private:
  void TakeFlags();

  UserPort& port_;
  std::mutex mutex_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> closing_{false};
};

// A job's view of the shared port: its own flags, brought up to date from the shared ones whenever
// the job looks at them.
class JobPort : public UserPort {
 public:
  explicit JobPort(SharedPort& shared) : shared_(shared) {}

  int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) override {
    return shared_.ShowMessageBox(text, style, caption);
  }
  // The run's own thread polls the port; a job only looks at the flags that brings.
  void ProcessEvents() override {}
  RunFlags& Flags() override {
    flags_.CancelRequested = shared_.StopRequested();
    flags_.Closing = shared_.ClosingRequested();
    return flags_;
  }

 private:
  SharedPort& shared_;
  RunFlags flags_;
};

}  // namespace tarnwick
