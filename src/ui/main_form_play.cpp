// SPDX-License-Identifier: GPL-3.0-or-later
// The play commands: the source, the saved target, a preview of the current trim, and the
// loaded or saved files of a batch, handed to the desktop's mp3 player.
#include <QAction>
#include <QProgressBar>
#include <QPushButton>

#include "output/single_file_writer.h"
#include "playback/play_commands.h"
#include "ui/main_form.h"

namespace tarnwick::ui {

// Runs one play command with the window marked as handing off, so other commands wait.
template <typename Command>
void Tmainform::HandToPlayer(Command command) {
  if (IsBusy()) return;
  if (!playerLooked_) {
    player_ = FindRegisteredPlayer();
    launcher_ = std::make_unique<DesktopLauncher>();
    playerLooked_ = true;
  }
  playerHandoff_ = true;
  PlayContext context{*port_, *launcher_, player_, dataDir_};
  command(context);
  playerHandoff_ = false;
}

// The preview write: the current trim of the loaded file, into the data folder.
bool Tmainform::WritePreviewFile(bool second, const std::string& path) {
  if (files_.Multi || !session_.Analysis().AnalysisOk) return false;
  SyncSessionChoices();
  WriterContext context{*port_, buffer_, [this](int percent) { pbar_->setValue(percent); }};
  flags_.CancelRequested = false;
  EnterWriteState(true);
  const SingleWriteResult result = session_.Write(second ? WriteMode::Preview2 : WriteMode::Preview, path, context);
  EnterWriteState(false);
  flags_.CancelRequested = false;
  if (result.end == WriteEnd::Closing) CloseAgainIfAsked(true);
  if (result.end == WriteEnd::SourceChanged) AnalyseChangedSourceAgain();
  return result.WriteSucceeded;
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
  const auto playLoaded = [this] {
    HandToPlayer([this](PlayContext& context) {
      if (PlayMultipleLoaded(context, files_.Loaded, UsesM3uList(options_.OptFlags)).disableMultipleControl) {
        MenuQue1_->setEnabled(false);
      }
    });
  };
  const auto playSaved = [this] {
    HandToPlayer([this](PlayContext& context) {
      if (PlayMultipleSaved(context, files_.Saved, UsesM3uList(options_.OptFlags)).disableMultipleControl) {
        MenuQue2_->setEnabled(false);
      }
    });
  };
  connect(playsrcbut_, &QPushButton::clicked, this, playSource);
  connect(playsrcmenu_, &QAction::triggered, this, playSource);
  connect(playbut_, &QPushButton::clicked, this, playTarget);
  connect(playmenu_, &QAction::triggered, this, playTarget);
  for (QAction* preview : {PlayPreviewMenu_, MenuPrev1_, MenuPrev2_}) connect(preview, &QAction::triggered, this, playPreview);
  for (QAction* loaded : {PlayMulLoadMenu_, MenuQue1_}) connect(loaded, &QAction::triggered, this, playLoaded);
  for (QAction* saved : {PlayMulSaveMenu_, MenuQue2_}) connect(saved, &QAction::triggered, this, playSaved);
}

}  // namespace tarnwick::ui
