// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// Name of an ID3v1 genre number: 0-147 by name, 255 "unknown", 148-254 "unknown (N)".
std::string GenreName(uint8_t genre);

}  // namespace tarnwick
