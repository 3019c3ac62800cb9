// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli analyze: what the program sees in MP3 files, as text or as JSON lines.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/terminal_port.h"
#include "cli/trim_options.h"
#include "common/number_text.h"
#include "engine/analyze_file.h"
#include "engine/block_detection.h"
#include "engine/info_text.h"
#include "engine/known_tags.h"
#include "engine/silence.h"
#include "output/exact_output.h"
#include "session/trim_session.h"

namespace tarnwick::cli {
namespace {

struct Options {
  uint8_t onError = OnError::TryToContinue;
  AnalysisMode mode = AnalysisMode::SingleFile;
  bool json = false;
  bool records = false;
  double levelDb = kDefaultLevelThresholdDb;
  std::vector<std::string> files;
};

// Returns the exit status when the command ends here (help or wrong usage).
std::optional<int> ParseOptions(std::span<char*> args, Options& options) {
  CommandLine line("tarnwick-cli analyze", "[OPTIONS] FILE...",
                   "Scans every frame of each MP3 file, finds the blocks around the audio and the silence at both "
                   "ends, and prints what it found.",
                   "Text output per file: the file name, the information line, the frame count, every block found "
                   "around the audio with its offset and size (and the tags that unknown data is, when it is "
                   "exactly APEv2 or ID3v2 tags), the play-time warning if any, and the frames and seconds of "
                   "silence methods 1 to 3 at the beginning and the end, and the level method's first and last sound "
                   "sample with its seconds (samples as a player counts them, from the first one it plays).\nErrors go "
                   "to stderr as 'FILE: error "
                   "text'. Ctrl+C stops at the next frame batch.\n\nExit status: 0 every file was analysed, 1 some "
                   "file failed, 2 wrong usage.");
  line.Group("Options");
  AddOnErrorOption(line, options.onError);
  line.Flag("--batch",
            "analyse as one file of a batch: never ask, keep a seek-header (Xing/Info) frame as record 0, give up "
            "after too many bad headers",
            [&] { options.mode = AnalysisMode::Batch; });
  line.Flag("--json",
            "one JSON object per file and line, with the keys file, ok, error, warning, info, frames, play_time, "
            "layout, summary, silence, lame_encoder, encoder_delay and encoder_padding (in samples; null "
            "without a LAME tag), and level_threshold_db, level_begin_sample and level_end_sample (null when no "
            "decoder takes the audio)",
            [&] { options.json = true; });
  line.Flag("--records", "with --json: add 'records', every frame record", [&] { options.records = true; });
  line.Value("--level", "DB", "the level method's threshold in dBFS, from -90 to -1 (default -50)",
             [&](const std::string& text) {
               double db = 0.0;
               const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), db);
               if (failure != std::errc() || end != text.data() + text.size() || !(db >= kLowestLevelThresholdDb) ||
                   !(db <= kHighestLevelThresholdDb)) {
                 throw UsageError("--level needs a number of dBFS from -90 to -1, got '" + text + "'");
               }
               options.levelDb = db;
             });
  if (const std::optional<int> ended = line.Parse(args, options.files)) return ended;
  if (options.records && !options.json) return line.Usage("--records needs --json");
  if (options.files.empty()) return line.Usage("no FILE given");
  return std::nullopt;
}

std::string Seconds(double seconds) { return FormatFixed(seconds, 3, true); }

struct FileResult {
  const std::string& file;
  const Outcome& outcome;
  const AnalysisState& state;
  const SilenceResult& silence;
  const std::optional<LameTag>& lameTag;
  const TrimSession& session;  // its level method detected, when a decoder takes the audio
};

bool LevelShown(const TrimSession& session) {
  const LoadedFile* file = session.File();
  return file != nullptr && file->LevelShape().Valid() && file->LevelAt(Side::Begin) != nullptr &&
         file->LevelAt(Side::End) != nullptr;
}

double FrameSeconds(const FileSummary& summary) { return summary.Timing().FrameSeconds(); }

void PrintText(const FileResult& r) {
  const SourceLayout& l = r.state.Layout;
  const FileSummary& s = r.state.Summary;
  std::printf("%s\n", r.file.c_str());
  std::printf("  %s\n", InfoLine(s).c_str());
  std::printf("  frames: %d\n", r.state.Frames.Count);
  for (const SourceBlock block : kSourceBlocks) {
    const BlockPlace& b = l.Blocks[block];
    if (!b.found) continue;
    // Unknown data that is exactly known tags: they are named behind it.
    const uint8_t knownTags = block == SourceBlock::UnknownHeader   ? l.UnknownHeaderTags
                              : block == SourceBlock::UnknownFooter ? l.UnknownFooterTags
                                                                    : 0;
    const std::string tags = knownTags ? " (" + KnownTagNames(knownTags) + ")" : "";
    const std::string title(BlockTitle(block));
    std::printf("  %s: offset %s, %s bytes%s\n", title.c_str(), FormatThousands(b.offset).c_str(),
                FormatThousands(b.size).c_str(), tags.c_str());
  }
  if (!r.state.Warning.empty()) std::printf("  warning: %s\n", TerminalText(r.state.Warning).c_str());
  const double frameSeconds = FrameSeconds(s);
  for (const Method method : kGainMethods) {
    const int32_t begin = r.silence.At(method, Side::Begin), end = r.silence.At(method, Side::End);
    std::printf("  method %d: beginning %d frames (%s sec), end %d frames (%s sec)\n", static_cast<int>(Index(method)),
                begin, Seconds(begin * frameSeconds).c_str(), end, Seconds(end * frameSeconds).c_str());
  }
  const TrimSession& session = r.session;
  if (!LevelShown(session)) {
    std::printf("  level: the audio cannot be decoded\n");
    return;
  }
  const LoadedFile& file = *session.File();
  const auto where = [&](Side side) {
    const bool found = file.LevelAt(side)->found;
    return std::string(found ? "" : "no sound within the limit, ") + "sample " +
           FormatThousands(file.LevelPlayedSample(side)) + " (" + Seconds(file.LevelPlayedSeconds(side)) + " sec)";
  };
  std::printf("  level %s dBFS: beginning %s, end %s\n",
              FormatFixed(session.LevelThresholdDb(Side::Begin), 1, true).c_str(), where(Side::Begin).c_str(),
              where(Side::End).c_str());
}

std::string Bool(bool value) { return value ? "true" : "false"; }
std::string Int(int64_t value) { return std::to_string(value); }

template <size_t N>
std::string IntArray(const std::array<int32_t, N>& values) {
  std::string out = "[";
  for (size_t k = 0; k < N; ++k) out += (k ? "," : "") + Int(values[k]);
  return out + "]";
}

// ,"id3v2_found":true,"id3v2_offset":0,"id3v2_size":4096 for each block, its key with "_" for "-".
std::string BlocksJson(const SourceLayout& l, std::initializer_list<SourceBlock> blocks) {
  std::string out;
  for (const SourceBlock block : blocks) {
    std::string key(BlockKey(block));
    std::replace(key.begin(), key.end(), '-', '_');
    const BlockPlace& b = l.Blocks[block];
    out += ",\"" + key + "_found\":" + Bool(b.found) + ",\"" + key + "_offset\":" + Int(b.offset) + ",\"" + key +
           "_size\":" + Int(b.size);
  }
  return out;
}

std::string LayoutJson(const SourceLayout& l) {
  return "{\"file_size\":" + Int(l.FileSize) + ",\"lyrics3_version\":" + Int(l.Lyrics3Version) +
         ",\"lyrics3_marker_offset\":" + Int(l.Lyrics3MarkerOffset) +
         BlocksJson(l, {SourceBlock::Lyrics3, SourceBlock::Id3v1, SourceBlock::Id3v2, SourceBlock::Riff}) +
         ",\"scan_start\":" + Int(l.ScanStart) + ",\"first_frame_offset\":" + Int(l.FirstFrameOffset) +
         BlocksJson(l, {SourceBlock::UnknownHeader, SourceBlock::UnknownFooter}) +
         ",\"audio_end\":" + Int(AudioEnd(l)) +
         ",\"unknown_header_tags\":" + JsonString(KnownTagNames(l.UnknownHeaderTags)) +
         ",\"unknown_footer_tags\":" + JsonString(KnownTagNames(l.UnknownFooterTags)) + "}";
}

std::string SummaryJson(const FileSummary& s) {
  return "{\"frequency_counts\":" + IntArray(s.FrequencyCounts) +
         ",\"channel_mode_counts\":" + IntArray(s.ChannelModeCounts) +
         ",\"bitrate_counts\":" + IntArray(s.BitrateCounts) + ",\"bitrate_index\":" + Int(s.BitrateIndex) +
         ",\"frequency_index\":" + Int(s.FrequencyIndex) + ",\"main_frequency_index\":" + Int(s.MainFrequencyIndex) +
         ",\"channel_mode\":" + Int(s.ChannelMode) + ",\"main_channel_mode\":" + Int(s.MainChannelMode) +
         ",\"silence_bitrate_index\":" + Int(s.SilenceBitrateIndex) +
         ",\"first_mode_extension\":" + Int(s.FirstModeExtension) + "}";
}

// Written record by record: a long file has hundreds of thousands of them.
void PrintRecordsJson(const FrameTable& table) {
  std::fputs("[", stdout);
  for (int32_t k = 0; k < table.Count; ++k) {
    const frametype& f = table.Frames[static_cast<size_t>(k)];
    const std::string record =
        std::string(k ? "," : "") + "{\"freqb\":" + Int(f.freqb) + ",\"stereo\":" + Int(f.stereo) +
        ",\"kbps\":" + Int(f.kbps) + ",\"amplify0\":" + Int(f.amplify0) + ",\"spec\":" + Int(f.spec) +
        ",\"main_data_end\":" + Int(f.main_data_end) + ",\"framepos\":" + Int(f.framepos) +
        ",\"estimatedlen\":" + Int(f.estimatedlen) + ",\"framelen\":" + Int(f.framelen) + ",\"amplify1\":[" +
        Int(f.amplify1[0]) + "," + Int(f.amplify1[1]) + "," + Int(f.amplify1[2]) + "," + Int(f.amplify1[3]) + "]}";
    std::fputs(record.c_str(), stdout);
  }
  std::fputs("]", stdout);
}

// One line: the object without records is built whole; records follow one by one.
void PrintJson(const FileResult& r, bool withRecords) {
  const bool ok = r.outcome.Ok();
  auto textOrNull = [](const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); };
  std::string out = "{\"file\":" + JsonString(r.file) + ",\"ok\":" + Bool(ok) +
                    ",\"error\":" + (ok ? "null" : JsonString(r.outcome.text)) +
                    ",\"warning\":" + textOrNull(r.state.Warning);
  if (!ok) {
    out +=
        ",\"info\":null,\"frames\":null,\"play_time\":null,\"layout\":null,\"summary\":null,\"silence\":null"
        ",\"lame_encoder\":null,\"encoder_delay\":null,\"encoder_padding\":null"
        ",\"level_threshold_db\":null,\"level_begin_sample\":null,\"level_end_sample\":null";
    if (withRecords) out += ",\"records\":null";
    std::printf("%s}\n", out.c_str());
    return;
  }
  out += ",\"info\":" + JsonString(InfoLine(r.state.Summary)) + ",\"frames\":" + Int(r.state.Frames.Count) +
         ",\"play_time\":" + FormatFixed(PlayTimeSeconds(r.state.Summary), 6, true) +
         ",\"layout\":" + LayoutJson(r.state.Layout) + ",\"summary\":" + SummaryJson(r.state.Summary) +
         ",\"silence\":{\"limit\":" + Int(r.silence.Limit) + ",\"frames\":" + IntArray(r.silence.Frames) + "}";
  // The source's own gapless information, as its LAME tag gives it.
  const std::optional<LameTag>& tag = r.lameTag;
  out += ",\"lame_encoder\":" + (tag ? JsonString(tag->Encoder()) : "null") +
         ",\"encoder_delay\":" + (tag ? Int(tag->delay) : "null") +
         ",\"encoder_padding\":" + (tag ? Int(tag->padding) : "null");
  const bool level = LevelShown(r.session);
  out += ",\"level_threshold_db\":" + FormatFixed(r.session.LevelThresholdDb(Side::Begin), 1, true) +
         ",\"level_begin_sample\":" + (level ? Int(r.session.File()->LevelPlayedSample(Side::Begin)) : "null") +
         ",\"level_end_sample\":" + (level ? Int(r.session.File()->LevelPlayedSample(Side::End)) : "null");
  std::fputs(out.c_str(), stdout);
  if (withRecords) {
    std::fputs(",\"records\":", stdout);
    PrintRecordsJson(r.state.Frames);
  }
  std::fputs("}\n", stdout);
}

}  // namespace

int RunAnalyze(std::span<char*> args) {
  Options options;
  if (const std::optional<int> ended = ParseOptions(args, options)) return *ended;

  TerminalPort port(options.onError == OnError::Prompt ? QuestionPolicy::Ask : QuestionPolicy::AnswerNo);
  ScanBuffer buffer;
  AnalysisContext context{port, buffer, {}, options.onError};
  // No trim is ever set, so every file's Manual entries stay 0 as a fresh file's are.
  TrimSession session;
  int status = 0;
  for (const std::string& file : options.files) {
    const Outcome outcome = session.Load(file, options.mode, context);
    if (outcome.Stopped()) {
      std::fprintf(stderr, "%s: analysis cancelled\n", file.c_str());
      return 1;
    }
    const AnalysisState& state = session.Analysis();
    std::optional<LameTag> lameTag;
    if (outcome.Ok() && options.json) lameTag = session.File()->SourceTag();
    Outcome level = Outcome::Success();
    if (outcome.Ok()) level = session.DetectLevel({options.levelDb, options.levelDb});
    const Outcome& shown = outcome.Ok() ? level : outcome;
    const FileResult result{file, shown, state, session.Rules().Silence(), lameTag, session};
    if (!shown.Ok()) {
      const std::string why = shown.TextWithReason();
      std::fprintf(stderr, "%s: %s\n", file.c_str(), TerminalText(why).c_str());
      status = 1;
    }
    if (options.json) {
      PrintJson(result, options.records);
    } else if (shown.Ok()) {
      PrintText(result);
    }
    std::fflush(stdout);
  }
  return status;
}

}  // namespace tarnwick::cli
