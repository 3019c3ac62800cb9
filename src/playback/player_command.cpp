// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/player_command.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

bool IsFileFieldCode(char code) { return code == 'f' || code == 'F' || code == 'u' || code == 'U'; }

// Field codes that stand for something other than the files; the launcher has nothing to put there.
bool IsDroppedFieldCode(char code) {
  switch (code) {
    case 'i':
    case 'c':
    case 'k':  // icon, name, entry location
    case 'd':
    case 'D':
    case 'n':
    case 'N':
    case 'v':
    case 'm':  // deprecated
      return true;
    default: return false;
  }
}

// Words of the Exec line: blanks separate unquoted words; inside double quotes a backslash makes
// the next of " ` $ \ literal. None on an unterminated quote.
std::optional<std::vector<std::string>> SplitExecWords(std::string_view exec) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < exec.size()) {
    if (exec[i] == ' ' || exec[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    bool inQuotes = false;
    for (; i < exec.size(); ++i) {
      const char c = exec[i];
      if (inQuotes) {
        if (c == '"') {
          inQuotes = false;
        } else if (c == '\\' && i + 1 < exec.size()) {
          word.push_back(exec[++i]);
        } else {
          word.push_back(c);
        }
      } else if (c == '"') {
        inQuotes = true;
      } else if (c == ' ' || c == '\t') {
        break;
      } else {
        word.push_back(c);
      }
    }
    if (inQuotes) return std::nullopt;
    words.push_back(std::move(word));
  }
  return words;
}

enum class FieldResult { Plain, Files, Invalid };

// Expands the field codes of one word in place. Files: the word holds a file field code
// and is replaced by the files as a whole.
FieldResult ExpandFieldCodes(std::string& word) {
  std::string out;
  bool files = false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out.push_back(word[i]);
      continue;
    }
    if (i + 1 >= word.size()) return FieldResult::Invalid;
    const char code = word[++i];
    if (code == '%') {
      out.push_back('%');
    } else if (IsFileFieldCode(code)) {
      files = true;
    } else if (!IsDroppedFieldCode(code)) {
      return FieldResult::Invalid;
    }
  }
  word = std::move(out);
  return files ? FieldResult::Files : FieldResult::Plain;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string UnescapeEntryValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 >= value.size()) {
      out.push_back(value[i]);
      continue;
    }
    switch (value[++i]) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default:  // not a value escape: kept for the Exec quoting rules
        out.push_back('\\');
        out.push_back(value[i]);
    }
  }
  return out;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

PlayerCommand ReduceExecLine(std::string_view exec) {
  const std::optional<std::vector<std::string>> words = SplitExecWords(exec);
  if (!words || words->empty()) return {};
  PlayerCommand command;
  bool filesPlaced = false;
  for (size_t n = 0; n < words->size(); ++n) {
    std::string word = (*words)[n];
    // Field codes are read in quoted words too, so a quoted "%%" is a percent sign there as well.
    const std::string original = word;
    const FieldResult field = ExpandFieldCodes(word);
    if (field == FieldResult::Invalid) return {};
    if (field == FieldResult::Files) {
      filesPlaced = true;  // a second file field code has nowhere to go and is dropped
      continue;
    }
    // A word that was nothing but dropped field codes leaves no argument behind.
    if (word.empty() && !original.empty()) continue;
    if (n == 0) {
      command.program = word;
    } else {
      (filesPlaced ? command.argumentsAfter : command.argumentsBefore).push_back(word);
    }
  }
  if (command.program.empty()) return {};
  return command;
}

std::optional<std::string> DesktopEntryExec(std::string_view fileText) {
  bool inEntryGroup = false;
  while (!fileText.empty()) {
    const size_t end = fileText.find('\n');
    std::string_view line = fileText.substr(0, end);
    fileText = end == std::string_view::npos ? std::string_view{} : fileText.substr(end + 1);
    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inEntryGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntryGroup) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (TrimBlanks(line.substr(0, equals)) != "Exec") continue;
    return UnescapeEntryValue(TrimBlanks(line.substr(equals + 1)));
  }
  return std::nullopt;
}

std::vector<std::string> ApplicationFolders(std::string_view dataHome, std::string_view dataDirs,
                                            std::string_view home) {
  std::vector<std::string> folders;
  // A relative value counts as unset.
  if (IsAbsolute(dataHome)) {
    folders.push_back(std::string(dataHome) + "/applications");
  } else if (IsAbsolute(home)) {
    folders.push_back(std::string(home) + "/.local/share/applications");
  }
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  // Entries may end in "/"; the folder is the same.
  while (true) {
    const size_t colon = dataDirs.find(':');
    std::string_view dir = dataDirs.substr(0, colon);
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    if (IsAbsolute(dir)) folders.push_back(std::string(dir) + "/applications");
    if (colon == std::string_view::npos) break;
    dataDirs.remove_prefix(colon + 1);
  }
  return folders;
}

std::string FindDesktopFile(std::string_view desktopId, const std::vector<std::string>& folders) {
  // An id is a plain file name; anything that could climb out of the folders is no id.
  if (desktopId.empty() || desktopId.find('/') != std::string_view::npos || desktopId == "." || desktopId == "..") {
    return {};
  }
  std::error_code ec;
  for (const std::string& folder : folders) {
    const fs::path direct = fs::path(folder) / desktopId;
    if (fs::is_regular_file(direct, ec)) return direct.string();
    // Entries in subfolders take the subfolder names, joined by "-", as their id's prefix.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code fileEc;
      if (it.depth() == 0 || !it->is_regular_file(fileEc)) continue;
      std::string id = it->path().lexically_relative(folder).string();
      for (char& c : id) {
        if (c == '/') c = '-';
      }
      if (id == desktopId) return it->path().string();
    }
    ec.clear();
  }
  return {};
}

PlayerCommand PlayerFromDesktopId(std::string_view desktopId, const std::vector<std::string>& folders) {
  const std::string file = FindDesktopFile(desktopId, folders);
  if (file.empty()) return {};
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return {};
  const std::optional<std::string> exec = DesktopEntryExec(text);
  return exec ? ReduceExecLine(*exec) : PlayerCommand{};
}

}  // namespace tarnwick
