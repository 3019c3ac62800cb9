// SPDX-License-Identifier: GPL-3.0-or-later
// The question before an existing file is replaced, for callers that must not replace one unasked.
#pragma once

#include <optional>
#include <string>

#include "common/replacement_file.h"
#include "common/user_port.h"

namespace tarnwick {

// Asks "TARGET exists. Replace it?" (No is the default) when a file or link stands under the
// target's name. Empty when the answer is No; Replace on Yes; KeepExisting when there is nothing
// to replace, so that a file appearing during the write is not replaced either.
[[nodiscard]] std::optional<ReplacePolicy> AskBeforeReplacing(UserPort& port, const std::string& target);

}  // namespace tarnwick
