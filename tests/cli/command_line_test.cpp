// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of trim, batch and picture as CLI11 reads them with the shared options: what
// a command line sets, and the wrong ones with their exit status and text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/trim_options.h"

namespace tarnwick::cli {
namespace {

struct Parsed {
  std::optional<int> status;  // none: the command goes on
  std::string state;          // what differs from the defaults, then " | " and the operands
  std::string out;            // stdout (the help)
  std::string err;            // stderr
};

std::string MethodText(const SideChoice& side) {
  if (side.method == Method::Manual) return side.frames ? "frames:" + std::to_string(*side.frames) : side.secondsText;
  return "m" + std::to_string(Index(side.method));
}

// A command line with the trim options, --on-error, -o and --at (which notes the operands before it).
Parsed Parse(std::vector<std::string> args, TrimOptionsFor use = TrimOptionsFor::File) {
  TrimOptions trim;
  uint8_t onError = OnError::Prompt;
  std::string output;
  std::vector<size_t> at;
  CommandLine line("tarnwick-cli test", "[options] FILE", "A test.");
  line.Value("-o,--output", "OUT", "the output", [&](const std::string& value) { output = value; });
  line.Value("--at", "X", "notes where it stands", [&](const std::string&) { at.push_back(line.OperandsSoFar()); });
  AddTrimOptions(line, trim, use, "Trim");
  AddOnErrorOption(line, onError);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  std::vector<std::string> operands;
  Parsed parsed;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  parsed.status = line.Parse(argv, operands);
  parsed.out = ::testing::internal::GetCapturedStdout();
  parsed.err = ::testing::internal::GetCapturedStderr();

  std::vector<std::string> parts;
  const TrimOptions fresh;
  for (const Side side : kSides) {
    const SideChoice& s = trim.sides[Index(side)];
    if (MethodText(s) != "m1") parts.push_back((side == Side::Begin ? "begin=" : "end=") + MethodText(s));
  }
  if (trim.choices.leaveFrames != fresh.choices.leaveFrames) {
    parts.push_back("leave=" + std::to_string(trim.choices.leaveFrames[0]) + "," +
                    std::to_string(trim.choices.leaveFrames[1]));
  }
  if (trim.choices.leaveMethod == LeaveMethod::Fill) parts.push_back("fill");
  if (trim.choices.leaveMethod == LeaveMethod::Replace) parts.push_back("replace");
  if (!trim.choices.removalByDefault.UnknownHeader || !trim.choices.removalByDefault.UnknownFooter) {
    std::string removed;
    for (const SourceBlock block : kSourceBlocks) {
      if (trim.choices.removal[block]) removed += (removed.empty() ? "" : ",") + std::string(BlockKey(block));
    }
    parts.push_back("remove=" + removed);
  }
  if (trim.policy == QuestionPolicy::AnswerYes) parts.push_back("yes");
  if (trim.policy == QuestionPolicy::AnswerNo) parts.push_back("no");
  if (trim.choices.exact) parts.push_back("exact");
  if (onError == OnError::Fail) parts.push_back("fail");
  if (onError == OnError::TryToContinue) parts.push_back("continue");
  if (!output.empty()) parts.push_back("out=" + output);
  for (const size_t before : at) parts.push_back("at=" + std::to_string(before));
  std::string state;
  for (const std::string& part : parts) state += (state.empty() ? "" : " ") + part;
  state += " |";
  for (const std::string& operand : operands) state += " " + operand;
  parsed.state = state;
  return parsed;
}

TEST(CommandLine, ReadsOptionsAndOperandsInTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string state;
  };
  const Case cases[] = {
      {{}, " |"},
      // A repeated option: the last one counts, as do the last of --yes and --no.
      {{"--begin", "m2", "a.mp3", "--begin", "m3"}, "begin=m3 | a.mp3"},
      {{"--yes", "--no"}, "no |"},
      {{"--no", "--yes"}, "yes |"},
      {{"--end=frames:7", "--begin", "0.5"}, "begin=0.5 end=frames:7 |"},
      {{"--leave", "2,8", "--leave-method", "replace", "--leave-method", "fill"}, "leave=2,8 fill |"},
      {{"--remove", "id3v1,lyrics3"}, "remove=lyrics3,id3v1 |"},
      {{"--remove", "none", "--exact", "--on-error=fail"}, "remove= exact fail |"},
      {{"--on-error", "continue"}, "continue |"},
      // Names pass as they are: brackets, braces, commas, "-", bytes that are not UTF-8.
      {{"-o", "[out].mp3", "[live].mp3", "{}", "a,b.mp3", "-"}, "out=[out].mp3 | [live].mp3 {} a,b.mp3 -"},
      {{"--output", "caf\xe9.mp3", "\xff\xfe.mp3"}, "out=caf\xe9.mp3 | \xff\xfe.mp3"},
      // A value is the next argument, whatever it looks like; "--" ends the options.
      {{"-o", "--yes", "--leave-method", "fill", "--", "--yes", "-o", "--"}, "fill out=--yes | --yes -o --"},
      // Where an option stands among the operands.
      {{"--at", "x", "a", "b", "--at", "--", "c", "--", "--at"}, "at=0 at=2 | a b c --at"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.status, std::nullopt) << parsed.err;
    EXPECT_EQ(parsed.state, c.state);
    EXPECT_EQ(parsed.err, "");
  }
}

TEST(CommandLine, WrongUseIsSaidWithExitStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"a.mp3", "--begin"}, "option --begin needs a value"},
      {{"-o"}, "option -o needs a value"},
      {{"--on-error"}, "--on-error needs fail, prompt or continue"},
      {{"--on-error", "maybe"}, "unknown --on-error choice 'maybe' (--on-error is fail, prompt or continue)"},
      {{"--begin", "--yes"}, "expected m1, m2, m3, level, level:DB, seconds or frames:N, got '--yes'"},
      {{"--end", "frames:x"}, "a frame count must be a whole number from 0: 'frames:x'"},
      {{"--leave", "1,10000"}, "--leave needs two frame counts from 0 to 9999, as in 2,8"},
      {{"--leave", "3"}, "--leave needs two frame counts from 0 to 9999, as in 2,8"},
      {{"--leave-method", "cut"}, "--leave-method is just, fill or replace"},
      {{"--remove", "id3v2,tags"}, "unknown block to remove: 'tags'"},
      {{"--frobnicate", "a.mp3"}, "unknown option '--frobnicate'"},
      {{"a.mp3", "--frob=x"}, "unknown option '--frob=x'"},
      {{"-5"}, "unknown option '-5'"},
      {{"--exact=yes"}, "option --exact takes no value"},
      // Read in order: a wrong value before --help is said, and nothing behind --help is read.
      {{"--begin", "x", "--help"}, "expected m1, m2, m3, level, level:DB, seconds or frames:N, got 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.status, 2);
    EXPECT_EQ(parsed.err, "tarnwick-cli test: " + c.error + "\nTry 'tarnwick-cli test --help'.\n");
    EXPECT_EQ(parsed.out, "");
  }
  const Parsed help = Parse({"--help", "--begin", "x", "--frobnicate"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: tarnwick-cli test [options] FILE\nA test.\n")) << help.out;
  EXPECT_EQ(help.err, "");
}

// The picture takes the trim lengths and the answers; --remove is refused and --exact taken, neither
// shown in its help.
TEST(CommandLine, PictureTakesTheTrimButNotTheBlocks) {
  EXPECT_EQ(Parse({"--begin", "m2", "--yes", "--exact"}, TrimOptionsFor::Picture).state, "begin=m2 yes exact |");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--remove", "none"}, {"--remove"}}) {
    const Parsed parsed = Parse(args, TrimOptionsFor::Picture);
    EXPECT_EQ(parsed.status, 2);
    EXPECT_TRUE(parsed.err.starts_with("tarnwick-cli test: --remove does not change the picture\n")) << parsed.err;
  }
  const std::string pictureHelp = Parse({"--help"}, TrimOptionsFor::Picture).out;
  const std::string fileHelp = Parse({"--help"}).out;
  for (const char* option : {"--remove", "--exact"}) {
    EXPECT_EQ(pictureHelp.find(option), std::string::npos) << option;
    EXPECT_NE(fileHelp.find(option), std::string::npos) << option;
  }
  EXPECT_NE(pictureHelp.find("--leave-method"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::cli
