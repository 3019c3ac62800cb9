// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/viewer_outcome.h"

#include "common/message_box.h"

namespace tarnwick {

// ReadError is an ordinary warning, shown through ShowWarning like any other.
ViewerOutcome ViewerOutcome::ReadError() { return Warning(kReadErrorText); }

// A present box wins over any warning text; with neither, nothing is shown.
void ShowViewerOutcome(UserPort& port, const ViewerOutcome& outcome) {
  if (outcome.box) {
    ShowMessageBox(port, outcome.box->text, outcome.box->style, outcome.box->caption);
  } else if (!outcome.warning.empty()) {
    ShowWarning(port, outcome.warning);
  }
}

}  // namespace tarnwick
