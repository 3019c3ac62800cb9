// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of `tarnwick-cli batch --json`: one object per file as it ends, in the files' order,
// then one summary object. A job runner that splits a library into lists merges these lines.
#pragma once

#include <cstdint>
#include <string>

#include "batch/batch_run.h"

namespace tarnwick::cli {

// {"source":…,"target":…,"status":…,"error":…,"frames_cut_begin":…, …,"bytes_written":…}; with
// `exact` also "exact_samples" and "exact_notes". `status` is ok, failed, skipped or unchanged;
// "error" holds what the human report prints after the file's name ("processing error: …").
// A name that is not UTF-8 is shown with U+FFFD and given whole in "source_bytes" (or
// "target_bytes"), an array of its byte values.
std::string BatchFileJson(const std::string& source, const BatchFileReport& report, bool exact);

// The line of a file the batch never reached (it stopped, or nothing was to be written): skipped,
// with `why` as its error.
std::string SkippedFileJson(const std::string& source, const std::string& why, bool exact);

struct BatchStatusCounts {
  int64_t ok = 0;
  int64_t failed = 0;
  int64_t skipped = 0;
  int64_t unchanged = 0;
};

// {"summary":{"loaded":…,"processed":…,"saved":…,"ok":…,"failed":…,"skipped":…,"unchanged":…,"stopped":…}}
std::string BatchSummaryJson(size_t loaded, int64_t processed, int64_t saved, const BatchStatusCounts& counts,
                             bool stopped);

// The status word of a processed file, and its count.
const char* StatusWord(BatchFileStatus status);
void Count(BatchStatusCounts& counts, BatchFileStatus status);

}  // namespace tarnwick::cli
