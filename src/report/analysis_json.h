// SPDX-License-Identifier: GPL-3.0-or-later
// What `analyze` reports for one file, built once for every front end: the command line prints it
// as one JSON line, the browser build hands the same object to JavaScript.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/outcome.h"
#include "format/frame_record.h"
#include "format/lame_tag.h"
#include "session/trim_session.h"

namespace tarnwick {

// One file after its load: what is shown (the load's failure, else the level method's outcome)
// and the source's LAME tag.
struct AnalyzedFile {
  Outcome shown;
  std::optional<LameTag> lameTag;
};

// `analyze --level DB`: the level method's threshold in dBFS, or the text saying why `text` is none.
struct LevelOption {
  std::optional<double> db;
  std::string error;
};
LevelOption ReadLevelOption(std::string_view text);

// Completes the analysis of the file `session` loaded with the outcome `loaded`: after a good load
// the source's LAME tag (when `readLameTag`) and the level method at `levelDb` on both ends.
AnalyzedFile FinishAnalysis(TrimSession& session, const Outcome& loaded, double levelDb, bool readLameTag);

// True when the level method has a result for both ends of the loaded file (a decoder took it).
bool LevelShown(const TrimSession& session);

// The JSON object of `analyze --json` for `file` without its closing brace, so that the command
// line can stream the frame records behind it.
std::string AnalysisJsonFields(const std::string& file, const AnalyzedFile& analyzed, const TrimSession& session);

// One frame record of `analyze --json --records`.
std::string FrameRecordJson(const frametype& record);

}  // namespace tarnwick
