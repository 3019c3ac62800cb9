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

// A number ffprobe gives for the first audio stream (as `-show_entries stream=ENTRY`); -1 when it
// cannot tell.
inline int ProbeAudio(const QString& path, const QString& entry, bool countPackets = false) {
  QProcess probe;
  QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                        QStringLiteral("a:0")};
  if (countPackets) arguments.push_back(QStringLiteral("-count_packets"));
  arguments << QStringLiteral("-show_entries") << QStringLiteral("stream=") + entry << QStringLiteral("-of")
            << QStringLiteral("csv=p=0") << path;
  probe.start(QStringLiteral("ffprobe"), arguments);
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return -1;
  bool ok = false;
  const int value = probe.readAllStandardOutput().trimmed().toInt(&ok);
  return ok ? value : -1;
}

// Audio frames in the file, counted by ffprobe.
inline int FramesIn(const QString& path) { return ProbeAudio(path, QStringLiteral("nb_read_packets"), true); }

}  // namespace tarnwick::ui::testing
