#include "game_session/left_running.h"

#include <algorithm>

#include "core/cloud_sync/local.h"
#include "core/config/library.h"
#include "core/logging/logging.h"
#include "game_session/cloud.h"

namespace halvolauncher::game_session {

namespace {

constexpr core::logging::Logger kLog{"halvolauncher::game_session"};
namespace cs = core::cloud_sync;

// The game's folder, when the configuration knows it.
std::optional<std::filesystem::path> install_dir_of(const Host& host, const core::GameId& game) {
  std::optional<core::config::LauncherConfig> config;
  host->with_state([&](SessionFields& s) { config = s.config; });
  auto dir = core::config::game_dir(*config, game.str());
  if (!dir) return std::nullopt;
  return *dir;
}

// The signed-in account when it is the one whose folder is `user_id` (and online).
std::optional<SessionAccount> signed_in_owner(const Host& host, const std::string& user_id) {
  std::optional<SessionAccount> account;
  host->with_state([&](SessionFields& s) {
    const auto& c = s.config;
    if (c.auth_token && c.auth_user && !c.offline_mode && cs::safe_name(c.auth_user->id) == user_id)
      account = SessionAccount{c.api_url, *c.auth_token, c.auth_user->id};
  });
  return account;
}

// The saves of a game whose process has ended, as at its end, on the blocking pool in the game's
// turn (taken now); without its folder the record only stops naming the process. `play` is
// released once that is done.
void end_saves(const Host& host, const std::string& user_id, const core::GameId& game,
               const std::optional<SessionAccount>& account, SharedPlayHold play = nullptr) {
  auto place = host->sync_gate->reserve(game);
  SessionHolds::Hold hold;
  if (account) hold = host->holds->hold(account->token);
  host->runtime->spawn_blocking([host, user_id, game, account, place = std::move(place),
                                 hold = std::move(hold), play = std::move(play)]() mutable {
    if (auto dir = install_dir_of(host, game)) {
      end_left_running(host, user_id, game, *dir, std::move(place), account);
      return;
    }
    place.wait();
    (void)cs::mark_pending(user_id, game);
  });
}

// The playtime of a game whose end was seen now: from its start, owed to its launching account
// (reported at once when that account is the one signed in); then its record goes. `play` is
// released once that is done.
void end_playtime(const Host& host, core::launch::owed_playtime::Running running,
                  SharedPlayHold play = nullptr) {
  namespace owed = core::launch::owed_playtime;
  const auto account = running.user == owed::kNoAccount ? std::optional<SessionAccount>()
                                                        : signed_in_owner(host, running.user);
  host->runtime->spawn_blocking(
      [host, running = std::move(running), account, play = std::move(play)] {
        const auto seconds = static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, owed::unix_now() - running.started_unix));
        if (running.user != owed::kNoAccount &&
            seconds >= static_cast<std::uint64_t>(host->min_playtime_report.count())) {
          if (auto kept = owed::keep(running.user, running.game_id, seconds); !kept)
            kLog.warn("Playtime of a game left running not kept: " + kept.error().chain(),
                      {{"game_id", running.game_id.str()}});
        }
        owed::forget(running.file);
        if (account) report_owed_playtime(host, *account);
      });
}

// The play lease of a game an earlier launcher left running, held as running; none when the
// jobs owner refuses it.
SharedPlayHold hold_running(const Host& host, const core::GameId& game, int pid) {
  auto lease = host->jobs.take(game, core::library::JobKind::play);
  if (!lease) {
    kLog.warn("A game left running by an earlier launcher is not held: " +
                  std::string(lease.error().reason),
              {{"game_id", game.str()}, {"pid", pid}});
    return nullptr;
  }
  lease->set_phase(core::library::PlayPhase::running);
  kLog.info("A game left running by an earlier launcher still runs; held until it ends",
            {{"game_id", game.str()}, {"pid", pid}});
  return std::make_shared<PlayHold>(std::move(*lease), host, game);
}

}  // namespace

std::shared_ptr<LeftRunning> LeftRunning::start(Host host, std::chrono::milliseconds poll) {
  std::shared_ptr<LeftRunning> self(new LeftRunning(host));
  for (const auto& user : cs::users_with_records(kMaxLeftRunningUsers)) {
    for (const auto& game : cs::pending_games(user)) {
      auto process = cs::owed_process(user, game);
      if (!process) continue;
      if (!owed_process_runs(*process)) {
        end_saves(host, user, game, std::nullopt);
        continue;
      }
      auto play = hold_running(host, game, process->pid);
      if (!play) continue;
      self->watched_.push_back(
          {user, game, std::move(*process), std::move(play), std::nullopt, true});
    }
  }
  // Every launch's record of its process: one of a game held above rides with it; one of a game
  // without an owed upload holds its game the same way.
  for (auto& running : core::launch::owed_playtime::load_running(kMaxLeftRunningUsers)) {
    const cs::OwedProcess process{running.pid, running.start};
    if (!owed_process_runs(process)) {
      core::launch::owed_playtime::forget(running.file);
      continue;
    }
    auto same = std::ranges::find_if(self->watched_, [&](const Watched& w) {
      return w.game == running.game_id && w.process == process;
    });
    if (same != self->watched_.end()) {
      same->running = std::move(running);
      continue;
    }
    auto play = hold_running(host, running.game_id, process.pid);
    if (!play) continue;
    const std::string user = running.user;
    const core::GameId game = running.game_id;
    self->watched_.push_back({user, game, process, std::move(play), std::move(running), false});
  }
  self->account_changed();
  if (!self->watched_.empty())
    self->timer_ =
        core::runtime::every(*host->runtime, poll, [weak = std::weak_ptr<LeftRunning>(self)] {
          auto live = weak.lock();
          if (!live || live->host_->runtime->is_shut_down()) return;
          live->host_->runtime->spawn_blocking([live] { live->check(); });
        });
  return self;
}

LeftRunning::~LeftRunning() {
  timer_.cancel();
  std::lock_guard show(show_mutex_);
  if (!shown_) return;
  host_->with_state([&](SessionFields& s) {
    if (s.running_game && s.running_game->ipc_token == *shown_) s.running_game.reset();
  });
}

void LeftRunning::account_changed() {
  std::lock_guard show(show_mutex_);
  struct Held {
    std::string user_id;
    core::GameId game;
    std::string title;
    std::uint64_t app_id = 0;
  };
  std::vector<Held> held;
  {
    std::lock_guard lock(mutex_);
    for (const auto& w : watched_)
      held.push_back({w.user_id, w.game, w.running ? w.running->title : std::string(),
                      w.running ? w.running->app_id : 0});
  }
  if (held.empty() && !shown_) return;
  // Made before the state's lock: a token no game was given, so that no game's SDK connection
  // is taken for this one's.
  auto token = make_ipc_token();
  bool changed = false;
  host_->with_state([&](SessionFields& s) {
    const auto& c = s.config;
    const Held* show = nullptr;
    if (c.auth_token && c.auth_user) {
      const std::string owner = cs::safe_name(c.auth_user->id);
      for (const auto& h : held)
        if (h.user_id == owner) {
          show = &h;
          break;
        }
    }
    const bool ours = s.running_game && shown_ && s.running_game->ipc_token == *shown_;
    if (ours && (!show || s.running_game->game_id != show->game)) {
      s.running_game.reset();
      shown_.reset();
      changed = true;
    }
    if (show && !s.running_game && token) {
      s.running_game = RunningGame{show->game,   *token,       show->title, std::nullopt,
                                   show->app_id, std::nullopt, c.auth_user};
      shown_ = *token;
      changed = true;
    }
  });
  if (changed) host_->sync_presence();
}

std::vector<core::GameId> LeftRunning::held() const {
  std::lock_guard lock(mutex_);
  std::vector<core::GameId> games;
  for (const auto& w : watched_) games.push_back(w.game);
  return games;
}

void LeftRunning::check() {
  std::vector<Watched> ended;
  {
    std::lock_guard lock(mutex_);
    if (checking_) return;
    checking_ = true;
  }
  std::vector<cs::OwedProcess> processes;
  {
    std::lock_guard lock(mutex_);
    for (const auto& w : watched_) processes.push_back(w.process);
  }
  std::vector<cs::OwedProcess> gone;
  for (const auto& p : processes)
    if (!owed_process_runs(p)) gone.push_back(p);
  {
    std::lock_guard lock(mutex_);
    for (auto it = watched_.begin(); it != watched_.end();) {
      if (std::ranges::find(gone, it->process) != gone.end()) {
        ended.push_back(std::move(*it));
        it = watched_.erase(it);
      } else {
        ++it;
      }
    }
    if (watched_.empty()) timer_.cancel();
  }
  // An ended game shows as running no more (before its lease ends); an account switch since the
  // last look is seen here too.
  account_changed();
  for (auto& w : ended) end(std::move(w));
  std::lock_guard lock(mutex_);
  checking_ = false;
}

void LeftRunning::end(Watched watched) const {
  kLog.info("A game left running by an earlier launcher has ended",
            {{"game_id", watched.game.str()}, {"pid", watched.process.pid}});
  watched.play->lease.set_phase(core::library::PlayPhase::ending);
  watched.play->ended = true;
  // The lease ends after the end work: the library checks the game again.
  if (watched.running)
    end_playtime(host_, std::move(*watched.running), watched.cloud ? nullptr : watched.play);
  if (watched.cloud)
    end_saves(host_, watched.user_id, watched.game, signed_in_owner(host_, watched.user_id),
              std::move(watched.play));
}

}  // namespace halvolauncher::game_session
