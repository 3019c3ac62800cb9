// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the engine reaches a user: message boxes, a chance to process pending events at
// fixed yield points, and the flags those events may raise. The Qt window, the CLI and the tests
// each implement it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// Message-box style values: one button set + one icon + optionally the default-button bit.
namespace MessageStyle {
inline constexpr uint16_t ButtonsOk = 0;
inline constexpr uint16_t ButtonsOkCancel = 1;
inline constexpr uint16_t ButtonsYesNo = 4;
inline constexpr uint16_t IconStop = 16;
inline constexpr uint16_t IconQuestion = 32;
inline constexpr uint16_t IconExclamation = 48;
inline constexpr uint16_t IconInformation = 64;
inline constexpr uint16_t DefaultButton2 = 256;

inline constexpr uint16_t Error = 16;                 // OK, stop
inline constexpr uint16_t Question = 36;              // Yes/No, question
inline constexpr uint16_t Warning = 48;               // OK, exclamation
inline constexpr uint16_t WarningQuestion = 52;       // Yes/No, exclamation
inline constexpr uint16_t Information = 64;           // OK, information
inline constexpr uint16_t InformationPaged = 65;      // OK/Cancel, information
inline constexpr uint16_t DiscouragedQuestion = 308;  // Yes/No, exclamation, No is the default

inline constexpr uint16_t ButtonMask = 0x0F;
inline constexpr uint16_t IconMask = 0xF0;
}  // namespace MessageStyle

// Answers, as the message box returns them.
namespace MessageAnswer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace MessageAnswer

// Raised by the user between yield points; long loops read them after ProcessEvents().
struct RunFlags {
  bool CancelRequested = false;  // Esc, or the batch's Stop
  bool Closing = false;          // the main window was asked to close
};

// Progress of a long operation in percent (0..100).
using ProgressCallback = std::function<void(int percent)>;

class UserPort {
 public:
  virtual ~UserPort() = default;
  // Texts are UTF-8; "\r\n" inside them is a line break as the message box shows it.
  // The caption is used exactly as given (leading blanks kept, nothing added).
  virtual int ShowMessageBox(const std::string& text, uint16_t style, const std::string& caption) = 0;
  virtual void ProcessEvents() = 0;
  virtual RunFlags& Flags() = 0;
};

}  // namespace tarnwick
