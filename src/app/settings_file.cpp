// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app/settings_codec.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(const std::string& what, int error) {
  return what + ": " + std::error_code(error, std::generic_category()).message();
}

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

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Writes to a fresh temporary file beside `target`, then renames it over `target`.
SettingsWriteResult ReplaceFile(const fs::path& target, const std::vector<uint8_t>& bytes) {
  std::string temporary = target.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return {false, ErrnoText("cannot create a file beside " + target.string(), errno)};
  std::string error;
  if (!WriteAll(fd, bytes)) {
    error = ErrnoText("cannot write " + temporary, errno);
  } else if (::fsync(fd) != 0) {
    error = ErrnoText("cannot flush " + temporary, errno);
  }
  if (::close(fd) != 0 && error.empty()) error = ErrnoText("cannot close " + temporary, errno);
  if (error.empty() && ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = ErrnoText("cannot replace " + target.string(), errno);
  }
  if (!error.empty()) {
    ::unlink(temporary.c_str());
    return {false, error};
  }
  return {true, {}};
}

// A settings file that is a link to another place keeps being one: the file it points to (even
// one not there yet) is what gets replaced. Loops end after as many hops as the kernel allows.
fs::path LinkTarget(const fs::path& path) {
  constexpr int kMaxHops = 40;
  fs::path target = path;
  std::error_code ec;
  for (int hop = 0; hop < kMaxHops && fs::is_symlink(target, ec); ++hop) {
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

}  // namespace

SettingsWriteResult WriteSettings(const std::string& path, AppOptions& options) {
  LimitSettingsTexts(options);
  return ReplaceFile(LinkTarget(path), EncodeSettings(options));
}

SettingsWriteResult SetDefaults(const std::string& path, AppOptions& options, ScreenSize screen,
                                const std::string& homeFolder) {
  ApplyDefaults(options, screen, homeFolder);
  return WriteSettings(path, options);
}

uint8_t ReadSettings(const std::string& path, AppOptions& options, ScreenSize screen, const std::string& homeFolder) {
  if (const auto bytes = ReadFileStart(path, kMaxSettingsFileBytes)) {
    if (auto read = DecodeSettings(*bytes)) {
      options = std::move(*read);
      return StartupCode::None;
    }
  }
  // A damaged file contributes nothing: every field the defaults set is reset, the rest kept.
  return SetDefaults(path, options, screen, homeFolder).ok ? StartupCode::ReadAndReset : StartupCode::CannotWrite;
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
