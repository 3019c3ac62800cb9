// SPDX-License-Identifier: GPL-3.0-or-later
// The one painter of the gain picture: the window's widget paints with it on screen, and
// `tarnwick-cli picture` into an image or an SVG file.
#pragma once

#include <array>

#include "picture/model/gain_columns.h"
#include "picture/model/gain_picture.h"
#include "picture/model/picture_geometry.h"
#include "picture/painter/picture_colours.h"

class QFont;
class QPainter;
class QPalette;

namespace tarnwick::picture {

// Paints `picture` over `layout.whole`: both strips with the views given and the legend under
// them, or only its text. `columns` keeps the folded gains between paints; `font` is the family
// the labels use.
void PaintGainPicture(QPainter& painter, const PictureLayout& layout, const GainPicture& picture,
                      const std::array<StripView, 2>& views, GainColumnCache& columns, const QFont& font,
                      const PictureColours& colours = kLightColours);

// The colours for a widget of `palette`: its base and text colours, the marks of the set that
// stands out on that base.
PictureColours ColoursFor(const QPalette& palette);

}  // namespace tarnwick::picture
