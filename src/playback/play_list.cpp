// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/play_list.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/message_box.h"
#include "common/unicode_text.h"

namespace tarnwick {

namespace {

// Each line, the header included, ends in CR LF.
constexpr const char* kHeader = "#EXTM3U\r\n";

// Control bytes below 32 count as not plain, so a name holding a tab puts the whole list in the
// UTF-8 file; byte 127 still counts as plain.
bool IsPlainAscii(const std::string& name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 127) return false;
  }
  return true;
}

// A name that survives the trip through UTF-16 unchanged is valid UTF-8; a malformed sequence
// comes back as U+FFFD.
bool IsValidUtf8(const std::string& name) { return Utf16ToUtf8(Utf8ToUtf16(name)) == name; }

// The deleter closes the file on the early returns. On the normal path WritePlayList releases the
// file and closes it itself, to see fclose's result.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

PlayList BuildPlayList(const std::vector<std::string>& names) {
  PlayList list;
  bool utf8 = false;
  // The file name is chosen from every name, skipped ones included: for ["a.mp3", "ü\n.mp3"] the
  // list goes to the m3u8 name and holds only a.mp3.
  for (const std::string& name : names) utf8 = utf8 || !IsPlainAscii(name);
  list.fileName = utf8 ? kPlayListName8 : kPlayListName;
  list.bytes = kHeader;
  for (const std::string& name : names) {
    // Empty names are left out without counting as skipped.
    if (name.empty()) continue;
    if (name.find_first_of("\r\n") != std::string::npos || (utf8 && !IsValidUtf8(name))) {
      ++list.skippedNames;
      continue;
    }
    list.bytes += name;
    list.bytes += "\r\n";
  }
  return list;
}

std::string WritePlayList(UserPort& port, const std::string& dataDir, const std::vector<std::string>& names) {
  const PlayList list = BuildPlayList(names);
  const std::string path = dataDir + list.fileName;
  // Binary mode writes the CR LF bytes unchanged and truncates an earlier list of the same name.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    ShowMessageBox(port, "Error creating temporary m3u file.\r\nRestarting the program might help.",
                   MessageStyle::Warning, ",multiple files play");
    return {};
  }
  const bool written = std::fwrite(list.bytes.data(), 1, list.bytes.size(), file.get()) == list.bytes.size();
  // Closing flushes the buffer: a full disk shows only here.
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    std::error_code ec;
    // The partial file is removed so that no broken list is left behind.
    std::filesystem::remove(path, ec);
    ShowWarning(port, "Error writing to internal list file.");
    return {};
  }
  return path;
}

}  // namespace tarnwick
