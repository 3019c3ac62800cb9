// SPDX-License-Identifier: GPL-3.0-or-later
// The one painter of the gain picture: the window's widget paints with it on screen, and
// `tarnwick-cli picture` into an image or an SVG file.
#pragma once

#include <array>

#include "picture/model/gain_columns.h"
#include "picture/model/gain_picture.h"
#include "picture/model/picture_geometry.h"

class QFont;
class QPainter;

namespace tarnwick::picture {

// Paints `picture` over `layout.whole`: both strips with the views given, or only its text.
// `columns` keeps the folded gains between paints; `font` is the family the labels use.
void PaintGainPicture(QPainter& painter, const PictureLayout& layout, const GainPicture& picture,
                      const std::array<StripView, 2>& views, GainColumnCache& columns, const QFont& font);

}  // namespace tarnwick::picture
