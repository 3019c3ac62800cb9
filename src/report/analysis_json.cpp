// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/analysis_json.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "common/number_text.h"
#include "engine/block_detection.h"
#include "engine/info_text.h"
#include "engine/known_tags.h"
#include "output/exact_output.h"
#include "report/json_text.h"

namespace tarnwick {
namespace {

std::string Bool(bool value) { return value ? "true" : "false"; }
std::string Int(int64_t value) { return std::to_string(value); }

// Writes a fixed-size count array as a compact JSON array: {3,0,7} gives "[3,0,7]". The comma goes
// before every element but the first, so an empty array is never produced unless N is 0.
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
    // Every listed block writes all three fields, in the order found, offset, size, even when it
    // was not found. Each layout object therefore always carries the same keys.
    for (const auto& [field, value] :
         {std::pair{"_found", Bool(b.found)}, std::pair{"_offset", Int(b.offset)}, std::pair{"_size", Int(b.size)}}) {
      out.append(",\"").append(key).append(field).append("\":").append(value);
    }
  }
  return out;
}

// Keys come in a fixed order: the Lyrics3 fields, the four tag blocks, the scan start and first
// frame, then the unknown header and footer blocks. After them come audio_end, which AudioEnd
// derives rather than reads from a field, and the tag lists of the unknown areas, each written as
// one JSON string from KnownTagNames.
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

// The three count arrays come first, then the single indices, with each chosen value next to its
// "main" counterpart.
std::string SummaryJson(const FileSummary& s) {
  return "{\"frequency_counts\":" + IntArray(s.FrequencyCounts) +
         ",\"channel_mode_counts\":" + IntArray(s.ChannelModeCounts) +
         ",\"bitrate_counts\":" + IntArray(s.BitrateCounts) + ",\"bitrate_index\":" + Int(s.BitrateIndex) +
         ",\"frequency_index\":" + Int(s.FrequencyIndex) + ",\"main_frequency_index\":" + Int(s.MainFrequencyIndex) +
         ",\"channel_mode\":" + Int(s.ChannelMode) + ",\"main_channel_mode\":" + Int(s.MainChannelMode) +
         ",\"silence_bitrate_index\":" + Int(s.SilenceBitrateIndex) +
         ",\"first_mode_extension\":" + Int(s.FirstModeExtension) + "}";
}

}  // namespace

// The whole text must parse: "-20dB" fails because end stops short of the text's end. The negated
// range comparisons also reject NaN, since every comparison with NaN is false. For example, "-30"
// gives db -30 with an empty error, and "-95" gives no db and the error text.
LevelOption ReadLevelOption(std::string_view text) {
  double db = 0.0;
  const auto [end, failure] = FromCharsDouble(text.data(), text.data() + text.size(), db);
  if (failure != std::errc() || end != text.data() + text.size() || !(db >= kLowestLevelThresholdDb) ||
      !(db <= kHighestLevelThresholdDb)) {
    return {std::nullopt, "--level needs a number of dBFS from -90 to -1, got '" + std::string(text) + "'"};
  }
  return {db, {}};
}

// After a failed load, `shown` stays the load's outcome and no tag is read. After a good load,
// `shown` becomes the level method's outcome, with the same threshold on both ends.
AnalyzedFile FinishAnalysis(TrimSession& session, const Outcome& loaded, double levelDb, bool readLameTag) {
  AnalyzedFile analyzed{loaded, std::nullopt};
  if (!loaded.Ok()) return analyzed;
  if (readLameTag) analyzed.lameTag = session.File()->SourceTag();
  analyzed.shown = session.DetectLevel({levelDb, levelDb});
  return analyzed;
}

// A result needs four things: a loaded file, a valid PCM shape (so a decoder was probed), and a
// level result on each end. LevelAt returns null for an end that no detection has filled yet.
bool LevelShown(const TrimSession& session) {
  const LoadedFile* file = session.File();
  return file != nullptr && file->LevelShape().Valid() && file->LevelAt(Side::Begin) != nullptr &&
         file->LevelAt(Side::End) != nullptr;
}

// The error holds the outcome text only when the outcome failed, and the warning is null when the
// session's warning is empty. Neither return path adds the closing brace.
std::string AnalysisJsonFields(const std::string& file, const AnalyzedFile& analyzed, const TrimSession& session) {
  const Outcome& outcome = analyzed.shown;
  const AnalysisState& state = session.Analysis();
  const bool ok = outcome.Ok();
  auto textOrNull = [](const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); };
  std::string out = "{\"file\":" + JsonString(file) + ",\"ok\":" + Bool(ok) +
                    ",\"error\":" + (ok ? "null" : JsonString(outcome.text)) +
                    ",\"warning\":" + textOrNull(state.Warning);
  // A failed file still gets every key, each set to null, so every object has the same shape
  // whether or not the analysis succeeded.
  if (!ok) {
    return out +
           ",\"info\":null,\"frames\":null,\"play_time\":null,\"layout\":null,\"summary\":null,\"silence\":null"
           ",\"lame_encoder\":null,\"encoder_delay\":null,\"encoder_padding\":null"
           ",\"level_threshold_db\":null,\"level_begin_sample\":null,\"level_end_sample\":null";
  }
  // The silence object holds the detection limit and the frame counts found by each method, taken
  // from the session's rules.
  const SilenceResult& silence = session.Rules().Silence();
  out += ",\"info\":" + JsonString(InfoLine(state.Summary)) + ",\"frames\":" + Int(state.Frames.Count) +
         ",\"play_time\":" + FormatFixed(PlayTimeSeconds(state.Summary), 6, true) +
         ",\"layout\":" + LayoutJson(state.Layout) + ",\"summary\":" + SummaryJson(state.Summary) +
         ",\"silence\":{\"limit\":" + Int(silence.Limit) + ",\"frames\":" + IntArray(silence.Frames) + "}";
  // The source's own gapless information, as its LAME tag gives it.
  const std::optional<LameTag>& tag = analyzed.lameTag;
  // The three encoder fields are null together when no LAME tag was read, either because the load
  // failed or because `readLameTag` was false.
  out += ",\"lame_encoder\":" + (tag ? JsonString(tag->Encoder()) : "null") +
         ",\"encoder_delay\":" + (tag ? Int(tag->delay) : "null") +
         ",\"encoder_padding\":" + (tag ? Int(tag->padding) : "null");
  // The threshold is always printed, while only the sample positions become null without a level
  // result. FinishAnalysis gives both ends the same threshold, so the begin end's value is the one
  // printed.
  const bool level = LevelShown(session);
  out += ",\"level_threshold_db\":" + FormatFixed(session.LevelThresholdDb(Side::Begin), 1, true) +
         ",\"level_begin_sample\":" + (level ? Int(session.File()->LevelPlayedSample(Side::Begin)) : "null") +
         ",\"level_end_sample\":" + (level ? Int(session.File()->LevelPlayedSample(Side::End)) : "null");
  return out;
}

// Keys are the frame record's own field names as they stand, and amplify1 is written as an array
// of four elements.
std::string FrameRecordJson(const frametype& f) {
  return "{\"freqb\":" + Int(f.freqb) + ",\"stereo\":" + Int(f.stereo) + ",\"kbps\":" + Int(f.kbps) +
         ",\"amplify0\":" + Int(f.amplify0) + ",\"spec\":" + Int(f.spec) +
         ",\"main_data_end\":" + Int(f.main_data_end) + ",\"framepos\":" + Int(f.framepos) +
         ",\"estimatedlen\":" + Int(f.estimatedlen) + ",\"framelen\":" + Int(f.framelen) + ",\"amplify1\":[" +
         Int(f.amplify1[0]) + "," + Int(f.amplify1[1]) + "," + Int(f.amplify1[2]) + "," + Int(f.amplify1[3]) + "]}";
}

}  // namespace tarnwick
