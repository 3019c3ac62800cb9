// SPDX-License-Identifier: GPL-3.0-or-later
// The batch with several files at work at once. Each job analyses and writes its own files with
// its own I/O buffer and analysis state; the finished outputs take their targets' names in the
// files' order, so the counts, flags, texts and files are those of the sequential run. A file that
// shares a source or target with an earlier one starts only once that one has ended. A stop (or
// the program closing) ends every job at its next yield point; from then on no output takes its
// target's name, and every output not yet renamed is removed.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_run.h"

namespace tarnwick {

// How many jobs, and files ahead of the first one not ended per job, fit the descriptors this
// process may still open (`available`): each job keeps its source open, and each file at work or
// waiting for its turn holds its output. At least one job, one file ahead.
struct JobBudget {
  size_t jobs = 1;
  size_t filesAheadPerJob = 1;
};
JobBudget BudgetJobs(size_t jobs, int64_t available);

// Descriptors this process may still open: the soft limit less those open now and a reserve for
// what every write opens for a moment (a folder listing, the settings).
int64_t AvailableDescriptors();

// Like RunBatch with at most `jobs` files at work at once (fewer when the descriptor limit would
// not hold them all); each job trims by a copy of `rules` (its Manual entries and trim values). `port` is only ever
// used by one thread at a time; `progress` and `ended` run as the files are ended, in order, on the calling thread.
BatchResult RunBatchInParallel(const std::vector<std::string>& files, const BatchSettings& settings,
                               const TrimRules& rules, UserPort& port, int jobs, const BatchProgress& progress,
                               const BatchFileEnded& ended = {});

}  // namespace tarnwick
