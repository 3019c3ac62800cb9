// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_json.h"

#include "cli/trim_options.h"
#include "report/json_text.h"

namespace tarnwick::cli {
namespace {

// Decimal text of a count, written unquoted so every numeric field is a JSON number.
std::string Int(int64_t value) { return std::to_string(value); }

// "key":"readable name" and, when the name is not UTF-8, "key_bytes":[…] with every byte.
std::string NameFields(const char* key, const std::string& name) {
  std::string out = "\"" + std::string(key) + "\":" + JsonString(name);
  if (!IsUtf8(name)) out += ",\"" + std::string(key) + "_bytes\":" + JsonByteArray(name);
  return out;
}

// Builds one per-file object with its keys always in the same order. A null `target` gives
// "target":null, and a null `exact` leaves out both exact fields, so each caller decides which
// keys appear by what it passes.
std::string FileJson(const std::string& source, const std::string* target, const char* status, const std::string& error,
                     const TrimPlan& plan, int64_t bytesWritten, const ExactReport* exact) {
  std::string out = "{" + NameFields("source", source) + ",";
  // A literal null, not an empty string, so a consumer can tell "no target" from a name.
  out += target ? NameFields("target", *target) : std::string("\"target\":null");
  out += ",\"status\":\"" + std::string(status) + "\",\"error\":" + JsonString(error);
  // Counts are picked by side, e.g. a plan whose CutFrames holds 3 for Begin and 0 for End gives
  // "frames_cut_begin":3,"frames_cut_end":0.
  out += ",\"frames_cut_begin\":" + Int(plan.CutFrames[Index(Side::Begin)]) +
         ",\"frames_cut_end\":" + Int(plan.CutFrames[Index(Side::End)]) +
         ",\"frames_added_begin\":" + Int(plan.AddFrames[Index(Side::Begin)]) +
         ",\"frames_added_end\":" + Int(plan.AddFrames[Index(Side::End)]) + ",\"bytes_written\":" + Int(bytesWritten);
  if (exact) {
    // An unwritten exact report gives null rather than 0, so "no figure" stays distinct from zero
    // samples.
    out += ",\"exact_samples\":" + (exact->written ? Int(exact->playSamples) : std::string("null"));
    out += ",\"exact_notes\":[";
    // `first` puts commas only between notes; with no notes the field is "exact_notes":[].
    bool first = true;
    for (const std::string& note : ExactNotes(*exact)) {
      if (!first) out += ",";
      out += JsonString(note);
      first = false;
    }
    out += "]";
  }
  return out + "}";
}

}  // namespace

// Failed breaks to the shared return below, so any value outside the three named cases also yields
// "failed".
const char* StatusWord(BatchFileStatus status) {
  switch (status) {
    case BatchFileStatus::Saved: return "ok";
    case BatchFileStatus::Unchanged: return "unchanged";
    case BatchFileStatus::TargetKept: return "skipped";
    case BatchFileStatus::Failed: break;
  }
  return "failed";
}

// Each status raises exactly one counter; a value outside the four enumerators changes none.
void Count(BatchStatusCounts& counts, BatchFileStatus status) {
  switch (status) {
    case BatchFileStatus::Saved: ++counts.ok; return;
    case BatchFileStatus::Unchanged: ++counts.unchanged; return;
    case BatchFileStatus::TargetKept: ++counts.skipped; return;
    case BatchFileStatus::Failed: ++counts.failed; return;
  }
}

std::string BatchFileJson(const std::string& source, const BatchFileReport& report, bool exact) {
  // Saved and Unchanged get an empty error. Other statuses get a prefix from `analysed`: true
  // gives "saving error: ", false gives "processing error: ".
  const bool done = report.status == BatchFileStatus::Saved || report.status == BatchFileStatus::Unchanged;
  const std::string error =
      done ? std::string() : (report.analysed ? "saving error: " : "processing error: ") + OneLine(report.errorText);
  // An empty target name is passed as null, so such a line shows "target":null.
  return FileJson(source, report.target.empty() ? nullptr : &report.target, StatusWord(report.status), error,
                  report.plan, report.bytesWritten, exact ? &report.exact : nullptr);
}

std::string SkippedFileJson(const std::string& source, const std::string& why, bool exact) {
  // With `exact` set, a default-built report is passed, so a skipped line carries the same exact
  // keys as a processed one.
  const ExactReport none;
  return FileJson(source, nullptr, "skipped", why, TrimPlan{}, 0, exact ? &none : nullptr);
}

std::string BatchSummaryJson(size_t loaded, int64_t processed, int64_t saved, const BatchStatusCounts& counts,
                             bool stopped) {
  // `loaded` is cast to int64_t for Int, `stopped` becomes a bare true or false, and the outer
  // "summary" key sets this line apart from the per-file objects.
  return "{\"summary\":{\"loaded\":" + Int(static_cast<int64_t>(loaded)) + ",\"processed\":" + Int(processed) +
         ",\"saved\":" + Int(saved) + ",\"ok\":" + Int(counts.ok) + ",\"failed\":" + Int(counts.failed) +
         ",\"skipped\":" + Int(counts.skipped) + ",\"unchanged\":" + Int(counts.unchanged) +
         ",\"stopped\":" + (stopped ? "true" : "false") + "}}";
}

}  // namespace tarnwick::cli
