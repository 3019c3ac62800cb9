// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop of the test's own, for the tests that go through xdg-mime and xdg-open: its data,
// configuration, home, cache and runtime folders in a temporary folder, a small MIME database of
// its own, no desktop session and no bus. Nothing of the machine's applications, defaults
// (mimeapps.list), user folders or session is seen, whether or not the machine has MIME tools
// (mimetype, mimeopen), a default player or a desktop running. The stand-in player, registered as
// the default for MP3 files and play lists, records the arguments of its run.
//
// While it lives, the process environment points there; the old values come back when it goes.
// Plain C++, so both the GoogleTest and the Qt Test executables use it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {

// How long a detached player may take to show up. A run through xdg-open takes about a second on
// a busy machine; a player that never comes fails the test after this, not after minutes.
inline constexpr std::chrono::seconds kPlayerWait{10};

class StandInDesktop {
 public:
  // Builds the desktop in `root` (created if missing; the caller removes it). Throws
  // std::runtime_error when a folder, file or the MIME database cannot be made.
  StandInDesktop(const std::filesystem::path& root, bool registerPlayer);
  ~StandInDesktop();
  StandInDesktop(const StandInDesktop&) = delete;
  StandInDesktop& operator=(const StandInDesktop&) = delete;

  // A folder for the test's own files.
  std::filesystem::path files() const { return root_ / "files"; }
  std::filesystem::path record() const { return root_ / "record"; }

  // The arguments of the stand-in's run, once it has written them (it runs detached); the record is
  // removed so the next run can be told apart. None when no player came within `bound`.
  std::optional<std::vector<std::string>> TakeRecord(std::chrono::milliseconds bound = kPlayerWait) const;

 private:
  void Build(bool registerPlayer);
  void RestoreEnvironment();
  void Set(const char* name, const std::string& value);
  void Unset(const char* name);

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // in the order changed
};

}  // namespace tarnwick::testing
