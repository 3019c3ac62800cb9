// SPDX-License-Identifier: GPL-3.0-or-later
// The five view buttons of the removal box: each shows one found block of the loaded file.
#include "ui/main_form.h"
#include "ui/removal_box.h"
#include "viewers/data_viewer.h"
#include "viewers/id3v1_viewer.h"
#include "viewers/id3v2_viewer.h"
#include "viewers/lyrics3_viewer.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick::ui {

void Tmainform::ViewBlock(ViewedBlock block) {
  // The blocks belong to the one analysed file; a batch keeps no layout to show.
  if (IsBusy() || files_.Multi || files_.Current.empty() || !session_.Analysis().AnalysisOk) return;
  using Viewer = ViewerOutcome (*)(const std::string&, const SourceLayout&);
  Viewer viewer = &ViewId3v2Tag;
  switch (block) {
    case ViewedBlock::Id3v2: viewer = &ViewId3v2Tag; break;
    case ViewedBlock::Id3v1: viewer = &ViewId3v1Tag; break;
    case ViewedBlock::Lyrics3: viewer = &ViewLyrics3Tag; break;
    case ViewedBlock::UnknownHeader: viewer = &ViewUnknownHeader; break;
    case ViewedBlock::UnknownFooter: viewer = &ViewUnknownFooter; break;
  }
  ShowViewerOutcome(*port_, viewer(files_.Current, session_.Analysis().Layout));
}

}  // namespace tarnwick::ui
