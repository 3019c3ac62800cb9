// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/trim_options.h"

#include <charconv>

namespace tarnwick::cli {
namespace {

std::optional<int64_t> ReadCount(std::string_view text, int64_t most) {
  int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > most) return std::nullopt;
  return value;
}

bool ParseSide(std::string_view text, SideChoice& side, std::string& error) {
  side = SideChoice{};
  if (text == "m1" || text == "m2" || text == "m3") {
    side.method = *MethodAt(static_cast<size_t>(text[1] - '0'));
    return true;
  }
  side.method = Method::Manual;
  if (text.starts_with("frames:")) {
    side.frames = ReadCount(text.substr(7), 2147483647);
    if (!side.frames) error = "a frame count must be a whole number from 0: '" + std::string(text) + "'";
    return side.frames.has_value();
  }
  if (!ParseSeconds(text, SystemDecimalPoint()).ok) {
    error = "expected m1, m2, m3, seconds or frames:N, got '" + std::string(text) + "'";
    return false;
  }
  side.secondsText = std::string(text);
  return true;
}

bool ParseRemoval(std::string_view list, RemovalChoice& removal, std::string& error) {
  removal = RemovalChoice{};
  if (list == "none") return true;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto* block = std::find_if(kSourceBlocks.begin(), kSourceBlocks.end(),
                                     [&](SourceBlock b) { return BlockKey(b) == item; });
    if (block == kSourceBlocks.end()) {
      error = "unknown block to remove: '" + std::string(item) + "'";
      return false;
    }
    removal[*block] = true;
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return true;
}

}  // namespace

void ApplyTrimOptions(const TrimOptions& options, TrimSession& session) {
  for (const Side which : kSides) {
    const SideChoice& side = options.sides[Index(which)];
    if (side.method != Method::Manual) {
      session.UseMethod(which, side.method);
    } else if (side.frames) {
      session.SetManualFrames(which, *side.frames);
    } else {
      session.TypeTrim(which, side.secondsText, SystemDecimalPoint());
    }
  }
  session.SetChoices(
      TrimChoices{options.leaveFrames, options.leaveMethod, options.removal, options.removalByDefault, options.exact});
}

const char* const kTrimLengthHelp =
    "  --begin VALUE, --end VALUE\n"
    "                       what to cut at that end: m1, m2, m3 (that detection method's\n"
    "                       frames), seconds (bounded by the file's limit), or frames:N\n"
    "                       (default m1)\n"
    "  --leave B,E          frames of silence to leave at the beginning and the end,\n"
    "                       0 to 9999 each (default 0,0)\n"
    "  --leave-method M     just (keep that much detected silence), fill (add silent\n"
    "                       frames up to that many), replace (cut all detected silence,\n"
    "                       then add that many); default just\n";

const char* const kRemovalHelp =
    "  --remove LIST        blocks to leave out: id3v2,id3v1,riff,lyrics3,unknown-header,\n"
    "                       unknown-footer, or none (default riff,unknown-header,unknown-footer,\n"
    "                       keeping unknown data that is exactly APEv2 or ID3v2 tags)\n"
    "  --exact              sample-exact, gapless output: the bytes the first kept frame\n"
    "                       borrows and the frame it overlaps are put back (hidden from\n"
    "                       players), and an info tag tells where the audio starts and ends\n"
    "  --yes, --no          answer the questions about replacing files Yes or No (default:\n"
    "                       ask on the terminal; No without a terminal); they never answer\n"
    "                       whether damaged input is taken\n";

const char* const kOnErrorHelp =
    "  --on-error CHOICE    what a recoverable analysis error does: fail (stop), prompt\n"
    "                       (ask on the terminal, No without one; the default) or\n"
    "                       continue (go on without asking)\n";

std::optional<uint8_t> ParseOnError(std::string_view text) {
  if (text == "fail") return OnError::Fail;
  if (text == "prompt") return OnError::Prompt;
  if (text == "continue") return OnError::TryToContinue;
  return std::nullopt;
}

bool ParseTrimOption(std::string_view arg, const char* value, TrimOptions& options, bool& usedValue,
                     std::string& error) {
  usedValue = false;
  if (arg == "--exact") {
    options.exact = true;
    return true;
  }
  if (arg == "--yes" || arg == "--no") {
    options.policy = arg == "--yes" ? QuestionPolicy::AnswerYes : QuestionPolicy::AnswerNo;
    return true;
  }
  if (arg != "--begin" && arg != "--end" && arg != "--leave" && arg != "--leave-method" && arg != "--remove") {
    return false;
  }
  if (!value) {
    error = "option " + std::string(arg) + " needs a value";
    return true;
  }
  usedValue = true;
  const std::string_view text = value;
  if (arg == "--begin" || arg == "--end") {
    ParseSide(text, options.sides[Index(arg == "--begin" ? Side::Begin : Side::End)], error);
  } else if (arg == "--leave") {
    const size_t comma = text.find(',');
    const auto begin = ReadCount(text.substr(0, comma), kMaxLeaveFrames);
    const auto end = comma == std::string_view::npos ? std::nullopt : ReadCount(text.substr(comma + 1), kMaxLeaveFrames);
    if (!begin || !end) {
      error = "--leave needs two frame counts from 0 to 9999, as in 2,8";
    } else {
      options.leaveFrames = {static_cast<int32_t>(*begin), static_cast<int32_t>(*end)};
    }
  } else if (arg == "--leave-method") {
    if (text == "just") options.leaveMethod = LeaveMethod::JustLeave;
    else if (text == "fill") options.leaveMethod = LeaveMethod::Fill;
    else if (text == "replace") options.leaveMethod = LeaveMethod::Replace;
    else error = "--leave-method is just, fill or replace";
  } else {
    ParseRemoval(text, options.removal, error);
    options.removalByDefault = {};
  }
  return true;
}

ModeWord SplitModeWord(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {std::string(text), std::nullopt};
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
      continue;
    }
    line.push_back(c);
  }
  return line;
}

}  // namespace tarnwick::cli
