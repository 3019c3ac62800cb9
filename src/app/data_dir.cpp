// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/data_dir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <filesystem>
#include <system_error>

#include "common/paths.h"

namespace tarnwick {

namespace fs = std::filesystem;

DataDirLookup PrepareDataDir(std::string_view overrideDir, std::string_view userDataFolder) {
  std::error_code ec;
  if (!overrideDir.empty()) {
    fs::path dir = fs::absolute(fs::path(overrideDir), ec);
    if (ec) dir = fs::path(overrideDir);
    fs::create_directory(dir, ec);
    return {WithTrailingSeparator(dir.string()), 0};
  }
  if (userDataFolder.empty()) return {{}, 1};
  const std::string dir = WithTrailingSeparator(std::string(userDataFolder)) + kDataFolderName;
  // The user's own data location may not exist yet on a fresh account; making it is expected.
  fs::create_directories(dir, ec);
  return {WithTrailingSeparator(dir), 0};
}

DataDirLookup FindDataDir() {
  // File names are taken as the file system's bytes, not through a text conversion.
  const QByteArray overrideDir = qgetenv(kDataDirVariable);
  const QByteArray userData = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  return PrepareDataDir(overrideDir.toStdString(), userData.toStdString());
}

std::string UserHomeFolder() { return QFile::encodeName(QDir::homePath()).toStdString(); }

}  // namespace tarnwick
