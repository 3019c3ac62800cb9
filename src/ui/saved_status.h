// SPDX-License-Identifier: GPL-3.0-or-later
// The status line after a save: "Saved: song (1).mp3 — 2,345 frames, 61.257 s" for ten seconds,
// or a sample-exact output's gapless play length. Every Save starts with it empty.
#pragma once

#include <QLabel>
#include <cstdint>
#include <string>

#include "output/exact_output.h"

class QStatusBar;
class QTimer;

namespace tarnwick::ui {

class SavedStatus : public QLabel {
  Q_OBJECT

 public:
  // Goes into `bar` ("LabSaved"); its timer ("savedTimer") belongs to `timerOwner`.
  SavedStatus(QStatusBar* bar, QObject* timerOwner);

  void ShowSaved(const std::string& target, int64_t framesWritten, uint8_t frequencyIndex, const ExactReport& exact);
  void Clear();

 private:
  QTimer* timer_;
};

}  // namespace tarnwick::ui
