// SPDX-License-Identifier: GPL-3.0-or-later
// `tarnwick-cli picture FILE -o OUT.png|OUT.svg`: the window's gain picture of both ends of one
// file, for the trim the options choose, drawn without a display.
#include <QGuiApplication>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/picture_file.h"
#include "cli/progress_bar.h"
#include "cli/trim_options.h"
#include "output/replace_question.h"
#include "picture/model/gain_picture.h"
#include "picture/model/picture_geometry.h"
#include "session/trim_session.h"

namespace tarnwick::cli {
namespace {

// Upper bounds for --width and --height; their lower bounds are kPictureMinimumWidth and
// kPictureMinimumHeight.
constexpr int kMaximumWidth = 10000;
constexpr int kMaximumHeight = 4000;

// Reports a failure after the command's name and gives exit status 1.
int Failure(const std::string& message) {
  std::fprintf(stderr, "tarnwick-cli picture: %s\n", message.c_str());
  return 1;
}

// The whole text must be one integer within [least, most]. "800px" fails because `end` stops at
// 'p', " 800" fails because from_chars skips no blanks, and a number too large for int fails
// through `error`.
std::optional<int> ReadPixels(std::string_view text, int least, int most) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
  return value;
}

// Filled by the option callbacks while ParseArguments reads the arguments.
struct PictureArguments {
  TrimOptions trim;
  uint8_t onError = OnError::Prompt;
  std::string file;
  std::string output;
  int width = kPictureDefaultWidth;
  int height = kPictureDefaultHeight;
};

// Returns the exit status when the command ends here (help or wrong usage).
std::optional<int> ParseArguments(std::span<char*> args, PictureArguments& parsed) {
  // Every option is declared before line.Parse, which reads only once. The operand checks come
  // after it: more than one FILE is refused first, then none, then a missing -o.
  CommandLine line("tarnwick-cli picture", "[options] FILE -o OUT",
                   "Draws the gain picture of both ends of FILE, as the window shows it: the frames' gains, each "
                   "method's cut point (M1, M2, M3), the trim point, the frames that will be cut, the silence left "
                   "and the silent frames added. No display is needed.",
                   "Exit status: 0 written, 1 failed, 2 wrong usage.");
  line.Group("Options");
  line.Value("-o,--output", "OUT",
             "the picture to write: OUT.png or OUT.svg; an existing OUT is replaced only after 'OUT exists. "
             "Replace it?' was answered Yes (or with --yes), once the new picture is complete; never FILE",
             [&](const std::string& value) { parsed.output = value; });
  // --width and --height: whole pixels within their bounds.
  const auto pixels = [&line](const std::string& name, const std::string& valueName, const std::string& what, int& into,
                              int least, int most) {
    // One bounds text serves both the help and the error, e.g. " from " + least + " to 10000".
    const std::string bounds = " from " + std::to_string(least) + " to " + std::to_string(most);
    line.Value(name, valueName, what + " in pixels," + bounds + " (default " + std::to_string(into) + ")",
               [&into, name, bounds, least, most](const std::string& value) {
                 const std::optional<int> read = ReadPixels(value, least, most);
                 if (!read) throw UsageError(name + " is a whole number of pixels" + bounds);
                 into = *read;
               });
  };
  pixels("--width", "W", "width", parsed.width, kPictureMinimumWidth, kMaximumWidth);
  pixels("--height", "H", "height", parsed.height, kPictureMinimumHeight, kMaximumHeight);
  AddTrimOptions(line, parsed.trim, TrimOptionsFor::Picture, "Trim");
  AddOnErrorOption(line, parsed.onError);
  std::vector<std::string> files;
  if (const std::optional<int> ended = line.Parse(args, files)) return ended;
  // Several operands are refused before the empty case is checked.
  if (files.size() > 1) return line.Usage("only one FILE can be pictured");
  if (files.empty()) return line.Usage("no FILE given");
  parsed.file = files.front();
  if (parsed.output.empty()) return line.Usage("give the picture to write with -o OUT.png or -o OUT.svg");
  return std::nullopt;
}

// The toolkit's own notes (no runtime folder, a font fallback) are not the user's business here;
// only its errors are shown.
void ToolkitErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Only critical and fatal messages reach stderr; everything else the toolkit logs is dropped.
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "tarnwick-cli picture: %s\n", qPrintable(text));
}

// Draws with the offscreen platform whatever the environment says: no display is needed, and
// the other commands never load the toolkit's platform plugins.
Outcome WriteOffScreen(const PictureArguments& parsed, PictureFormat format, const GainPicture& picture,
                       ReplacePolicy policy) {
  // QGuiApplication keeps references to argc and argv, so they are writable locals that stay alive
  // through its scope. The "-platform offscreen" pair overrides whatever platform the environment
  // names.
  char name[] = "tarnwick-cli";
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  int argc = 3;
  char* argv[] = {name, platformOption, platform, nullptr};
  // Installed before the application is built, so the notes printed at platform startup are
  // filtered too.
  const QtMessageHandler previous = qInstallMessageHandler(ToolkitErrorsOnly);
  Outcome written;
  {
    QGuiApplication application(argc, argv);
    written = WritePictureFile(parsed.output, format, picture, parsed.width, parsed.height, policy);
  }
  qInstallMessageHandler(previous);
  return written;
}

}  // namespace

int RunPicture(std::span<char*> args) {
  PictureArguments parsed;
  if (const std::optional<int> ended = ParseArguments(args, parsed)) return *ended;
  // The format comes from the output name alone, before anything is read.
  const std::optional<PictureFormat> format = PictureFormatFor(parsed.output);
  if (!format) return Failure(parsed.output + ": unsupported picture type; the name must end in .png or .svg");
  std::error_code ec;
  // The error_code overloads never throw; an output that cannot be examined yields false and the
  // run goes on.
  if (std::filesystem::is_directory(parsed.output, ec)) return Failure(parsed.output + " is a folder");
  if (std::filesystem::equivalent(parsed.file, parsed.output, ec)) {
    return Failure(parsed.output + " is the file to picture; choose another name for the picture");
  }

  ProgressBar bar;
  BarPort port(parsed.trim.policy, bar);
  // Asked before the work starts, as trim does; the answer holds until the rename.
  const std::optional<ReplacePolicy> policy = AskBeforeReplacing(port, parsed.output);
  if (!policy) return Failure(parsed.output + " exists and was not replaced (--yes replaces it)");
  ScanBuffer buffer;
  TrimSession session;
  // Load reports progress through the bar, which is cleared whether or not loading succeeded.
  AnalysisContext analysis{port, buffer, [&](int percent) { bar.Show("analysing", percent); }, parsed.onError};
  const Outcome outcome = session.Load(parsed.file, AnalysisMode::SingleFile, analysis);
  bar.Clear();
  if (!outcome.Ok()) {
    // A stop is told apart from an error: it prints only "stopped".
    if (outcome.Stopped()) return Failure("stopped");
    return Failure(parsed.file + ": Error processing file: " + OneLine(outcome.TextWithReason()));
  }
  const std::string& warning = session.Analysis().Warning;
  // A warning is printed, but the picture is still drawn.
  if (!warning.empty()) std::fprintf(stderr, "Warning: %s\n", OneLine(warning).c_str());

  if (const Outcome applied = ApplyTrimOptions(parsed.trim, session); !applied.Ok()) {
    std::fprintf(stderr, "tarnwick-cli picture: %s: Error processing file: %s\n", parsed.file.c_str(),
                 OneLine(applied.TextWithReason()).c_str());
    return 1;
  }
  // The waveform of both ends: the level method decodes them when no side chose it already.
  if (session.File()->LevelAt(Side::Begin) == nullptr) {
    if (const Outcome level = session.DetectLevel({kDefaultLevelThresholdDb, kDefaultLevelThresholdDb}); !level.Ok()) {
      std::fprintf(stderr, "note: no waveform: %s\n", OneLine(level.TextWithReason()).c_str());
    }
  }
  GainPicture picture = BuildGainPicture(PictureSubject::OneFile, session);
  // The caption is the file's name without its folders.
  picture.caption = std::filesystem::path(parsed.file).filename().string();
  // A picture without strips is still written; its message explains why.
  if (!picture.HasStrips()) std::fprintf(stderr, "note: %s\n", picture.message.c_str());
  // The policy answered before loading decides whether an existing output is replaced.
  const Outcome written = WriteOffScreen(parsed, *format, picture, *policy);
  if (!written.Ok()) return Failure(OneLine(written.TextWithReason()));
  // Success goes to stdout with the size actually used.
  std::printf("written:   %s (%d x %d)\n", parsed.output.c_str(), parsed.width, parsed.height);
  return 0;
}

}  // namespace tarnwick::cli
