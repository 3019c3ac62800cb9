// SPDX-License-Identifier: GPL-3.0-or-later
// What a real decoder makes of a file the window wrote.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tarnwick::ui::testing {

// ffmpeg decodes the whole file without a single complaint.
inline bool DecodesCleanly(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                          QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  if (!ffmpeg.waitForFinished(60000)) return false;
  const QByteArray complaints = ffmpeg.readAllStandardError();
  if (!complaints.isEmpty()) qWarning("ffmpeg: %s", complaints.constData());
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 && complaints.isEmpty();
}

}  // namespace tarnwick::ui::testing
