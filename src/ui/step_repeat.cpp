// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/step_repeat.h"

#include <QTimer>

namespace tarnwick::ui {
namespace {

// The first tick only arms the repeat, so the first step comes two of these intervals after the
// press.
constexpr int kFirstIntervalMs = 220;
constexpr int kArmFactor = 20;
constexpr int kCodesPerSide = 4;

}  // namespace

StepRepeat::StepRepeat(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("ButtonTimer"));
  timer_->setInterval(kFirstIntervalMs);
  connect(timer_, &QTimer::timeout, this, &StepRepeat::Tick);
}

void StepRepeat::Press(Side side, StepKind kind) {
  // While a code is held, a second press is dropped and the first button keeps repeating.
  if (code_ != 0) return;
  // Codes run 1..8; for example, side index 1 with SecondUp (2) gives 1 × 4 + 2 + 1 = 7.
  code_ = static_cast<int>(Index(side)) * kCodesPerSide + static_cast<int>(kind) + 1;
  timer_->start();
}

void StepRepeat::Release() {
  code_ = 0;
  timer_->stop();
  timer_->setInterval(kFirstIntervalMs);
}

// The first tick only arms the repeat; later ticks step and shorten the interval down to 8 ms.
void StepRepeat::Tick() {
  if (code_ >= 1 && code_ <= 10) {
    code_ *= kArmFactor;
    return;
  }
  if (code_ < kArmFactor || code_ > 2 * kCodesPerSide * kArmFactor || code_ % kArmFactor != 0) return;
  // For example, armed 7 is 140: 140 / 20 − 1 = 6, which is past 3 so End, and 6 % 4 = 2,
  // SecondUp.
  const int index = code_ / kArmFactor - 1;
  emit repeated(index < kCodesPerSide ? Side::Begin : Side::End, static_cast<StepKind>(index % kCodesPerSide));
  int interval = timer_->interval();
  // From 220 ms the interval falls to 180, 140, 100, then 80, 60, 40, 20, then by 2 ms down to 8,
  // where it stays.
  if (interval > 100) {
    interval -= 40;
  } else if (interval > 20) {
    interval -= 20;
  } else if (interval > 8) {
    interval -= 2;
  }
  timer_->setInterval(interval);
}

}  // namespace tarnwick::ui
