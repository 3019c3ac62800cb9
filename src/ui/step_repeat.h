// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-repeat of the eight step buttons: a held button steps again after 440 ms, then faster
// and faster down to every 8 ms, until it is released. One timer serves both sides.
#pragma once

#include <QObject>

#include "engine/side_and_method.h"

class QTimer;

namespace tarnwick::ui {

// The four step buttons of a side, in the order of their codes.
enum class StepKind { FrameUp, FrameDown, SecondUp, SecondDown };

class StepRepeat : public QObject {
  Q_OBJECT

 public:
  explicit StepRepeat(QObject* parent);

  // A step button went down; a second one held at the same time is ignored.
  void Press(Side side, StepKind kind);
  void Release();

 signals:
  // The held button steps again, as its click does.
  void repeated(tarnwick::Side side, tarnwick::ui::StepKind kind);

 private:
  void Tick();

  QTimer* timer_;  // "ButtonTimer"
  // 0 while no button is held; the button's code 1..8 (side × 4 + kind + 1) until the first tick
  // arms the repeat, then the code × 20.
  int code_ = 0;
};

}  // namespace tarnwick::ui
