// SPDX-License-Identifier: GPL-3.0-or-later
// The play commands: the source, the saved target, a preview of the current trim, and the
// loaded or saved files of a batch, handed to the desktop's mp3 player.
#include <QAction>
#include <QProgressBar>
#include <QPushButton>

#include "output/single_file_writer.h"
#include "output/trim_plan.h"
#include "picture/model/gain_picture.h"
#include "playback/play_commands.h"
#include "ui/main_form.h"

namespace tarnwick::ui {
namespace {

constexpr double kCutContextSeconds = 3.0;  // heard either side of a cut

}  // namespace

// Runs one play command with the window marked as handing off, so other commands wait.
template <typename Command>
void Tmainform::HandToPlayer(Command command) {
  if (IsBusy()) return;
  PlayContext context = player_.Context(*port_, dataDir_);
  playerHandoff_ = true;
  command(context);
  playerHandoff_ = false;
}

// The preview write: the current trim of the loaded file, into the data folder.
bool Tmainform::WritePreviewFile(bool second, const std::string& path) {
  if (files_.Multi || !session_.Analysis().AnalysisOk) return false;
  SyncSessionChoices();
  WriterContext context{*port_, buffer_, [this](int percent) { top_->pbar->setValue(percent); }};
  flags_.CancelRequested = false;
  EnterWriteState(true);
  (void)second;  // both previews are the current trim
  const Outcome outcome = WriteTrimmedFile(session_.PrepareWrite(), path, context);
  EnterWriteState(false);
  flags_.CancelRequested = false;
  if (outcome.ending == Ending::Closing) CloseAgainIfAsked(true);
  if (outcome.Failed(FailureKind::SourceChanged)) AnalyseChangedSourceAgain();
  return outcome.Ok();
}

// The commands that play several files follow what is loaded: the loaded files of a batch, and
// the files the batch that is loaded saved. Close and a single file end both.
void Tmainform::ShowMultiplePlayState() {
  const bool loaded = files_.Multi && files_.Loaded.size() >= 2;
  const bool saved = !files_.Saved.empty();
  for (QAction* action : {menus_->PlayMulLoadMenu, menus_->MenuQue1}) action->setEnabled(loaded);
  for (QAction* action : {menus_->PlayMulSaveMenu, menus_->MenuQue2}) action->setEnabled(saved);
}

// "Play the cut": the frames 3 s either side of each cut of the current trim, each range written
// by the preview's writer into the data folder. The paths written, none when a write failed.
std::vector<std::string> Tmainform::WriteCutFiles(const std::string& dataDir) {
  if (files_.Multi || !session_.Analysis().AnalysisOk) return {};
  SyncSessionChoices();
  const int32_t context = FramesFor(kCutContextSeconds, session_.Rules().Timing());
  const std::vector<FrameRange> ranges =
      CutListeningRanges(session_.Rules().Plan(), session_.Analysis().Frames.Count, context);
  WriterContext writer{*port_, buffer_, [this](int percent) { top_->pbar->setValue(percent); }};
  flags_.CancelRequested = false;
  EnterWriteState(true);
  std::vector<std::string> written;
  Outcome outcome;
  for (size_t k = 0; k < ranges.size() && k < kCutFileNames.size(); ++k) {
    const std::string path = dataDir + kCutFileNames[k];
    outcome = WriteTrimmedFile(session_.PrepareFramesWrite(ranges[k]), path, writer);
    if (!outcome.Ok()) break;
    written.push_back(path);
  }
  EnterWriteState(false);
  flags_.CancelRequested = false;
  if (outcome.ending == Ending::Closing) CloseAgainIfAsked(true);
  if (outcome.Failed(FailureKind::SourceChanged)) AnalyseChangedSourceAgain();
  if (!outcome.Ok()) return {};
  return written;
}

void Tmainform::ConnectPlayHandlers() {
  const auto playSource = [this] {
    HandToPlayer([this](PlayContext& context) {
      PlaySource(context, files_.Current, files_.Loaded, UsesM3uList(options_.OptFlags));
    });
  };
  const auto playTarget = [this] {
    HandToPlayer([this](PlayContext& context) { PlayTarget(context, lastSavedTarget_); });
  };
  const auto playPreview = [this] {
    HandToPlayer([this](PlayContext& context) {
      PlayPreview(context, files_.Current, [this](PreviewSlot slot, const std::string& path) {
        return WritePreviewFile(slot == PreviewSlot::Second, path);
      });
    });
  };
  const auto playCut = [this] {
    HandToPlayer([this](PlayContext& context) {
      PlayCut(
          context, files_.Current, [this](const std::string& dataDir) { return WriteCutFiles(dataDir); },
          UsesM3uList(options_.OptFlags));
    });
  };
  const auto playLoaded = [this] {
    HandToPlayer([this](PlayContext& context) {
      if (PlayMultipleLoaded(context, files_.Loaded, UsesM3uList(options_.OptFlags)).disableMultipleControl) {
        menus_->MenuQue1->setEnabled(false);
      }
    });
  };
  const auto playSaved = [this] {
    HandToPlayer([this](PlayContext& context) {
      if (PlayMultipleSaved(context, files_.Saved, UsesM3uList(options_.OptFlags)).disableMultipleControl) {
        menus_->MenuQue2->setEnabled(false);
      }
    });
  };
  MainMenus& m = *menus_;
  connect(top_->playsrcbut, &QPushButton::clicked, this, playSource);
  connect(m.playsrcmenu, &QAction::triggered, this, playSource);
  connect(top_->playbut, &QPushButton::clicked, this, playTarget);
  connect(m.playmenu, &QAction::triggered, this, playTarget);
  for (QAction* preview : {m.PlayPreviewMenu, m.MenuPrev1, m.MenuPrev2}) {
    connect(preview, &QAction::triggered, this, playPreview);
  }
  connect(m.PlayCutMenu, &QAction::triggered, this, playCut);
  for (QAction* loaded : {m.PlayMulLoadMenu, m.MenuQue1}) connect(loaded, &QAction::triggered, this, playLoaded);
  for (QAction* saved : {m.PlayMulSaveMenu, m.MenuQue2}) connect(saved, &QAction::triggered, this, playSaved);
}

}  // namespace tarnwick::ui
