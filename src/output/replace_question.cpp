// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/replace_question.h"

#include <sys/stat.h>

#include "common/message_box.h"

namespace tarnwick {

std::optional<ReplacePolicy> AskBeforeReplacing(UserPort& port, const std::string& target) {
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) != 0) return ReplacePolicy::KeepExisting;
  // A device, FIFO or descriptor is written into, not replaced: nothing to ask.
  if (IsStreamTarget(target)) return ReplacePolicy::Replace;
  const int answer =
      ShowMessageBox(port, target + " exists. Replace it?", MessageStyle::Question | MessageStyle::DefaultButton2, "");
  if (answer != MessageAnswer::Yes) return std::nullopt;
  return ReplacePolicy::Replace;
}

}  // namespace tarnwick
