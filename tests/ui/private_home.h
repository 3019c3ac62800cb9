// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests run with a home of their own. The windows take the user's home folder as the
// default of their folders, and Qt and fontconfig read the user's settings from it; a test must
// neither see nor touch the real one. Called from a test class's initMain(), which Qt Test runs
// before the application object exists.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace tarnwick::ui::testing {

inline void UsePrivateHome() {
  static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnwick-home-XXXXXX"));  // removed at exit
  if (!home.isValid()) qFatal("no temporary folder for the test's home: %s", qPrintable(home.errorString()));
  const QByteArray root = QFile::encodeName(home.path());
  qputenv("HOME", root);
  qputenv("XDG_CONFIG_HOME", root + "/.config");
  qputenv("XDG_DATA_HOME", root + "/.local/share");
  qputenv("XDG_STATE_HOME", root + "/.local/state");
  qputenv("XDG_CACHE_HOME", root + "/.cache");
}

// The off-screen platform's one screen, `width` by `height` (all of it available), instead of its
// default 800x600; also called from initMain(), before the platform starts.
inline void UseOffscreenScreen(int width, int height) {
  static QTemporaryDir folder;  // removed at exit
  const QString config = folder.path() + QStringLiteral("/screen.json");
  QFile file(config);
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) qFatal("cannot write the off-screen screen's file");
  file.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,)"
                            R"( "logicalDpi": 96, "dpr": 1}]})")
                 .arg(width)
                 .arg(height)
                 .toUtf8());
  file.close();
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
}

}  // namespace tarnwick::ui::testing
