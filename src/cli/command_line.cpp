// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <algorithm>
#include <string_view>

namespace tarnwick::cli {
namespace {

constexpr size_t kWidth = 86;   // the help's lines are at most this long
constexpr size_t kColumn = 23;  // where an option's description starts

// `text` from the current column `column` on (the first line continues what `out` holds), its
// lines filled up to kWidth; later lines start at `indent`. A line of `text` that starts with
// blanks keeps them, and so do the lines it is wrapped into.
void AppendWrapped(std::string& out, std::string_view text, size_t column, size_t indent) {
  bool firstLine = true;
  while (true) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!firstLine) {
      out += '\n';
      column = 0;
    }
    const size_t blanks = std::min(line.find_first_not_of(' '), line.size());
    const size_t lineIndent = indent + blanks;
    if (column < lineIndent && blanks < line.size()) {
      out.append(lineIndent - column, ' ');
      column = lineIndent;
    }
    // Words with the blanks between them as written, unless a line is broken there.
    bool lineStart = true;
    size_t at = blanks;
    while (at < line.size()) {
      const size_t wordStart = std::min(line.find_first_not_of(' ', at), line.size());
      const size_t wordEnd = std::min(line.find(' ', wordStart), line.size());
      if (wordStart == wordEnd) break;
      const size_t gap = wordStart - at;
      const std::string_view word = line.substr(wordStart, wordEnd - wordStart);
      if (!lineStart && column + gap + word.size() > kWidth) {
        out += '\n';
        out.append(lineIndent, ' ');
        column = lineIndent;
        lineStart = true;
      }
      if (!lineStart) {
        out.append(gap, ' ');
        column += gap;
      }
      out += word;
      column += word.size();
      lineStart = false;
      at = wordEnd;
    }
    firstLine = false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  out += '\n';
}

// "-o, --output OUT"
std::string OptionLabel(const CLI::Option& option) {
  std::string label;
  for (const std::string& name : option.get_snames()) label += (label.empty() ? "-" : ", -") + name;
  for (const std::string& name : option.get_lnames()) label += (label.empty() ? "--" : ", --") + name;
  if (option.get_type_size_max() > 0 && !option.get_type_name().empty()) label += " " + option.get_type_name();
  return label;
}

// The help: the usage line and what the command does, the options by group in the order they were
// declared (options declared one after the other with one description share it: "--yes, --no"),
// then the closing text.
class HelpFormat final : public CLI::FormatterBase {
 public:
  explicit HelpFormat(std::string synopsis) : synopsis_(std::move(synopsis)) {}

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    std::string out = "Usage: " + name + (synopsis_.empty() ? "" : " " + synopsis_) + "\n";
    if (!app->get_description().empty()) AppendWrapped(out, app->get_description(), 0, 0);
    const std::vector<const CLI::Option*> options = app->get_options();
    std::vector<std::string> groups;
    for (const CLI::Option* option : options) {
      const std::string& group = option->get_group();
      if (!group.empty() && std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
    }
    for (const std::string& group : groups) {
      out += "\n" + group + ":\n";
      for (size_t k = 0; k < options.size(); ++k) {
        if (options[k]->get_group() != group) continue;
        std::string label = "  " + OptionLabel(*options[k]);
        const std::string& description = options[k]->get_description();
        while (k + 1 < options.size() && options[k + 1]->get_group() == group &&
               options[k + 1]->get_description() == description) {
          label += ", " + OptionLabel(*options[++k]);
        }
        out += label;
        if (label.size() + 1 > kColumn) {
          out += '\n';
          label.clear();
        }
        out.append(kColumn - label.size(), ' ');
        AppendWrapped(out, description, kColumn, kColumn);
      }
    }
    if (!app->get_footer().empty()) {
      out += '\n';
      AppendWrapped(out, app->get_footer(), 0, 0);
    }
    return out;
  }

 private:
  std::string synopsis_;
};

// What CLI11 leaves of the arguments: the operands, the options it does not know, and the "--" that
// ends the options. Calls `operand` on each operand in order and returns the first unknown option.
template <typename Operand>
std::optional<std::string> WalkRemaining(const std::vector<std::string>& rest, Operand operand) {
  bool optionsEnded = false;
  for (const std::string& arg : rest) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return arg;
    } else {
      operand(arg);
    }
  }
  return std::nullopt;
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string synopsis, std::string about, std::string closing)
    : app_(std::move(about), std::move(program)) {
  app_.formatter(std::make_shared<HelpFormat>(std::move(synopsis)));
  app_.footer(std::move(closing));
  // Ours is added last, read where it stands: "--help" ends the reading at once.
  app_.set_help_flag();
  // Every argument that is no known option stays for WalkRemaining.
  app_.allow_extras();
}

void CommandLine::Group(const std::string& title) { app_.option_defaults()->group(title); }

CLI::Option* CommandLine::Value(const std::string& names, const std::string& valueName, const std::string& help,
                                std::function<void(const std::string&)> take, const std::string& missing) {
  CLI::Option* option = app_.add_option_function<std::string>(names, std::move(take), help);
  option->type_name(valueName)->trigger_on_parse();
  if (!missing.empty()) {
    for (const std::string& name : option->get_snames()) missing_["-" + name] = missing;
    for (const std::string& name : option->get_lnames()) missing_["--" + name] = missing;
  }
  return option;
}

CLI::Option* CommandLine::Flag(const std::string& names, const std::string& help, std::function<void()> take) {
  // As CLI11 makes a flag, with a value ("--exact=yes") refused: CLI11 gives a flag "true" when it
  // has none, and the value when it has one.
  const std::string shown = names.substr(names.rfind(',') + 1);
  const auto read = [take = std::move(take), shown](const CLI::results_t& results) {
    for (const std::string& result : results) {
      if (result != "true") throw UsageError("option " + shown + " takes no value");
      take();
    }
    return true;
  };
  return app_.add_option(names, read, help)->type_size(0)->expected(0)->trigger_on_parse();
}

size_t CommandLine::OperandsSoFar() const {
  size_t count = 0;
  WalkRemaining(app_.remaining(), [&](const std::string&) { ++count; });
  return count;
}

int CommandLine::Usage(const std::string& text) const {
  const std::string& program = app_.get_name();
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), text.c_str(), program.c_str());
  return 2;
}

std::optional<int> CommandLine::Parse(std::span<char*> args, std::vector<std::string>& operands) {
  // The help option goes with the last options the help shows.
  std::string helpGroup = "Options";
  for (const CLI::Option* option : app_.get_options()) {
    if (!option->get_group().empty()) helpGroup = option->get_group();
  }
  Flag("-h,--help", "show this help", [] { throw CLI::CallForHelp(); })->group(helpGroup);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app_.parse(std::move(reversed));
  } catch (const CLI::CallForHelp&) {
    const std::string help = Help();
    std::fwrite(help.data(), 1, help.size(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return 0;
  } catch (const UsageError& error) {
    return Usage(error.what());
  } catch (const CLI::ArgumentMismatch& error) {
    // An option that needs a value is the last argument (CLI11 takes the next argument, whatever
    // it is, as the value).
    const std::string last = args.empty() ? "" : args.back();
    const CLI::Option* option = last.find('=') == std::string::npos ? app_.get_option_no_throw(last) : nullptr;
    if (!option || option->get_type_size_max() == 0) return Usage(error.what());
    const auto own = missing_.find(last);
    return Usage(own != missing_.end() ? own->second : "option " + last + " needs a value");
  } catch (const CLI::ParseError& error) {
    return Usage(error.what());
  }
  if (app_.get_prefix_command()) {
    operands = app_.remaining();
    return std::nullopt;
  }
  const std::optional<std::string> unknown =
      WalkRemaining(app_.remaining(), [&](const std::string& operand) { operands.push_back(operand); });
  if (unknown) return Usage("unknown option '" + *unknown + "'");
  return std::nullopt;
}

}  // namespace tarnwick::cli
