// SPDX-License-Identifier: GPL-3.0-or-later
// Options shared by `trim`, `batch` and `picture`: how much to cut at each end, the silence to leave, the
// blocks to remove, the question policy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/terminal_port.h"
#include "output/trim_plan.h"
#include "session/trim_session.h"

namespace tarnwick::cli {

// One end's choice: a detection method, typed seconds, or a frame count.
struct SideChoice {
  Method method = Method::M1;
  double levelThresholdDb = kDefaultLevelThresholdDb;  // with Level: "level:-45"
  std::string secondsText;                             // with Manual: the text as typed, read like the trim box
  std::optional<int64_t> frames;                       // with Manual: "frames:N"
};

// The program's default removal: the RIFF header and unknown data (known tags spared).
inline TrimChoices DefaultTrimChoices() {
  TrimChoices choices;
  choices.removal = RemovalOf({SourceBlock::Riff, SourceBlock::UnknownHeader, SourceBlock::UnknownFooter});
  choices.removalByDefault = {true, true};  // until --remove is given
  return choices;
}

struct TrimOptions {
  std::array<SideChoice, 2> sides;
  TrimChoices choices = DefaultTrimChoices();  // leave silence, removal, exact output
  QuestionPolicy policy = QuestionPolicy::Ask;
};

class CommandLine;

// Which of the shared options a command takes. A written file takes them all; the picture takes the
// trim lengths and the answers, refuses --remove (it changes no picture) and takes --exact, which
// changes only the written bytes, without showing it.
enum class TrimOptionsFor { File, Picture };

// Declares --begin, --end, --leave, --leave-method, --remove, --exact, --yes and --no on `line`,
// in the help group `group`; each fills `options` as it is read.
void AddTrimOptions(CommandLine& line, TrimOptions& options, TrimOptionsFor use, const std::string& group);

// Each end's trim (a method's detection, or the typed value bounded as the trim box does) and the
// leave-silence and removal choices, on a loaded session. Fails when the level method cannot read
// the source.
Outcome ApplyTrimOptions(const TrimOptions& options, TrimSession& session);

// --on-error fail|prompt|continue: what a recoverable analysis error does (OnError); its default
// is the value `onError` holds.
void AddOnErrorOption(CommandLine& line, uint8_t& onError);

// "append1", "trimmed", "dir:FOLDER", ... split into the word and the folder after ":".
struct ModeWord {
  std::string word;
  std::optional<std::string> folder;
};
ModeWord SplitModeWord(std::string_view text);

// A one-line form of a program text ("\r\n" and line breaks become blanks).
std::string OneLine(const std::string& text);

}  // namespace tarnwick::cli
