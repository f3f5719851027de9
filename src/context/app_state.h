#pragma once

// The launcher's shared live state and the small shared objects built at start-up.
//
// AppState is one record behind one mutex, shared by std::shared_ptr: a clone is a new reference,
// never a copy. Lock it briefly (copy out or write in, then release); never across a co_await.
// Never hold the AppState lock around disk work, a network call or a window write: copy out
// under the lock, do the work, and write the window after releasing it.
// The games' jobs (AppState::jobs) are an owner of their own beside the record, reached without
// the lock or under it. A game's launch holds its own play lease there (taken by the play
// action or a join, kept by the session to the end of the game's end work): the record never
// stands for it.
// Slots are one optional value behind a mutex of their own. The only allowed nesting: a window
// slot or the pending-invite slot before AppState, and AppState before the games' jobs (whose
// mutex calls nothing while held).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "context/running_game.h"
#include "core/config/file.h"
#include "core/content/records.h"
#include "core/downloader/engine.h"
#include "core/downloader/plan.h"
#include "core/ids.h"
#include "core/installer/status.h"
#include "core/job.h"
#include "core/library/jobs.h"
#include "core/self_update.h"

namespace halvolauncher {

// The selected game's action state as its last status check found it (the record; a download's
// end records what a check would find then). What the selected game's button offers is computed
// from it and the jobs owner (selected_action): a game downloading, being launched or running
// shows that, whatever the record says.
enum class ActionState {
  idle,
  resolving,
  can_install,
  downloading,  // never stored: selected_action's, while the game's download task runs
  paused,
  ready,
  launching,  // never stored: selected_action's, while the game's play lease is launching
  running,    // never stored: selected_action's, while the game runs
  unavailable,
  failed,
};

// Where the catalog in the state comes from, and how its newest fetch went: the built-in one
// stands until a fetch succeeds or a kept copy was read at start-up.
enum class CatalogSource { builtin, kept, fetched };
enum class CatalogFetch { pending, failed, done };
struct CatalogLoad {
  CatalogSource source = CatalogSource::builtin;
  CatalogFetch fetch = CatalogFetch::pending;
  bool in_flight = false;  // a fetch runs: another one does not start
  bool operator==(const CatalogLoad&) const = default;
};

struct AppStateData {
  core::config::LauncherConfig config;
  core::content::GameCatalog catalog;
  CatalogLoad catalog_load;
  core::GameId selected_game_id;
  // The session's selected status ("offline" in offline mode); the effective status follows
  // from it, offline mode and the running game.
  std::string persona_status;
  // What the selected game's last status check left for the page: its game, where its manifest
  // came from, the files and bytes still to fetch, the action they call for and the manifest's
  // launch texts (never the manifest or the plan).
  std::optional<core::installer::StatusSummary> game_status;
  std::optional<RunningGame> running_game;
  ActionState action_state = ActionState::idle;
};

// What the library view shows of the state, copied under the lock and written to the window
// after releasing it.
struct LibraryView {
  core::config::LauncherConfig config;
  core::content::GameCatalog catalog;
  core::GameId selected_game_id;
  CatalogLoad catalog_load;
};
// The whole view: the configuration, the catalog and the selected game.
LibraryView library_view(const AppStateData& data);
// A selection change: the same with the catalog's entry of the selected game alone (none when
// the catalog does not hold it).
LibraryView selection_view(const AppStateData& data);

struct AppState {
  std::mutex mutex;
  AppStateData data;

  // The games' jobs and the launcher's download queue: their own owner, with a mutex of its own
  // (it may be taken under this lock, never the reverse). Any thread, with or without the lock.
  core::library::GameJobs& jobs() { return jobs_; }

  // Runs fn(data) under the lock and returns its result.
  template <class F>
  auto with(F&& fn) {
    std::lock_guard lock(mutex);
    return std::forward<F>(fn)(data);
  }

 private:
  core::library::GameJobs jobs_;
};
using SharedAppState = std::shared_ptr<AppState>;

// library_view and selection_view of the state, taking its lock only to copy.
LibraryView library_view(AppState& state);
LibraryView selection_view(AppState& state);

// One optional value behind its own mutex.
template <class T>
class Slot {
 public:
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Empties the slot and returns what it held.
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::nullopt);
  }
  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void clear() { take(); }
  bool has_value() const {
    std::lock_guard lock(mutex_);
    return value_.has_value();
  }
  // Runs fn(std::optional<T>&) under the slot's lock.
  template <class F>
  auto with(F&& fn) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(fn)(value_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};
template <class T>
using SharedSlot = std::shared_ptr<Slot<T>>;

// A game invitation received through presence and not yet answered.
struct PendingInvite {
  core::UserId from_user_id;
  std::string from_username;
  core::GameId game_id;
  std::string game_name;
  std::string connect_string;
  bool operator==(const PendingInvite&) const = default;
};

// A launcher update that was found and not yet installed.
using LauncherUpdateInfo = core::self_update::LauncherUpdateInfo;

// The initially selected game: the launch id when given; otherwise the configured id when the
// catalog (and the stored user's owned games, when known and not empty) hold it; otherwise the
// first owned game, or the first catalog game for a user without an owned list.
core::GameId initial_selected_game(const std::optional<std::string>& launch_id,
                                   const core::config::LauncherConfig& config,
                                   const core::content::GameCatalog& catalog);

// The AppState as start-up builds it from the loaded configuration.
SharedAppState make_app_state(core::config::LauncherConfig config,
                              core::content::GameCatalog catalog, core::GameId selected_game_id);

// Signed in for the windows: both auth_token and auth_user are stored.
bool has_stored_session(const core::config::LauncherConfig& config);

// The selected game's action: launching or running while its play lease is in that phase (the
// owner's, never the record's), ready while it has ended and its end work runs, downloading
// while its download task runs, else the record's.
ActionState selected_action(const AppStateData& data, const core::library::GameJobs& jobs);

// Busy for launcher updates: a game is launched, runs or ends, a download runs, or the selected
// game is being resolved.
bool is_busy(const AppStateData& data, const core::library::GameJobs& jobs);

}  // namespace halvolauncher
