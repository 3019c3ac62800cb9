// SPDX-License-Identifier: GPL-3.0-or-later
// The five view buttons of the removal box: each shows one found block of the loaded file.
#include <array>
#include <utility>

#include "ui/main_form.h"
#include "ui/removal_box.h"
#include "viewers/block_view.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick::ui {

void Tmainform::ViewBlock(ViewedBlock block) {
  // The blocks belong to the one analysed file; a batch keeps no layout to show.
  if (IsBusy() || files_.Multi || files_.Current.empty() || !session_.Analysis().AnalysisOk) return;
  static constexpr std::array<std::pair<ViewedBlock, SourceBlock>, 5> kBlocks = {{
      {ViewedBlock::Id3v2, SourceBlock::Id3v2},
      {ViewedBlock::Id3v1, SourceBlock::Id3v1},
      {ViewedBlock::Lyrics3, SourceBlock::Lyrics3},
      {ViewedBlock::UnknownHeader, SourceBlock::UnknownHeader},
      {ViewedBlock::UnknownFooter, SourceBlock::UnknownFooter},
  }};
  for (const auto& [viewed, source] : kBlocks) {
    if (viewed != block) continue;
    const LoadedFile& file = *session_.File();
    ShowViewerOutcome(*port_, tarnwick::ViewBlock(source, file.Source(), file.Analysis().Layout));
  }
}

}  // namespace tarnwick::ui
