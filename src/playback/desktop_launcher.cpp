// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop side of the hand-off: xdg-mime and xdg-open, and QProcess for detached starts.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <system_error>

#include "playback/helper_locale.h"
#include "playback/launcher.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// xdg-mime is a script that may ask the desktop; it answers in well under a second, but a stuck
// desktop service must not hang the window for ever.
constexpr int kToolTimeoutMs = 10000;

QString FileNameText(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

std::string AbsoluteName(const std::string& name) {
  if (name.empty() || fs::path(name).is_absolute()) return name;
  std::error_code ec;
  const fs::path absolute = fs::absolute(name, ec);
  return ec ? name : absolute.string();
}

// The environment of a desktop helper that is given `name` (empty: no file name): the session's,
// with the helper's own locale where the name needs it (helper_locale.h).
QProcessEnvironment HelperEnvironment(const std::string& name) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (const std::optional<std::string> locale = HelperLocaleFor(name, ChildLocaleCharset())) {
    environment.insert(QStringLiteral("LC_ALL"), QString::fromStdString(*locale));
  }
  return environment;
}

// The first line a tool prints, when it runs and succeeds; none otherwise. `name` is the file name
// among the arguments, if any.
std::optional<std::string> ToolAnswer(const QString& program, const QStringList& arguments,
                                      const std::string& name = {}) {
  if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
  QProcess process;
  process.setProcessEnvironment(HelperEnvironment(name));
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForFinished(kToolTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  QByteArray answer = process.readAllStandardOutput();
  const qsizetype lineEnd = answer.indexOf('\n');
  if (lineEnd >= 0) answer.truncate(lineEnd);
  return answer.trimmed().toStdString();
}

// True only when the desktop plainly says that no program handles the file's type; when the type
// or the answer cannot be had, xdg-open is left to try.
bool KnownToHaveNoHandler(const std::string& path) {
  const std::optional<std::string> type = ToolAnswer(
      QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), FileNameText(path)}, path);
  if (!type || type->empty()) return false;
  const std::string mimeType = type->substr(0, type->find(';'));
  const std::optional<std::string> handler =
      ToolAnswer(QStringLiteral("xdg-mime"),
                 {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(mimeType)});
  return handler && handler->empty();
}

}  // namespace

LaunchRequest PlayerLaunch(const PlayerCommand& player, const std::vector<std::string>& files) {
  LaunchRequest request{player.program, player.argumentsBefore};
  for (const std::string& file : files) request.arguments.push_back(AbsoluteName(file));
  request.arguments.insert(request.arguments.end(), player.argumentsAfter.begin(), player.argumentsAfter.end());
  return request;
}

int DesktopLauncher::OpenWithDefault(const std::string& path) {
  const std::string file = AbsoluteName(path);
  std::error_code ec;
  if (!fs::exists(file, ec)) return LaunchResult::FileNotFound;
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return LaunchResult::NoAssociation;
  if (KnownToHaveNoHandler(file)) return LaunchResult::NoAssociation;
  // xdg-open starts the player itself, so a player started this way inherits the helper's locale:
  // only for a name beyond ASCII in a session without a UTF-8 locale, where it needs one as well.
  QProcess opener;
  opener.setProgram(QStringLiteral("xdg-open"));
  opener.setArguments({FileNameText(file)});
  opener.setProcessEnvironment(HelperEnvironment(file));
  return opener.startDetached() ? LaunchResult::Succeeded : LaunchResult::Failed;
}

int DesktopLauncher::Start(const LaunchRequest& request) {
  const QString program = FileNameText(request.program);
  if (program.isEmpty()) return LaunchResult::FileNotFound;
  if (program.contains(QLatin1Char('/'))) {
    const QFileInfo info(program);
    if (!info.exists()) return LaunchResult::FileNotFound;
    if (!info.isFile() || !info.isExecutable()) return LaunchResult::AccessDenied;
  } else if (QStandardPaths::findExecutable(program).isEmpty()) {
    return LaunchResult::FileNotFound;
  }
  QStringList arguments;
  for (const std::string& argument : request.arguments) arguments.push_back(FileNameText(argument));
  return QProcess::startDetached(program, arguments) ? LaunchResult::Succeeded : LaunchResult::Failed;
}

PlayerCommand FindRegisteredPlayer() {
  const std::optional<std::string> desktopId =
      ToolAnswer(QStringLiteral("xdg-mime"),
                 {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(kPlayerMimeType)});
  if (!desktopId || desktopId->empty()) return {};
  const std::vector<std::string> folders =
      ApplicationFolders(qgetenv("XDG_DATA_HOME").toStdString(), qgetenv("XDG_DATA_DIRS").toStdString(),
                         QFile::encodeName(QDir::homePath()).toStdString());
  return PlayerFromDesktopId(*desktopId, folders);
}

}  // namespace tarnwick
