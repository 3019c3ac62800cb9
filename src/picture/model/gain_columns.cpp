// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/model/gain_columns.h"

#include <algorithm>
#include <cmath>

#include "engine/silence_checks.h"

namespace tarnwick {

// Each pixel c covers the frame positions between its left and right edges, which become the frame
// indices [from, to): at least one frame wide, but never before the view's first frame nor past
// what the strip holds. With no strips or an empty view the columns stay as constructed, with
// hasFrames false.
std::vector<GainColumn> ComputeGainColumns(const GainPicture& picture, Side side, const StripScale& scale) {
  const PixelRect& plot = scale.Plot();
  std::vector<GainColumn> columns(static_cast<size_t>(std::max(plot.width, 0)));
  if (!picture.HasStrips() || scale.View().span <= 0) return columns;
  const FrameTable& table = *picture.frames;
  const StripView& view = scale.View();
  const GainStrip& strip = picture.strips[Index(side)];
  const int32_t shown = std::min(view.first + view.span, strip.frames);
  for (int c = 0; c < plot.width; ++c) {
    // The frame positions under this pixel; the end strip runs the other way.
    const double a = scale.PositionAt(plot.left + c);
    const double b = scale.PositionAt(plot.left + c + 1);
    // The 1e-9 nudges stop an edge lying a hair past a frame border from pulling in the neighbour
    // frame. For example, a = 3.0 and b = 3.5 give from = 3 and to = max(4, 4) = 4, so the pixel
    // shows frame 3 alone.
    const auto from = std::max(view.first, static_cast<int32_t>(std::floor(std::min(a, b) + 1e-9)));
    const auto to = std::min(shown, std::max(from + 1, static_cast<int32_t>(std::ceil(std::max(a, b) - 1e-9))));
    GainColumn& column = columns[static_cast<size_t>(c)];
    for (int32_t k = from; k < to; ++k) {
      const int32_t r = picture.Record(side, k);
      const uint8_t gain = table.Frames[static_cast<size_t>(r)].amplify0;
      const bool extreme = IsExtremeGain(table, r);
      // The first sounding frame replaces the silent frames' gains.
      const bool restart = !column.hasFrames || (column.silent && !extreme);
      if (restart || !extreme) {
        column.low = restart ? gain : std::min(column.low, gain);
        column.high = restart ? gain : std::max(column.high, gain);
      } else if (column.silent) {
        column.low = std::min(column.low, gain);
        column.high = std::max(column.high, gain);
      }
      column.silent = column.hasFrames ? column.silent && extreme : extreme;
      column.hasFrames = true;
      // Unequal gains count only for frames below `examined`, the ones the methods walked.
      column.unequal = column.unequal || (k < strip.examined && !GainsEqual(table, r));
    }
  }
  return columns;
}

// Each side has its own key and columns. A change of table, load number, view or plot width
// rebuilds only that side's columns, and the reference returned stays valid until that happens.
const std::vector<GainColumn>& GainColumnCache::Columns(const GainPicture& picture, Side side,
                                                        const StripScale& scale) {
  const Key key{picture.frames, picture.loadNumber, scale.View(), scale.Plot().width};
  const size_t s = Index(side);
  if (!(keys_[s] == key)) {
    columns_[s] = ComputeGainColumns(picture, side, scale);
    keys_[s] = key;
  }
  return columns_[s];
}

}  // namespace tarnwick
