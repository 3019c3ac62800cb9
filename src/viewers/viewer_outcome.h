// SPDX-License-Identifier: GPL-3.0-or-later
// What one view of a tag or of unknown data ends with: an information box to show, a warning
// instead of it, or nothing at all. The builders only compute it; the caller shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/user_port.h"

namespace tarnwick {

struct ViewerBox {
  std::string text;  // UTF-8, "\r\n" between lines
  uint16_t style = MessageStyle::Information;
  std::string caption;
};

struct ViewerOutcome {
  std::optional<ViewerBox> box;  // shown when present
  std::string warning;           // otherwise shown as a warning when not empty

  static ViewerOutcome Box(std::string text, uint16_t style, std::string caption) {
    return {ViewerBox{std::move(text), style, std::move(caption)}, {}};
  }
  static ViewerOutcome Warning(std::string text) { return {std::nullopt, std::move(text)}; }
  static ViewerOutcome ReadError();  // the common read-error warning
  static ViewerOutcome Nothing() { return {}; }
};

// Shows the box with ShowMessageBox or the warning with ShowWarning; nothing for Nothing().
void ShowViewerOutcome(UserPort& port, const ViewerOutcome& outcome);

}  // namespace tarnwick
