#include "core/library/jobs.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "core/library/library.h"
#include "core/logging/logging.h"

namespace halvolauncher::core::library {

namespace fs = std::filesystem;

namespace detail {

// One lease's hold on a game.
struct Hold {
  GameId game;
  JobKind kind = JobKind::download;
  std::uint64_t serial = 0;                // a download's
  fs::path staging;                        // what a cancel noted on a download deletes
  bool cancelled = false;                  // a cancel came for this download while its task ran
  bool discard = false;                    // the end deletes `staging` first
  PlayPhase phase = PlayPhase::launching;  // a play lease's
};

struct JobsState {
  mutable std::mutex mutex;
  std::uint64_t next_lease = 0;
  std::map<std::uint64_t, Hold> holds;
  std::optional<ActiveDownload> active;
  std::uint64_t serial = 0;
  std::uint64_t shown_serial = 0;
  std::uint64_t acts = 0;  // the downloads started and cancelled
  GameId queued_start;
  QueuedStart queued;  // what runs with the plan of queued_start's check
  std::shared_ptr<const std::function<void()>> hook;

  bool holds_game(const GameId& game, auto&& pred) const {
    return std::ranges::any_of(
        holds, [&](const auto& h) { return h.second.game == game && pred(h.second); });
  }
  bool task(const GameId& game) const {
    return holds_game(game, [](const Hold& h) { return h.kind == JobKind::download; });
  }
  bool removal(const GameId& game) const {
    return holds_game(game, [](const Hold& h) {
      return h.kind == JobKind::uninstall || h.kind == JobKind::discard;
    });
  }
  bool held_by(const GameId& game, JobKind kind) const {
    return holds_game(game, [&](const Hold& h) { return h.kind == kind; });
  }
  bool paused_download(const GameId& game) const { return active && active->game_id == game; }

  // Some game is being launched or runs.
  bool launch_or_run() const {
    return std::ranges::any_of(holds, [](const auto& h) {
      return h.second.kind == JobKind::play && h.second.phase != PlayPhase::ending;
    });
  }

  std::optional<Refusal> refusal(const GameId& game, JobKind asked) const {
    const bool task_runs = task(game);
    const bool files = asked == JobKind::download || asked == JobKind::verify ||
                       asked == JobKind::move || asked == JobKind::uninstall;
    if (files && held_by(game, JobKind::play)) return Refusal{kCloseGameText, task_runs};
    if (asked == JobKind::play && launch_or_run()) return Refusal{kOtherGameText, task_runs, true};
    const bool removed = removal(game);
    const bool other_job = held_by(game, JobKind::verify) || held_by(game, JobKind::move);
    bool refused = false;
    switch (asked) {
      case JobKind::download:
        refused = task_runs || removed || held_by(game, JobKind::move);
        break;
      case JobKind::move:
        refused = task_runs || removed || other_job;
        break;
      case JobKind::verify:
      case JobKind::uninstall:
        refused = task_runs || removed || other_job || paused_download(game);
        break;
      case JobKind::discard:
        refused = task_runs || removed;
        break;
      case JobKind::play:
        refused = task_runs || held_by(game, JobKind::uninstall) || other_job;
        break;
    }
    if (!refused) return std::nullopt;
    return Refusal{kWaitForWorkText, task_runs};
  }

  std::uint64_t add(const GameId& game, JobKind kind, std::uint64_t serial = 0,
                    fs::path staging = {}) {
    const std::uint64_t id = ++next_lease;
    Hold& h = holds[id];
    h.game = game;
    h.kind = kind;
    h.serial = serial;
    h.staging = std::move(staging);
    return id;
  }
};

namespace {

// Calls the hook that `state` held when the change was made (outside its mutex).
void notify(const std::shared_ptr<const std::function<void()>>& hook) {
  if (hook && *hook) (*hook)();
}

}  // namespace

}  // namespace detail

namespace {

constexpr logging::Logger kLogger{"halvolauncher::core::library"};

}  // namespace

JobLease::JobLease(std::shared_ptr<detail::JobsState> state, std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

JobLease::JobLease(JobLease&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)), id_(std::exchange(other.id_, 0)) {}

JobLease& JobLease::operator=(JobLease&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::exchange(other.state_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

JobLease::~JobLease() { release(); }

void JobLease::release() {
  auto state = std::exchange(state_, nullptr);
  if (!state) return;
  std::optional<std::pair<GameId, fs::path>> discard;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(state->mutex);
    auto it = state->holds.find(id_);
    if (it == state->holds.end()) return;
    detail::Hold& h = it->second;
    hook = state->hook;
    // A cancel noted on a running download: the game goes from the task to the removal at once,
    // so that a new start of it waits until the staging folder is gone.
    if (h.kind == JobKind::download && h.cancelled) {
      h.kind = JobKind::discard;
      h.discard = true;
    }
    if (h.discard) {
      discard.emplace(h.game, h.staging);
    } else {
      state->holds.erase(it);
    }
  }
  detail::notify(hook);
  if (!discard) return;
  if (auto removed = remove_staging(discard->second); !removed)
    kLogger.warn("Failed to purge a cancelled download's staging area: " + removed.error().chain(),
                 {{"game_id", discard->first.str()}});
  {
    std::lock_guard lock(state->mutex);
    state->holds.erase(id_);
    hook = state->hook;
  }
  detail::notify(hook);
}

void JobLease::remove_and_release(const fs::path& staging) {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    if (auto it = state_->holds.find(id_); it != state_->holds.end()) {
      it->second.staging = staging;
      it->second.discard = true;
    }
  }
  release();
}

void JobLease::set_phase(PlayPhase phase) {
  if (!state_) return;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->holds.find(id_);
    if (it == state_->holds.end() || it->second.kind != JobKind::play) return;
    if (it->second.phase == phase) return;
    it->second.phase = phase;
    hook = state_->hook;
  }
  detail::notify(hook);
}

GameJobs::GameJobs() : state_(std::make_shared<detail::JobsState>()) {}

std::optional<Refusal> GameJobs::refusal(const GameId& game, JobKind asked) const {
  std::lock_guard lock(state_->mutex);
  return state_->refusal(game, asked);
}

std::expected<JobLease, Refusal> GameJobs::take(const GameId& game, JobKind asked) {
  std::shared_ptr<const std::function<void()>> hook;
  JobLease lease;
  {
    std::lock_guard lock(state_->mutex);
    if (auto refused = state_->refusal(game, asked)) return std::unexpected(*refused);
    lease = JobLease(state_, state_->add(game, asked));
    hook = state_->hook;
  }
  detail::notify(hook);
  return lease;
}

bool GameJobs::busy(const GameId& game) const {
  std::lock_guard lock(state_->mutex);
  return state_->holds_game(game, [](const detail::Hold& h) { return h.kind != JobKind::play; });
}

bool GameJobs::downloading(const GameId& game) const {
  std::lock_guard lock(state_->mutex);
  return state_->task(game);
}

bool GameJobs::downloading() const { return holds_any(JobKind::download); }

bool GameJobs::holds_any(JobKind kind) const {
  std::lock_guard lock(state_->mutex);
  return std::ranges::any_of(state_->holds, [&](const auto& h) { return h.second.kind == kind; });
}

bool GameJobs::removing(const GameId& game) const {
  std::lock_guard lock(state_->mutex);
  return state_->removal(game);
}

std::optional<PlayPhase> GameJobs::play_phase(const GameId& game) const {
  std::lock_guard lock(state_->mutex);
  std::optional<PlayPhase> phase;
  for (const auto& [id, h] : state_->holds)
    if (h.game == game && h.kind == JobKind::play && (!phase || *phase == PlayPhase::ending))
      phase = h.phase;
  return phase;
}

std::expected<StartedDownload, Refusal> GameJobs::start_download(ActiveDownload record,
                                                                 fs::path staging) {
  std::optional<job::JobControl> to_pause;
  StartedDownload started;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(state_->mutex);
    detail::JobsState& s = *state_;
    if (auto refused = s.refusal(record.game_id, JobKind::download))
      return std::unexpected(*refused);
    hook = s.hook;
    // One download at a time: a running one of another game ends paused, keeping its staging
    // (a running one of this game refused the start above).
    if (s.active && s.task(s.active->game_id)) to_pause = s.active->control;
    ++s.acts;
    record.serial = ++s.serial;
    s.shown_serial = record.serial;
    started.serial = record.serial;
    started.lease = JobLease(
        state_, s.add(record.game_id, JobKind::download, record.serial, std::move(staging)));
    started.replaced = std::exchange(s.active, std::move(record));
  }
  // The control's stop callbacks run outside the mutex.
  if (to_pause) to_pause->pause();
  detail::notify(hook);
  return started;
}

std::optional<ActiveDownload> GameJobs::active(const GameId& game) const {
  std::lock_guard lock(state_->mutex);
  if (!state_->paused_download(game)) return std::nullopt;
  return state_->active;
}

std::optional<job::JobControl> GameJobs::active_control() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->active) return std::nullopt;
  return state_->active->control;
}

void GameJobs::set_plan(std::uint64_t serial,
                        std::shared_ptr<const std::vector<downloader::PlannedFile>> plan,
                        std::shared_ptr<const content::GameManifest> manifest,
                        bool from_content_api) {
  std::lock_guard lock(state_->mutex);
  if (!state_->active || state_->active->serial != serial) return;
  // What the record held is dropped after the lock (the task holds the same ones, or none).
  std::swap(state_->active->plan, plan);
  std::swap(state_->active->manifest, manifest);
  state_->active->from_content_api = from_content_api;
}

bool GameJobs::shown(std::uint64_t serial) const {
  std::lock_guard lock(state_->mutex);
  return state_->shown_serial == serial;
}

bool GameJobs::acted_since(std::uint64_t acts) const {
  std::lock_guard lock(state_->mutex);
  return state_->acts != acts;
}

DownloadEnd GameJobs::end_download(JobLease& lease, std::uint64_t serial, bool stopped,
                                   bool ended) {
  DownloadEnd end;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(state_->mutex);
    hook = end_download_locked(lease, serial, stopped, ended, end) ? state_->hook : nullptr;
  }
  detail::notify(hook);
  return end;
}

bool GameJobs::end_download_locked(JobLease& lease, std::uint64_t serial, bool stopped, bool ended,
                                   DownloadEnd& end) {
  bool changed = false;
  detail::JobsState& s = *state_;
  auto it = lease.state_ == state_ ? s.holds.find(lease.id_) : s.holds.end();
  if (it != s.holds.end() && it->second.kind == JobKind::download) {
    detail::Hold& h = it->second;
    // A cancel noted on this task that its job did not act on (the task had been replaced by a
    // newer download, or the cancel came after the job's last look at its control) still
    // discards what the stopped job kept: the game goes from the task to the removal at once, so
    // a new start of it waits for the removal. Another removal of the game deletes it itself.
    end.cancelled = h.cancelled && stopped;
    changed = true;
    if (end.cancelled && !s.removal(h.game)) {
      h.kind = JobKind::discard;
      h.discard = true;
    } else {
      s.holds.erase(it);
      lease.state_.reset();
    }
  }
  const bool current = s.active && s.active->serial == serial;
  if (current && (ended || end.cancelled)) {
    end.dropped = std::exchange(s.active, std::nullopt);
    changed = true;
  } else if (current) {
    // A paused or interrupted download keeps its record for the resume, but neither its
    // manifest nor its plan (a large game's hundreds of megabytes): the resume checks the files
    // again, what staging holds counted as fetched.
    end.manifest = std::exchange(s.active->manifest, nullptr);
    end.plan = std::exchange(s.active->plan, nullptr);
  }
  end.shown = s.shown_serial == serial;
  end.acts = s.acts;
  return changed;
}

CancelledDownload GameJobs::cancel_download(const GameId& fallback, bool may_discard) {
  CancelledDownload out;
  std::optional<job::JobControl> to_cancel;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(state_->mutex);
    detail::JobsState& s = *state_;
    out.game = s.active ? s.active->game_id : fallback;
    if (out.game.empty()) return out;
    ++s.acts;
    hook = s.hook;
    if (s.active) to_cancel = s.active->control;
    // A running task of the game deletes its staging folder itself once it has stopped writing
    // into it: the launcher's download through its control, one that a newer download replaced
    // (stopped already, still winding down) through the cancel noted on it. Otherwise a discard
    // lease holds the game as removed, which holds off a new download of it (and every other
    // job on it) until the removal has ended.
    bool task = false;
    for (auto& [id, h] : s.holds)
      if (h.game == out.game && h.kind == JobKind::download) {
        h.cancelled = true;
        task = true;
      }
    if (may_discard && !task && !s.removal(out.game))
      out.discard = JobLease(state_, s.add(out.game, JobKind::discard));
    out.dropped = std::exchange(s.active, std::nullopt);
  }
  if (to_cancel) to_cancel->cancel();
  detail::notify(hook);
  return out;
}

GameJobs::Toggle GameJobs::toggle_pause() {
  Toggle toggle;
  std::optional<job::JobControl> to_pause;
  {
    std::lock_guard lock(state_->mutex);
    detail::JobsState& s = *state_;
    if (!s.active) return toggle;
    toggle.game = s.active->game_id;
    if (s.task(s.active->game_id)) {
      if (s.active->control.stop_requested()) {
        toggle.game = GameId();
        return toggle;
      }
      toggle.act = PauseToggle::paused;
      to_pause = s.active->control;
    } else {
      toggle.act = PauseToggle::resume;
    }
  }
  if (to_pause) to_pause->pause();
  return toggle;
}

void GameJobs::queue_start(const GameId& game, QueuedStart start) {
  // The start it replaces goes after the mutex (its captures are the caller's).
  QueuedStart replaced;
  std::lock_guard lock(state_->mutex);
  state_->queued_start = game;
  replaced = std::exchange(state_->queued, std::move(start));
}

QueuedStart GameJobs::take_queued_start(const GameId& game) {
  std::lock_guard lock(state_->mutex);
  if (state_->queued_start != game) return {};
  state_->queued_start = GameId();
  return std::exchange(state_->queued, {});
}

void GameJobs::on_change(std::function<void()> hook) {
  auto held = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
  std::lock_guard lock(state_->mutex);
  state_->hook = std::move(held);
}

}  // namespace halvolauncher::core::library
