// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer of each block kind: what the window's view buttons and `tarnwick-cli view` show.
#pragma once

#include "common/byte_source.h"
#include "engine/source_layout.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick {

// The view of `block` of the loaded file, read from its `source` where its analysis found the
// block (`layout`). A RIFF header has no viewer: Nothing().
ViewerOutcome ViewBlock(SourceBlock block, const ByteSource& source, const SourceLayout& layout);

}  // namespace tarnwick
