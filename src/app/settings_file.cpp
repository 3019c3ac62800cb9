// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/settings_codec.h"
#include "common/replacement_file.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// At most `maxBytes` from the start of the file; nothing when it cannot be opened, read or closed.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::string& path, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  bool ok = true;
  while (bytes.size() < maxBytes) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) return std::nullopt;
  return bytes;
}

// Writes to a fresh temporary file beside `path` (or the file its link points to), then renames
// it over that file.
Outcome ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  ReplacementFile file;
  if (Outcome created = file.Create(path, ""); !created.Ok()) return created;
  if (Outcome written = file.Append(bytes); !written.Ok()) return written;
  return file.Commit(ReplacePolicy::Replace);
}

std::string CompanionOf(const std::string& path) {
  return (fs::path(path).parent_path() / kLevelSettingsFileName).string();
}

// The threshold the companion file holds; empty without a readable one in range.
std::optional<int32_t> ReadLevelCompanion(const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes = ReadFileStart(CompanionOf(path), 64);
  if (!bytes) return std::nullopt;
  const std::string text(bytes->begin(), bytes->end());
  constexpr std::string_view kKey = "threshold_db=";
  if (!text.starts_with(kKey)) return std::nullopt;
  int32_t value = 0;
  const char* first = text.data() + kKey.size();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end == first || (end != last && *end != '\n')) return std::nullopt;
  if (value < kLowestLevelSetting || value > kHighestLevelSetting) return std::nullopt;
  return value;
}

// The companion holds a threshold other than the default; with the default there is none.
Outcome WriteLevelCompanion(const std::string& path, int32_t thresholdDb) {
  const std::string companion = CompanionOf(path);
  if (thresholdDb == kDefaultLevelSetting) {
    std::error_code ec;
    fs::remove(companion, ec);
    return ec ? Outcome::Failure("Disk error.", ec) : Outcome::Success();
  }
  const std::string text = "threshold_db=" + std::to_string(thresholdDb) + "\n";
  return ReplaceFile(companion, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

Outcome WriteSettings(const std::string& path, AppOptions& options) {
  LimitSettingsTexts(options);
  options.LevelThresholdDb = std::clamp(options.LevelThresholdDb, kLowestLevelSetting, kHighestLevelSetting);
  if (Outcome written = ReplaceFile(path, EncodeSettings(options)); !written.Ok()) return written;
  return WriteLevelCompanion(path, options.LevelThresholdDb);
}

Outcome SetDefaults(const std::string& path, AppOptions& options, ScreenSize screen, const std::string& homeFolder) {
  ApplyDefaults(options, screen, homeFolder);
  return WriteSettings(path, options);
}

uint8_t ReadSettings(const std::string& path, AppOptions& options, ScreenSize screen, const std::string& homeFolder) {
  if (const auto bytes = ReadFileStart(path, kMaxSettingsFileBytes)) {
    if (auto read = DecodeSettings(*bytes)) {
      options = std::move(*read);
      options.LevelThresholdDb = ReadLevelCompanion(path).value_or(kDefaultLevelSetting);
      return StartupCode::None;
    }
  }
  // A damaged file contributes nothing: every field the defaults set is reset, the rest kept.
  return SetDefaults(path, options, screen, homeFolder).Ok() ? StartupCode::ReadAndReset : StartupCode::CannotWrite;
}

uint8_t LoadSettingsAtStart(const std::string& dataDir, AppOptions& options, ScreenSize screen,
                            const std::string& homeFolder) {
  const std::string path = dataDir + kSettingsFileName;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  uint8_t code = StartupCode::None;
  // A folder of that name is no settings file; writing the defaults over it fails, silently.
  if (fs::exists(status) && !fs::is_directory(status)) {
    code = ReadSettings(path, options, screen, homeFolder);
  } else {
    (void)SetDefaults(path, options, screen, homeFolder);
  }
  // The leave-silence frames survive a restart only when they are to be remembered across runs.
  if (options.RememberLeave < 2) options.LeaveFrames = {0, 0};
  return code;
}

}  // namespace tarnwick
