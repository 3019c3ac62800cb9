// SPDX-License-Identifier: GPL-3.0-or-later
// `cmake --install` of the desktop files into a prefix whose name a careless entry would break:
// the launcher must still name the installed program exactly and open MP3 files.
#include <gtest/gtest.h>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>

#include "playback/player_command.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string Text(const fs::path& file) {
  const std::vector<uint8_t> bytes = testing::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// Runs a program to its end; its exit code, or -1 when it could not run.
int RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return -1;
  if (output) *output = process.readAll();
  return process.exitCode();
}

TEST(DesktopEntry, InstalledEntryLaunchesTheInstalledProgramForMp3Files) {
  TempDir dir;
  for (const std::string name : {"plain", "in stall $HOME \"q\" `x` 50%"}) {
    const fs::path prefix = dir / name;
    QByteArray output;
    ASSERT_EQ(
        RunTool(QStringLiteral(TARNWICK_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(TARNWICK_BUILD_ROOT), QStringLiteral("--prefix"),
                 QString::fromStdString(prefix.string()), QStringLiteral("--component"), QStringLiteral("desktop")},
                &output),
        0)
        << output.toStdString();

    const fs::path entry = prefix / "share" / "applications" / "tarnwick.desktop";
    const std::string text = Text(entry);
    const std::optional<std::string> exec = DesktopEntryExec(text);
    ASSERT_TRUE(exec.has_value()) << text;
    const PlayerCommand command = ReduceExecLine(*exec);
    EXPECT_EQ(command.program, (prefix / "bin" / "tarnwick").string()) << *exec;
    EXPECT_TRUE(command.argumentsBefore.empty()) << *exec;
    EXPECT_TRUE(command.argumentsAfter.empty()) << *exec;
    EXPECT_NE(text.find("\nMimeType=audio/mpeg;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=tarnwick\n"), std::string::npos) << text;

    const fs::path icon = prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "tarnwick.svg";
    EXPECT_EQ(Text(icon), Text(fs::path(TARNWICK_SOURCE_ROOT) / "data" / "tarnwick.svg"));

    // The desktop's own checker, where the machine has it.
    if (RunTool(QStringLiteral("desktop-file-validate"), {QStringLiteral("--help")}) == 0) {
      EXPECT_EQ(RunTool(QStringLiteral("desktop-file-validate"), {QString::fromStdString(entry.string())}, &output), 0)
          << output.toStdString();
      EXPECT_EQ(output.toStdString(), "");
    }
  }
}

}  // namespace
}  // namespace tarnwick
