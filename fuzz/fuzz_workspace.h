// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary folder of the fuzzing process, for the targets that hand the engine a file: made
// once per process under the system's temporary folder ($TMPDIR) and removed at a normal exit.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

struct FuzzWorkspace {
  FuzzWorkspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
  }
  ~FuzzWorkspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  FuzzWorkspace(const FuzzWorkspace&) = delete;
  FuzzWorkspace& operator=(const FuzzWorkspace&) = delete;

  // Writes `bytes` as `name` in the folder (replacing it) and returns its path.
  std::string Write(const std::string& name, std::span<const uint8_t> bytes) const {
    const std::string path = (dir / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
    return path;
  }

  std::filesystem::path dir;
};
