// SPDX-License-Identifier: GPL-3.0-or-later
// One line that says what a view ended with, so that tables of cases compare one string.
#pragma once

#include <string>

#include "viewers/viewer_outcome.h"

namespace tarnwick::testing {

// "box: TEXT" for an information box, "box48 [CAPTION]: TEXT" for any other style,
// "warning: TEXT" or "nothing".
inline std::string Describe(const ViewerOutcome& outcome) {
  if (outcome.box) {
    if (outcome.box->style == MessageStyle::Information) return "box: " + outcome.box->text;
    return "box" + std::to_string(outcome.box->style) + " [" + outcome.box->caption + "]: " + outcome.box->text;
  }
  if (!outcome.warning.empty()) return "warning: " + outcome.warning;
  return "nothing";
}

}  // namespace tarnwick::testing
