// SPDX-License-Identifier: GPL-3.0-or-later
// `tarnwick-cli picture` hands over to its helper, the one program of the CLI that loads the
// toolkit's painting libraries. The helper is found from this program's own place, never from
// the environment.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace tarnwick::cli {
namespace {

constexpr const char* kHelperName = "tarnwick-cli-picture";

// Beside this program (a build), then in the libexec folder of its prefix (an installation).
std::vector<std::filesystem::path> HelperPlaces() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path folder = self.parent_path();
  return {folder / kHelperName, folder.parent_path() / "libexec" / "tarnwick" / kHelperName};
}

}  // namespace

int StartPictureHelper(std::span<char*> args) {
  for (const std::filesystem::path& place : HelperPlaces()) {
    std::string program = place.string();
    if (::access(program.c_str(), X_OK) != 0) continue;
    std::vector<char*> argv{program.data()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "tarnwick-cli picture: cannot start %s (%s)\n", program.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "tarnwick-cli picture: %s is not installed beside tarnwick-cli\n", kHelperName);
  return 1;
}

}  // namespace tarnwick::cli
