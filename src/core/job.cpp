/*
 * Turns stop requests and results into the job's ending. A JobControl carries two signals in one
 * shared state: reason bits for code that polls, and a stop source that wakes code waiting on a
 * token. JobOutcome takes its ending from those bits or from a base::Status.
 */
#include "core/job.h"

#include <algorithm>
#include <array>

namespace halvolauncher::core::job {

namespace {
constexpr unsigned kPause = 1;
constexpr unsigned kCancel = 2;

struct PhaseName {
  JobPhase phase;
  std::string_view text;
};
constexpr std::array kPhaseNames{
    PhaseName{JobPhase::downloading, "downloading"},
    PhaseName{JobPhase::downloading_chunks, "downloading_chunks"},
    PhaseName{JobPhase::decompressing, "decompressing"},
    PhaseName{JobPhase::verifying, "verifying"},
    PhaseName{JobPhase::uploading, "uploading"},
};
}  // namespace

std::string_view phase_text(JobPhase phase) {
  for (const auto& p : kPhaseNames)
    if (p.phase == phase) return p.text;
  // A phase without a row in kPhaseNames gives an empty view, so a new JobPhase value needs one
  // there.
  return {};
}

float JobProgress::fraction() const {
  if (total == 0) return 1.0f;
  return std::min(1.0f, float(double(done) / double(total)));
}

Throttle::Throttle(std::chrono::steady_clock::duration interval)
    : interval_(interval), last_(std::chrono::steady_clock::now()) {}

bool Throttle::due(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_ < interval_) return false;
  last_ = now;
  return true;
}

JobControl::JobControl() : state_(std::make_shared<State>()) {}

void JobControl::pause() {
  // The reason is stored before the stop is requested, because request_stop() runs stop callbacks
  // on this thread; one that called stop_end() without it would read done.
  state_->reasons.fetch_or(kPause);
  state_->source.request_stop();
}

void JobControl::cancel() {
  state_->reasons.fetch_or(kCancel);
  state_->source.request_stop();
}

bool JobControl::stop_requested() const { return state_->reasons.load() != 0; }

bool JobControl::cancel_requested() const { return (state_->reasons.load() & kCancel) != 0; }

std::stop_token JobControl::token() const { return state_->source.get_token(); }

JobEnd JobControl::stop_end() const {
  unsigned r = state_->reasons.load();
  if (r & kPause) return JobEnd::paused;
  if (r & kCancel) return JobEnd::cancelled;
  return JobEnd::done;
}

JobOutcome JobOutcome::stopped(const JobControl& control, std::string_view cancelled_text) {
  if (control.stop_end() == JobEnd::paused)
    return {JobEnd::paused, base::Error(std::string(kPausedText))};
  // Whatever is not a pause becomes cancelled, so this is for a control that has already been
  // stopped.
  return {JobEnd::cancelled, base::Error(std::string(cancelled_text))};
}

JobOutcome JobOutcome::of(base::Status s) {
  if (s) return done();
  return failed(std::move(s.error()));
}

base::Status JobOutcome::status() const {
  if (end == JobEnd::done) return {};
  // An ending without an error still gives a failed Status here.
  return std::unexpected(error.value_or(base::Error()));
}

}  // namespace halvolauncher::core::job
