// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/parallel_batch.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "batch/batch_order.h"
#include "batch/shared_port.h"

namespace tarnwick {
namespace {

// How often the run looks at the port while it waits for a job: the time a Ctrl+C may take to
// reach the jobs, which only read the flags.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// Files a job may start ahead of the first one not yet ended, per job: each finished one waits
// with its temporary output (and a descriptor) open.
constexpr size_t kFilesAheadPerJob = 4;
// Descriptors kept free for what opens for a moment beside the jobs' files.
constexpr int64_t kReservedDescriptors = 8;

class ParallelBatch {
 public:
  ParallelBatch(const std::vector<std::string>& files, const BatchSettings& settings, const TrimRules& rules,
                UserPort& port, JobBudget budget, const BatchProgress& progress, const BatchFileEnded& ended)
      : files_(files),
        settings_(settings),
        rules_(rules),
        port_(port),
        shared_(port),
        jobs_(budget.jobs),
        filesAheadPerJob_(budget.filesAheadPerJob),
        progress_(progress),
        fileEnded_(ended),
        waitFor_(EarlierFilesToWaitFor(files, settings)),
        states_(files.size(), State::Waiting),
        turns_(files.size()) {}

  BatchResult Run();

 private:
  enum class State { Waiting, Running, Done };

  void Work();
  std::optional<size_t> ReadyFile() const;
  bool EndNextFile(BatchResult& result);
  bool Stopped() const { return shared_.StopRequested() || shared_.ClosingRequested(); }

  const std::vector<std::string>& files_;
  const BatchSettings& settings_;
  const TrimRules& rules_;
  UserPort& port_;
  SharedPort shared_;
  const size_t jobs_;
  const size_t filesAheadPerJob_;
  const BatchProgress& progress_;
  const BatchFileEnded& fileEnded_;
  const std::vector<int64_t> waitFor_;

  std::mutex mutex_;                  // guards everything below
  std::condition_variable nextDone_;  // the first file not ended is done: the run may end it
  std::condition_variable mayStart_;  // a file was ended (or the run ends): jobs may start more
  std::vector<State> states_;
  std::vector<BatchFileTurn> turns_;
  size_t ended_ = 0;         // files 0..ended_-1 are ended: renamed and counted
  size_t firstWaiting_ = 0;  // no file below it is still waiting to start
  bool noMoreStarts_ = false;
  AbandonedTemporarySweep sweep_;  // shared by the jobs
};

// The lowest file that may start: not started, within reach of the first file not ended, and
// the earlier file it shares a path with (if any) ended. The first file not ended is always ready.
std::optional<size_t> ParallelBatch::ReadyFile() const {
  const size_t reach = std::min(files_.size(), ended_ + filesAheadPerJob_ * jobs_);
  for (size_t i = firstWaiting_; i < reach; ++i) {
    if (states_[i] == State::Waiting && waitFor_[i] < static_cast<int64_t>(ended_)) return i;
  }
  return std::nullopt;
}

void ParallelBatch::Work() {
  JobPort port(shared_);
  ScanBuffer buffer;
  TrimSession session(rules_);
  AnalysisContext analysis{port, buffer, ProgressCallback{}, settings_.onErrorChoice};
  WriterContext writer{port, buffer, ProgressCallback{}, {}, &sweep_};
  std::unique_lock lock(mutex_);
  while (!noMoreStarts_ && !Stopped() && firstWaiting_ < files_.size()) {
    const std::optional<size_t> ready = ReadyFile();
    if (!ready) {
      mayStart_.wait(lock);
      continue;
    }
    const size_t i = *ready;
    states_[i] = State::Running;
    while (firstWaiting_ < files_.size() && states_[firstWaiting_] != State::Waiting) ++firstWaiting_;
    lock.unlock();
    BatchFileTurn turn = PrepareBatchTurn(files_[i], settings_, session, analysis, writer, {});
    lock.lock();
    turns_[i] = std::move(turn);
    states_[i] = State::Done;
    // Only the first file not ended is waited for; the others are found when their turn comes.
    if (i == ended_) nextDone_.notify_one();
  }
}

// Ends the first file not ended once its job is done: its output takes the target's name and the
// result counts it, as the sequential run would at that point. False when the run stops there.
bool ParallelBatch::EndNextFile(BatchResult& result) {
  std::unique_lock lock(mutex_);
  while (states_[ended_] != State::Done && !Stopped()) {
    nextDone_.wait_for(lock, kPollInterval);
    lock.unlock();
    shared_.Poll();
    lock.lock();
  }
  if (Stopped()) return false;
  BatchFileTurn turn = std::move(turns_[ended_]);
  lock.unlock();
  bool goOn = false;
  shared_.Exclusive([&](UserPort& port) {
    // A stop raised while the file waited is obeyed before its output takes the target's name.
    port.ProcessEvents();
    if (port.Flags().CancelRequested || port.Flags().Closing) return;
    goOn = FinishBatchTurn(turn, port, result, fileEnded_);
    if (goOn && progress_) progress_(static_cast<size_t>(result.ProcessedCount), files_.size());
  });
  lock.lock();
  if (goOn) ++ended_;
  mayStart_.notify_all();
  return goOn && !Stopped();
}

BatchResult ParallelBatch::Run() {
  BatchResult result;
  port_.Flags().CancelRequested = false;
  std::vector<std::thread> workers;
  const size_t count = std::min(jobs_, files_.size());
  for (size_t k = 0; k < count; ++k) workers.emplace_back([this] { Work(); });

  while (ended_ < files_.size() && EndNextFile(result)) {
  }
  {
    const std::lock_guard lock(mutex_);
    noMoreStarts_ = true;
    mayStart_.notify_all();
  }
  for (std::thread& worker : workers) worker.join();

  // Outputs that did not take their targets' names are removed with their turns.
  if (ended_ < files_.size() && !result.Cancelled && !result.Closing) {
    const BatchFileTurn& stoppedAt = turns_[ended_];
    if (shared_.ClosingRequested() || stoppedAt.closing) {
      result.Closing = true;
    } else {
      result.Cancelled = true;
      // A file that never started, or stopped before its analysis ended, stopped "during analysis".
      result.StoppedDuringAnalysis = states_[ended_] != State::Done || stoppedAt.stoppedDuringAnalysis;
    }
  }
  turns_.clear();
  if (result.Closing) return result;
  port_.Flags().CancelRequested = false;
  return result;
}

}  // namespace

JobBudget BudgetJobs(size_t jobs, int64_t available) {
  JobBudget budget;
  jobs = std::max<size_t>(jobs, 1);
  const auto perJob = static_cast<int64_t>(1 + kFilesAheadPerJob);  // its source, the outputs ahead
  budget.jobs = std::clamp<size_t>(static_cast<size_t>(std::max<int64_t>(available / perJob, 1)), 1, jobs);
  budget.filesAheadPerJob = budget.jobs > 1 || available >= perJob
                                ? kFilesAheadPerJob
                                : static_cast<size_t>(std::max<int64_t>(available - 1, 1));
  return budget;
}

int64_t AvailableDescriptors() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT64_MAX;
  int64_t open = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    ++open;
  }
  return static_cast<int64_t>(limit.rlim_cur) - open - kReservedDescriptors;
}

BatchResult RunBatchInParallel(const std::vector<std::string>& files, const BatchSettings& settings,
                               const TrimRules& rules, UserPort& port, int jobs, const BatchProgress& progress,
                               const BatchFileEnded& ended) {
  TrimRules prepared = rules;
  prepared.SetChoices(settings.choices);
  const JobBudget budget = BudgetJobs(static_cast<size_t>(std::max(jobs, 1)), AvailableDescriptors());
  ParallelBatch batch(files, settings, prepared, port, budget, progress, ended);
  return batch.Run();
}

}  // namespace tarnwick
