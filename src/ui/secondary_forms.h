// SPDX-License-Identifier: GPL-3.0-or-later
// The three secondary windows: the batch error list, the batch "save as" prompt and the about
// window. They are created at start, placed from the settings, and shown later.
#pragma once

#include <cstdint>

#include "ui/about_form.h"
#include "ui/error_list_form.h"
#include "ui/multi_save_form.h"

class QWidget;

namespace tarnwick::ui {

// Moves the window to its remembered place, inside the primary screen, and remembers the
// corrected place.
void PlaceFromSettings(QWidget& window, int32_t& left, int32_t& top);

}  // namespace tarnwick::ui
