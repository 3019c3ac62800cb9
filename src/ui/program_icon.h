// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, drawn from the SVG built into the program: the windows carry it whether the
// program was installed or runs from its build folder.
#pragma once

#include <QIcon>

namespace tarnwick::ui {

inline constexpr const char* kProgramIconResource = ":/icons/tarnwick.svg";

// Empty only if the built-in picture could not be read.
QIcon ProgramIcon();

}  // namespace tarnwick::ui
