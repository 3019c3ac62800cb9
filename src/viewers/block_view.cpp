// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/block_view.h"

#include "viewers/data_viewer.h"
#include "viewers/id3v1_viewer.h"
#include "viewers/id3v2_viewer.h"
#include "viewers/lyrics3_viewer.h"

namespace tarnwick {

// Each viewer finds the block's offset in `layout` itself; this only picks the viewer by kind.
ViewerOutcome ViewBlock(SourceBlock block, const ByteSource& source, const SourceLayout& layout) {
  switch (block) {
    case SourceBlock::Id3v2: return ViewId3v2Tag(source, layout);
    case SourceBlock::Id3v1: return ViewId3v1Tag(source, layout);
    case SourceBlock::Lyrics3: return ViewLyrics3Tag(source, layout);
    case SourceBlock::UnknownHeader: return ViewUnknownHeader(source, layout);
    case SourceBlock::UnknownFooter: return ViewUnknownFooter(source, layout);
    // Breaking out rather than returning lets a RIFF header, or any value outside the listed
    // kinds, reach the Nothing() below.
    case SourceBlock::Riff: break;
  }
  return ViewerOutcome::Nothing();
}

}  // namespace tarnwick
