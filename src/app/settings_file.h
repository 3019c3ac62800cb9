// SPDX-License-Identifier: GPL-3.0-or-later
// Moving AppOptions to and from the settings file. The file is always written whole, through a
// temporary file in the same folder that is renamed over it, so a crash or a full disk never
// leaves half a file behind. When to write is the callers' business.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_options.h"
#include "common/outcome.h"

namespace tarnwick {

// Start-up error codes the settings can cause (the main window shows their messages).
namespace StartupCode {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t NoDataFolder = 1;  // no data folder can be had
inline constexpr uint8_t CannotWrite = 2;   // the settings file could not be rewritten after a reset
inline constexpr uint8_t ReadAndReset = 3;  // the settings file was unreadable and has been reset
}  // namespace StartupCode

// Writes every field to `path`. Over-long texts are first replaced in `options` (LimitSettingsTexts).
// On failure the file at `path` is left as it was; why it failed is for a log, never shown
// during a run.
Outcome WriteSettings(const std::string& path, AppOptions& options);

// Applies the defaults to `options`, then writes them.
Outcome SetDefaults(const std::string& path, AppOptions& options, ScreenSize screen, const std::string& homeFolder);

// Reads `path` into `options`. A file that cannot be opened or ends before its last field resets
// `options` to the defaults and rewrites the file: the result is StartupCode::ReadAndReset, or
// StartupCode::CannotWrite when that rewrite failed. StartupCode::None when the file was read.
uint8_t ReadSettings(const std::string& path, AppOptions& options, ScreenSize screen, const std::string& homeFolder);

// The start-up step once the data folder is known (with its trailing "/"; not called without one):
// reads the settings file, or writes the defaults when there is none (a failure of that write is
// not reported), then forgets the leave-silence frames unless they are kept across runs.
// Returns the start-up code.
uint8_t LoadSettingsAtStart(const std::string& dataDir, AppOptions& options, ScreenSize screen,
                            const std::string& homeFolder);

}  // namespace tarnwick
