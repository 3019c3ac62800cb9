// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/continue_on_error.h"

#include "common/message_box.h"
#include "engine/analysis_context.h"

namespace tarnwick {

bool ContinueOnError(UserPort& port, uint8_t onErrorChoice, const std::string& message) {
  // Only the choice's low two bits decide, so any higher bits set in it never change the answer.
  switch (onErrorChoice & 3) {
    case OnError::Prompt:
      // Only the user's Yes continues; any other answer stops.
      return ShowMessageBox(port, message + "\r\nTry to continue processing?", MessageStyle::Question,
                            kErrorQuestionCaption) == MessageAnswer::Yes;
    case OnError::TryToContinue: return true;
    default: return false;
  }
}

}  // namespace tarnwick
