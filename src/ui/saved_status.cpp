// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/saved_status.h"

#include <QFileInfo>
#include <QStatusBar>
#include <algorithm>

#include "common/number_text.h"
#include "output/trim_plan.h"
#include "ui/main_form_layout.h"

namespace tarnwick::ui {

SavedStatus::SavedStatus(QStatusBar* bar) : QLabel(bar) {
  setObjectName(QStringLiteral("LabSaved"));
  setTextFormat(Qt::PlainText);  // a file name is never markup
  // Never asks for more room than the window has: a long name is shortened instead.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(this, 1);
}

// A name too long for the line is shortened in the middle, and the full path is the line's tooltip.
void SavedStatus::ShowSaved(const std::string& target, int64_t framesWritten, FrameTiming timing,
                            const ExactReport& exact) {
  const QString path = QString::fromStdString(target);
  const QString prefix = QStringLiteral("Saved: ");
  // A sample-exact output plays exactly so many samples in a gapless player: that is its length.
  const QString details = exact.written
                              ? QStringLiteral(" \u2014 gapless %1 samples, %2 s")
                                    .arg(QString::fromStdString(FormatThousands(exact.playSamples)),
                                         QString::fromStdString(FormatFixed(PlaySeconds(exact), 3, true)))
                              : QStringLiteral(" \u2014 %1 %2, %3 s")
                                    .arg(QString::fromStdString(FormatThousands(framesWritten)),
                                         framesWritten == 1 ? QStringLiteral("frame") : QStringLiteral("frames"),
                                         QString::fromStdString(FramesToSecondsText(framesWritten, timing)));
  const QFontMetrics metrics = fontMetrics();
  // The room the line has in the status bar once laid out; before that, the window's text width.
  const int width = std::max(contentsRect().width(), layout::kTextWidth);
  const int room = width - metrics.horizontalAdvance(prefix + details);
  const QString name = metrics.elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, std::max(room, 0));
  setText(prefix + name + details);
  setToolTip(path);
}

void SavedStatus::Clear() {
  clear();
  setToolTip(QString());
}

}  // namespace tarnwick::ui
