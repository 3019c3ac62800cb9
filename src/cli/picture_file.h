// SPDX-License-Identifier: GPL-3.0-or-later
// The gain picture as a PNG or SVG file, painted off-screen by the window's painter.
#pragma once

#include <optional>
#include <string>

#include "common/outcome.h"
#include "common/replacement_file.h"
#include "picture/model/gain_picture.h"

namespace tarnwick::cli {

enum class PictureFormat { Png, Svg };

// The format a target's name asks for: ".png" or ".svg" in any case; nothing for other names.
std::optional<PictureFormat> PictureFormatFor(const std::string& path);

// Paints `picture` at `width` x `height` pixels and gives it the name `path` in one rename once it
// is complete; an existing file of that name is replaced as `policy` says. Needs a QGuiApplication.
Outcome WritePictureFile(const std::string& path, PictureFormat format, const GainPicture& picture, int width,
                         int height, ReplacePolicy policy);

}  // namespace tarnwick::cli
