// SPDX-License-Identifier: GPL-3.0-or-later
#include "large_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/analyze_file.h"

namespace tarnwick::bench {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
  // mkdtemp replaces the Xs in place in the string's buffer. A failure throws, so a constructed
  // folder always exists.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Errors are ignored so that the destructor never throws.
  fs::remove_all(path_, ignored);
}

fs::path ResolveFixture(const std::string& fixture) {
  // An existing path, relative to the current folder, wins over a fixture of the same name.
  if (fs::exists(fixture)) return fixture;
  return fs::path(TARNWICK_FIXTURE_DIR) / fixture;
}

bool BuildLargeFile(const fs::path& fixture, int64_t megabytes, const fs::path& file) {
  SilentPort port;
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, OnError::Fail};
  AnalysisState state;
  if (!AnalyzeFile(fixture.string(), AnalysisMode::SingleFile, context, state).Ok() || state.Frames.Count == 0) {
    std::fprintf(stderr, "no MPEG audio frames in %s\n", fixture.c_str());
    return false;
  }
  std::ifstream in(fixture, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const frametype first = state.Frames.Frames.front();
  const frametype last = state.Frames.Frames[static_cast<size_t>(state.Frames.Count - 1)];
  // This keeps everything from the first frame's start to the end of the last frame. Bytes before
  // the first frame and after the last are dropped, while bytes between frames stay.
  const std::vector<char> frames(bytes.begin() + first.framepos, bytes.begin() + last.framepos + last.framelen);

  std::ofstream out(file, std::ios::binary);
  // Whole copies are written until the total reaches at least `megabytes` million bytes, so the
  // file can go over that by less than one copy.
  for (int64_t written = 0; written < megabytes * 1000 * 1000; written += static_cast<int64_t>(frames.size())) {
    out.write(frames.data(), static_cast<std::streamsize>(frames.size()));
  }
  return static_cast<bool>(out.flush());
}

}  // namespace tarnwick::bench
