// SPDX-License-Identifier: GPL-3.0-or-later
// The five viewer buttons of the removal box: each shows one found block of the loaded file.
#include <QPushButton>

#include "ui/main_form.h"
#include "viewers/data_viewer.h"
#include "viewers/id3v1_viewer.h"
#include "viewers/id3v2_viewer.h"
#include "viewers/lyrics3_viewer.h"
#include "viewers/viewer_outcome.h"

namespace tarnwick::ui {

void Tmainform::ConnectViewHandlers() {
  using Viewer = ViewerOutcome (*)(const std::string&, const SourceLayout&);
  const std::array<std::pair<QPushButton*, Viewer>, 5> viewers = {{{ButVht_, &ViewId3v2Tag},
                                                                   {ButVft_, &ViewId3v1Tag},
                                                                   {ButVly_, &ViewLyrics3Tag},
                                                                   {ButVuh_, &ViewUnknownHeader},
                                                                   {ButVuf_, &ViewUnknownFooter}}};
  for (const auto& [button, viewer] : viewers) {
    connect(button, &QPushButton::clicked, this, [this, viewer = viewer] {
      // The blocks belong to the one analysed file; a batch keeps no layout to show.
      if (IsBusy() || files_.Multi || files_.Current.empty() || !session_.Analysis().AnalysisOk) return;
      ShowViewerOutcome(*port_, viewer(files_.Current, session_.Analysis().Layout));
    });
  }
}

}  // namespace tarnwick::ui
