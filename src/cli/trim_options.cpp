// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/trim_options.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "cli/command_line.h"
#include "common/number_text.h"

namespace tarnwick::cli {
namespace {

// The whole text must be a number from 0 to `most`. "-3" parses but is refused by the sign check.
// "12x" fails the end check, and "" or "+3" fail in from_chars. With `most` 9999, "10000" is
// refused.
std::optional<int64_t> ReadCount(std::string_view text, int64_t most) {
  int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > most) return std::nullopt;
  return value;
}

// `side` is reset first, so a repeated --begin or --end does not keep fields from an earlier
// value. The digit of "m1" to "m3" picks the method through MethodAt.
bool ParseSide(std::string_view text, SideChoice& side, std::string& error) {
  side = SideChoice{};
  if (text == "m1" || text == "m2" || text == "m3") {
    side.method = *MethodAt(static_cast<size_t>(text[1] - '0'));
    return true;
  }
  if (text == "level" || text.starts_with("level:")) {
    side.method = Method::Level;
    // A bare "level" keeps the default threshold of SideChoice.
    if (text == "level") return true;
    const std::string_view number = text.substr(6);
    double db = 0.0;
    const auto [end, failure] = FromCharsDouble(number.data(), number.data() + number.size(), db);
    // The negated comparisons also refuse NaN, because every comparison with NaN is false.
    if (failure != std::errc() || end != number.data() + number.size() || !(db >= kLowestLevelThresholdDb) ||
        !(db <= kHighestLevelThresholdDb)) {
      error = "a level threshold is a number of dBFS from -90 to -1: '" + std::string(text) + "'";
      return false;
    }
    side.levelThresholdDb = db;
    return true;
  }
  side.method = Method::Manual;
  if (text.starts_with("frames:")) {
    // The limit is INT32_MAX, so the count later fits an int32. A bad "frames:" value is an error
    // here and is never tried as seconds.
    side.frames = ReadCount(text.substr(7), 2147483647);
    if (!side.frames) error = "a frame count must be a whole number from 0: '" + std::string(text) + "'";
    return side.frames.has_value();
  }
  // Anything else must read as seconds with the system's decimal point. Only the check happens
  // here: the text itself is kept and typed in later by TypeSeconds.
  if (!ParseSeconds(text, SystemDecimalPoint()).ok) {
    error = "expected m1, m2, m3, level, level:DB, seconds or frames:N, got '" + std::string(text) + "'";
    return false;
  }
  side.secondsText = std::string(text);
  return true;
}

// Keys are comma-separated and matched exactly against BlockKey. A trailing comma ends the loop
// cleanly ("id3v2," is accepted), and duplicates are harmless. An empty list, like "none", leaves
// every block unchecked.
bool ParseRemoval(std::string_view list, RemovalChoice& removal, std::string& error) {
  removal = RemovalChoice{};
  if (list == "none") return true;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto* block =
        std::find_if(kSourceBlocks.begin(), kSourceBlocks.end(), [&](SourceBlock b) { return BlockKey(b) == item; });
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

// The shared choices are set first, then each side. A failing level side returns at once, and any
// side not yet handled stays as the rules had it. A manual side takes its frame count when given,
// otherwise its seconds text.
Outcome ApplyTrimOptions(const TrimOptions& options, TrimSession& session) {
  TrimRules& rules = session.Rules();
  rules.SetChoices(options.choices);
  for (const Side which : kSides) {
    const SideChoice& side = options.sides[Index(which)];
    if (side.method == Method::Level) {
      if (Outcome level = session.UseLevel(which, side.levelThresholdDb); !level.Ok()) return level;
    } else if (side.method != Method::Manual) {
      rules.UseMethod(which, side.method);
    } else if (side.frames) {
      rules.SetManualFrames(which, *side.frames);
    } else {
      rules.TypeSeconds(which, side.secondsText, SystemDecimalPoint());
    }
  }
  return Outcome::Success();
}

namespace {

// fail, prompt, continue: the words of OnError.
constexpr std::pair<std::string_view, uint8_t> kOnErrorWords[] = {
    {"fail", OnError::Fail}, {"prompt", OnError::Prompt}, {"continue", OnError::TryToContinue}};

constexpr std::pair<std::string_view, uint8_t> kLeaveMethodWords[] = {
    {"just", LeaveMethod::JustLeave}, {"fill", LeaveMethod::Fill}, {"replace", LeaveMethod::Replace}};

// Matches exactly and case-sensitively, and returns the first word that equals `text`.
template <size_t N>
std::optional<uint8_t> WordValue(const std::pair<std::string_view, uint8_t> (&words)[N], std::string_view text) {
  for (const auto& [word, value] : words) {
    if (word == text) return value;
  }
  return std::nullopt;
}

// "id3v2,riff,..." of the blocks `removal` checks (all blocks when `all`).
std::string BlockKeys(const RemovalChoice& removal, bool all) {
  std::string keys;
  for (const SourceBlock block : kSourceBlocks) {
    if (all || removal[block]) keys += (keys.empty() ? "" : ",") + std::string(BlockKey(block));
  }
  return keys;
}

}  // namespace

// The handlers capture `options` by reference, so it must outlive parsing. The help texts read
// `options` as it is now, so call this before parsing changes it.
void AddTrimOptions(CommandLine& line, TrimOptions& options, TrimOptionsFor use, const std::string& group) {
  line.Group(group);
  const std::string sideHelp =
      "what to cut at that end: m1, m2, m3 (that detection method's frames), level or level:DB (where the sound "
      "reaches DB dBFS, default -50, from -90 to -1; to the sample in exact output, else outward to whole frames), "
      "seconds (bounded by the file's limit), or frames:N (default m1)";
  for (const Side side : kSides) {
    // `side` is captured by value; a reference to the loop variable would dangle once the loop
    // ends.
    line.Value(side == Side::Begin ? "--begin" : "--end", "VALUE", sideHelp, [&options, side](const std::string& text) {
      std::string error;
      if (!ParseSide(text, options.sides[Index(side)], error)) throw UsageError(error);
    });
  }
  line.Value("--leave", "B,E",
             "frames of silence to leave at the beginning and the end, 0 to " + std::to_string(kMaxLeaveFrames) +
                 " each (default 0,0)",
             [&options](const std::string& value) {
               // "2,8" gives 2 at the beginning and 8 at the end. "2" has no comma, so the end is
               // missing and the value is refused. In "2,8,1" the end text "8,1" fails the end
               // check.
               const std::string_view text = value;
               const size_t comma = text.find(',');
               const auto begin = ReadCount(text.substr(0, comma), kMaxLeaveFrames);
               const auto end =
                   comma == std::string_view::npos ? std::nullopt : ReadCount(text.substr(comma + 1), kMaxLeaveFrames);
               if (!begin || !end) throw UsageError("--leave needs two frame counts from 0 to 9999, as in 2,8");
               options.choices.leaveFrames = {static_cast<int32_t>(*begin), static_cast<int32_t>(*end)};
             });
  line.Value("--leave-method", "M",
             "just (keep that much detected silence), fill (add silent frames up to that many), replace (cut all "
             "detected silence, then add that many); default just",
             [&options](const std::string& text) {
               const auto method = WordValue(kLeaveMethodWords, text);
               if (!method) throw UsageError("--leave-method is just, fill or replace");
               options.choices.leaveMethod = *method;
             });
  // An explicit list also resets removalByDefault, so the given blocks take the place of the
  // default.
  const auto takeRemoval = [&options](const std::string& text) {
    std::string error;
    if (!ParseRemoval(text, options.choices.removal, error)) throw UsageError(error);
    options.choices.removalByDefault = {};
  };
  const auto takeExact = [&options] { options.choices.exact = true; };
  // Only the File use gets working --remove and --exact. For Picture, --exact is taken without
  // help text and --remove always throws a usage error. Both are registered under an empty group,
  // and the named group is then restored.
  if (use == TrimOptionsFor::File) {
    line.Value("--remove", "LIST",
               "blocks to leave out: " + BlockKeys(options.choices.removal, true) + ", or none (default " +
                   BlockKeys(options.choices.removal, false) +
                   ", keeping unknown data that is exactly APEv2 or ID3v2 tags)",
               takeRemoval);
    line.Flag("--exact",
              "sample-exact, gapless output: the bytes the first kept frame borrows and the frame it overlaps are "
              "put back (hidden from players), and an info tag tells where the audio starts and ends",
              takeExact);
  }
  const std::string answerHelp =
      "answer the questions about replacing files Yes or No (default: ask on the terminal; No without a "
      "terminal); they never answer whether damaged input is taken";
  // Both flags set the same field, so whichever handler runs last decides.
  line.Flag("--yes", answerHelp, [&options] { options.policy = QuestionPolicy::AnswerYes; });
  line.Flag("--no", answerHelp, [&options] { options.policy = QuestionPolicy::AnswerNo; });
  if (use == TrimOptionsFor::Picture) {
    line.Group("");
    const std::string refused = "--remove does not change the picture";
    line.Value(
        "--remove", "LIST", "", [refused](const std::string&) -> void { throw UsageError(refused); }, refused);
    line.Flag("--exact", "", takeExact);
    line.Group(group);
  }
}

// The default shown in the help is the word whose value equals `onError` at registration time, so
// Prompt shows "prompt".
void AddOnErrorOption(CommandLine& line, uint8_t& onError) {
  std::string_view byDefault;
  for (const auto& [word, value] : kOnErrorWords) {
    if (value == onError) byDefault = word;
  }
  line.Value(
      "--on-error", "CHOICE",
      "what a recoverable analysis error does: fail (stop), prompt (ask on the terminal, No without one) "
      "or continue (go on without asking); default " +
          std::string(byDefault),
      [&onError](const std::string& text) {
        const auto choice = WordValue(kOnErrorWords, text);
        if (!choice)
          throw UsageError("unknown --on-error choice '" + text + "' (--on-error is fail, prompt or continue)");
        onError = *choice;
      },
      "--on-error needs fail, prompt or continue");
}

// Splits at the first colon: "dir:a:b" gives "dir" and "a:b", and "dir:" gives an empty folder.
// With no colon there is no folder at all.
ModeWord SplitModeWord(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {std::string(text), std::nullopt};
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// Drops CR and turns each LF into one space, never doubling a space or starting with one. "a\r\nb"
// becomes "a b", and "a \nb" also becomes "a b".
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
