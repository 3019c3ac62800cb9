// SPDX-License-Identifier: GPL-3.0-or-later
// The status line after a save: "Saved: song (1).mp3 — 2,345 frames, 61.257 s", or a
// sample-exact output's gapless play length. It stays until the next Save, load or Close.
#pragma once

#include <QLabel>
#include <cstdint>
#include <string>

#include "output/exact_output.h"

class QStatusBar;

namespace tarnwick::ui {

class SavedStatus : public QLabel {
  Q_OBJECT

 public:
  // Goes into `bar` ("LabSaved").
  explicit SavedStatus(QStatusBar* bar);

  void ShowSaved(const std::string& target, int64_t framesWritten, FrameTiming timing, const ExactReport& exact);
  void Clear();
};

}  // namespace tarnwick::ui
