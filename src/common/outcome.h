// SPDX-License-Identifier: GPL-3.0-or-later
// How an operation that can fail ended: done, failed with the program's own message (and the
// system's reason where there is one), or stopped by the user or by the program closing.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace tarnwick {

enum class Ending : unsigned char {
  Done,
  Failed,     // `text` says what failed; `cause` why, when the system told us
  Cancelled,  // Esc, Stop, Ctrl+C or a termination signal at a yield point
  Closing,    // the window is closing
};

// Failures a caller answers otherwise than by showing the text: the writer's own.
enum class FailureKind : unsigned char {
  Other,
  SourceChanged,   // the file to write from is no longer the one that was analysed
  NothingToWrite,  // no frame would be left; no file was made
  Disk,            // creating, reading or writing failed; the partial output is gone
  RenameFailed,    // the finished output could not take the target's name
  TargetExists,    // a file under the target's name was not to be replaced
};

struct [[nodiscard]] Outcome {
  Ending ending = Ending::Done;
  std::string text;       // the program's message on failure
  std::error_code cause;  // the system's reason, when there is one
  FailureKind kind = FailureKind::Other;

  bool Ok() const { return ending == Ending::Done; }
  bool Failed() const { return ending == Ending::Failed; }
  bool Stopped() const { return ending == Ending::Cancelled || ending == Ending::Closing; }

  // The message followed by the system's reason in parentheses, as a terminal shows it:
  // "Disk error. (No such file or directory)".
  std::string TextWithReason() const {
    if (!cause) return text;
    return text + " (" + cause.message() + ")";
  }

  static Outcome Success() { return {}; }
  static Outcome Failure(std::string text, std::error_code cause = {}) {
    return {Ending::Failed, std::move(text), cause};
  }
  static Outcome Failure(FailureKind kind, std::string text, std::error_code cause = {}) {
    return {Ending::Failed, std::move(text), cause, kind};
  }
  bool Failed(FailureKind failure) const { return Failed() && kind == failure; }
  static Outcome Stop(Ending ending) { return {ending, {}, {}}; }
};

// The program's text for a read or write of a file that failed.
inline constexpr const char* kDiskErrorText = "Disk error.";

// A reason of our own where the system has none: the path names something that is not a regular
// file (a FIFO, a device, a socket).
std::error_code NotARegularFile();

// The reason of the last failed system call.
inline std::error_code LastSystemError() { return {errno, std::generic_category()}; }

}  // namespace tarnwick
