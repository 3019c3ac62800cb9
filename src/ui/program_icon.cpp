// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <array>

namespace tarnwick::ui {

QIcon ProgramIcon() {
  // Drawn here rather than through the image plugins, which a desktop may lack.
  QSvgRenderer renderer(QString::fromLatin1(kProgramIconResource));
  if (!renderer.isValid()) return {};
  // The sizes title bars, task bars and switchers ask for.
  constexpr std::array<int, 8> kSizes = {16, 22, 24, 32, 48, 64, 128, 256};
  QIcon icon;
  for (const int size : kSizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tarnwick::ui
