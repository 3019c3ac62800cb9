// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "common/user_port.h"

namespace tarnwick {

// Whether an analysis goes on after a recoverable error, by the on-processing-error choice:
// Prompt asks Yes/No ("Error", style 36); TryToContinue goes on; Fail (and 3) stops.
inline constexpr const char* kErrorQuestionCaption = "Error";
bool ContinueOnError(UserPort& port, uint8_t onErrorChoice, const std::string& message);

}  // namespace tarnwick
