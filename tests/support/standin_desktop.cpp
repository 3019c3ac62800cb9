// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/standin_desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace tarnwick::testing {

namespace fs = std::filesystem;

namespace {

// What makes a shell script or a desktop tool think a desktop session runs, and which one; xdg-mime
// and xdg-open take DE as given when it is set. Without them both use the generic freedesktop way.
constexpr const char* kSessionVariables[] = {
    "DE",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP",
    "DESKTOP_SESSION",
    "DESKTOP",
    "KDE_FULL_SESSION",
    "KDE_SESSION_VERSION",
    "GNOME_DESKTOP_SESSION_ID",
    "MATE_DESKTOP_SESSION_ID",
    "LXQT_SESSION_CONFIG",
    "WAYLAND_DISPLAY",
    "XDG_MENU_PREFIX",
};

// The types the tests hand over: MP3 files and the play lists (.m3u and .m3u8 alike, as the
// system's database has them), typed by their names.
constexpr const char* kMimePackage = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="audio/mpeg">
    <comment>MP3 audio</comment>
    <glob pattern="*.mp3"/>
  </mime-type>
  <mime-type type="audio/x-mpegurl">
    <comment>MP3 play list</comment>
    <glob pattern="*.m3u"/>
    <glob pattern="*.m3u8"/>
  </mime-type>
</mime-info>
)";

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// Compiles the package in `mimeFolder`/packages into the database files next to it. Without
// update-mime-database (shared-mime-info) nothing on the machine reads such a database: the MIME
// tools that do depend on it, and xdg-mime falls back to `file`, which has its own.
void BuildMimeDatabase(const fs::path& mimeFolder) {
  fs::create_directories(mimeFolder / "packages");
  WriteText(mimeFolder / "packages" / "tarnwick-test.xml", kMimePackage);
  const std::string folder = mimeFolder.string();
  char* const argv[] = {const_cast<char*>("update-mime-database"), const_cast<char*>(folder.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError == ENOENT) return;
  if (spawnError != 0) throw std::runtime_error(std::string("update-mime-database: ") + std::strerror(spawnError));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("update-mime-database failed on " + folder);
  }
}

}  // namespace

StandInDesktop::StandInDesktop(const fs::path& root, bool registerPlayer) : root_(root) {
  try {
    Build(registerPlayer);
  } catch (...) {
    RestoreEnvironment();
    throw;
  }
}

StandInDesktop::~StandInDesktop() { RestoreEnvironment(); }

void StandInDesktop::Build(bool registerPlayer) {
  for (const char* sub : {"data/applications", "config", "system", "home", "cache", "files"}) {
    fs::create_directories(root_ / sub);
  }
  // Qt and others want the runtime folder private to its user.
  fs::create_directories(root_ / "runtime");
  fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);

  Set("HOME", (root_ / "home").string());
  Set("XDG_DATA_HOME", (root_ / "data").string());
  Set("XDG_CONFIG_HOME", (root_ / "config").string());
  Set("XDG_CACHE_HOME", (root_ / "cache").string());
  Set("XDG_DATA_DIRS", (root_ / "system").string());
  Set("XDG_CONFIG_DIRS", (root_ / "system").string());
  Set("XDG_RUNTIME_DIR", (root_ / "runtime").string());
  Set("TARNWICK_STANDIN_RECORD", record().string());
  // xdg-open asks the desktop only with a display name; no session bus answers.
  Set("DISPLAY", ":tarnwick-none");
  Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_ / "no-bus").string());
  // When the desktop finds no program, xdg-open tries the mailcap files (with run-mailcap, where
  // installed), then $BROWSER, else a list of well-known browsers. An empty mailcap file and a
  // browser that does not exist keep every program of the machine out.
  WriteText(root_ / "mailcap", "");
  Set("MAILCAPS", (root_ / "mailcap").string());
  Set("BROWSER", (root_ / "no-browser").string());
  for (const char* name : kSessionVariables) Unset(name);

  BuildMimeDatabase(root_ / "system" / "mime");
  if (!registerPlayer) return;
  WriteText(root_ / "data" / "applications" / "tarnwick-standin.desktop",
            "[Desktop Entry]\nType=Application\nName=Stand-in player\n"
            "Exec=" TARNWICK_STANDIN_PLAYER
            " --before %U --after\n"
            "MimeType=audio/mpeg;audio/x-mpegurl;\n");
  // Without the MIME tools, `file` calls a play list plain text.
  WriteText(root_ / "config" / "mimeapps.list",
            "[Default Applications]\n"
            "audio/mpeg=tarnwick-standin.desktop\naudio/x-mpegurl=tarnwick-standin.desktop\n"
            "text/plain=tarnwick-standin.desktop\n");
}

void StandInDesktop::RestoreEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  saved_.clear();
}

std::optional<std::vector<std::string>> StandInDesktop::TakeRecord(std::chrono::milliseconds bound) const {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::error_code ec;
  while (!fs::exists(record(), ec)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(record(), ec);
  std::vector<std::string> arguments;
  std::string current;
  for (const char byte : bytes) {
    if (byte == '\0') {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(byte);
    }
  }
  return arguments;
}

void StandInDesktop::Set(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  setenv(name, value.c_str(), 1);
}

void StandInDesktop::Unset(const char* name) {
  const char* old = std::getenv(name);
  if (!old) return;
  saved_.emplace_back(name, std::string(old));
  unsetenv(name);
}

}  // namespace tarnwick::testing
