#pragma once

// The contract every long job shares (download engine, verification, delta patch, launcher
// update, cloud sync): one progress record, one progress callback type with a shared throttle,
// one pause/cancel control and one ending.
//
// Threads: a job runs on one blocking thread of its own (and may fan out to helpers); its
// progress callback is called on the job's threads, never on the UI thread, so a UI receiver
// posts what it gets. A JobControl may be used from any thread at once.
// Ownership: JobControl is a cheap handle; copies share one stop state. The owner of a job keeps
// one copy (to pause or cancel it) and passes another to the job; a stop request cannot be
// withdrawn, so a resumed job is started with a fresh control.
// Meaning: a pause ends the job keeping what it has written so the next attempt resumes; a
// cancel ends it the same way but the owner means to discard it. Both are checked between
// files and inside every transfer. When both were requested, the ending is a pause.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/error.h"

namespace halvolauncher::core::job {

enum class JobPhase { downloading, downloading_chunks, decompressing, verifying, uploading };

// The wire text of a phase: "downloading", "downloading_chunks", "decompressing", "verifying",
// "uploading".
std::string_view phase_text(JobPhase phase);

// What a job reports beyond its phase and byte counters.
struct JobDetail {
  std::string file_name;
  std::uint64_t file_index = 0;  // 1-based; 0 = not per file
  std::uint64_t file_count = 0;
  std::uint64_t network_rate = 0;  // bytes per second
  std::uint64_t disk_rate = 0;
  std::optional<std::uint64_t> remaining_secs;
};

struct JobProgress {
  JobPhase phase = JobPhase::downloading;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  JobDetail detail;

  // done / total, at most 1; 1 when the total is 0.
  float fraction() const;
};

using ProgressFn = std::function<void(const JobProgress&)>;

// Lets a report through at most once per interval (the first one after an interval from the
// start); a forced report always goes and restarts the interval.
class Throttle {
 public:
  explicit Throttle(std::chrono::steady_clock::duration interval);
  bool due(bool force = false);

 private:
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point last_;
};

enum class JobEnd { done, paused, cancelled, failed };

class JobControl {
 public:
  JobControl();

  void pause();
  void cancel();
  bool stop_requested() const;
  // Set by cancel(), also when a pause came first: the owner means to discard what was written.
  bool cancel_requested() const;
  // Set by pause() and cancel(): for waits and threads that take a std::stop_token.
  std::stop_token token() const;
  // paused or cancelled once stopped (pause first), done while running.
  JobEnd stop_end() const;

 private:
  struct State {
    std::stop_source source;
    std::atomic<unsigned> reasons{0};
  };
  std::shared_ptr<State> state_;
};

// The user's texts of the stop endings.
inline constexpr std::string_view kPausedText = "Download pausado pelo usuário";
inline constexpr std::string_view kCancelledText = "Download cancelado pelo usuário";

// How a job ended. `error` is set for every ending but done: for failed it is why; for paused
// and cancelled it is the job's text of that ending. Callers branch on `end`, never on the text.
struct JobOutcome {
  JobEnd end = JobEnd::done;
  std::optional<base::Error> error;

  static JobOutcome done() { return {}; }
  static JobOutcome failed(base::Error e) { return {JobEnd::failed, std::move(e)}; }
  // The stop ending of `control` with the given texts.
  static JobOutcome stopped(const JobControl& control,
                            std::string_view cancelled_text = kCancelledText);
  // A Status turned into an outcome: success is done, an error failed.
  static JobOutcome of(base::Status s);

  bool ok() const { return end == JobEnd::done; }
  explicit operator bool() const { return ok(); }
  // done: success; any other ending: its error.
  base::Status status() const;
};

}  // namespace halvolauncher::core::job
