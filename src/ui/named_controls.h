// SPDX-License-Identifier: GPL-3.0-or-later
// How the main window's parts name their controls and give them hints. The object names are the
// program's own names for its controls: tests and the other windows find the controls by them.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

namespace tarnwick::ui {

// Display times of the hints, in milliseconds, by the kind of control they sit on.
namespace hint {
inline constexpr int kDefault = 2500;
inline constexpr int kInfo = 4568;
inline constexpr int kFilename = 3203;
inline constexpr int kRecommended = 3417;
inline constexpr int kTrim = 4808;
inline constexpr int kAutoUse = 3024;
inline constexpr int kRemoval = 3001;
inline constexpr int kSpin = 4500;
}  // namespace hint

template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

inline QAction* NamedAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

inline void SetHint(QWidget* widget, const QString& text, int durationMs) {
  widget->setToolTip(text);
  widget->setToolTipDuration(durationMs);
}

// A hint or help text written with "\r\n" line ends, as the program's message texts are.
inline QString HintText(const char* text) {
  QString hint = QString::fromUtf8(text);
  hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return hint;
}

}  // namespace tarnwick::ui
