#include "handlers/library/download.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/config/library.h"
#include "core/content/catalog.h"
#include "core/downloader/engine.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "handlers/game_settings/properties.h"
#include "handlers/library/download_view.h"
#include "handlers/library/play.h"
#include "handlers/library/view.h"

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
namespace content = core::content;
namespace downloader = core::downloader;
namespace job = core::job;
constexpr core::logging::Logger kLogger{kLog};

// Frees what the state let go of (a replaced download's plan and manifest may be their last
// holders) on the blocking pool: never under the lock nor on the UI thread.
void free_off_ui(const SharedLibrary& lib, std::optional<ActiveDownload> dropped) {
  if (!dropped || lib->runtime == nullptr) return;
  (void)lib->runtime->spawn_blocking([dropped = std::move(dropped)]() mutable {
    core::library::release_plan(std::move(dropped->manifest), std::move(dropped->plan));
  });
}

// Deletes a cancelled download's staging folder (on the blocking pool); a failure is logged.
void remove_cancelled_staging(const core::GameId& game, const fs::path& staging) {
  if (auto removed = core::library::remove_staging(staging); !removed)
    kLogger.warn("Failed to purge a cancelled download's staging area: " + removed.error().chain(),
                 {{"game_id", game.str()}});
}

// What the task needs to run the game's status check itself, when the start had no plan: the
// manifest's path as the check takes it.
struct CheckFirst {
  core::config::GameLaunchSettings settings;
  std::optional<std::string> public_url;
};

// Everything one download task owns.
struct Task {
  core::library::InstallRequest request;
  std::optional<CheckFirst> check_first;
  std::string name;
  job::JobControl control;
  std::uint64_t serial = 0;
};

// Runs the status check that gives a start without a plan its manifest and plan, and hands them
// to the launcher's download record while it is still this task's. The check's error, if any.
std::optional<base::Error> plan_task(const SharedLibrary& lib, Task& t) {
  core::library::InstallRequest& r = t.request;
  // The content API's manifest is asked for with the session, which the job needs too.
  if (r.from_content_api && r.token.empty())
    return base::Error(std::string(core::installer::kSignInToDownload));
  auto resolved = core::library::resolve_game_manifest(
      *lib->config_store.secrets, lib->http, r.api_url, r.token, r.game_id, t.check_first->settings,
      t.check_first->public_url);
  if (!resolved) return resolved.error();
  const auto source = resolved->from_content_api ? core::library::ManifestSource::content_api
                                                 : core::library::ManifestSource::public_manifest;
  auto checked = core::library::check_status(r.game_id, std::move(resolved->manifest), source,
                                             r.game_dir, r.staging_dir, false);
  if (!checked) return checked.error();
  r.manifest = checked->manifest;
  r.plan = checked->plan;
  r.from_content_api = resolved->from_content_api;
  lib->state->with([&](AppStateData& d) {
    if (d.active_download && d.active_download->serial == t.serial) {
      d.active_download->plan = r.plan;
      d.active_download->manifest = r.manifest;
      d.active_download->from_content_api = r.from_content_api;
    }
  });
  return std::nullopt;
}

// The selected game's action state after an outcome.
ActionState action_after(Outcome outcome) {
  switch (outcome) {
    case Outcome::finished:
      return ActionState::ready;
    case Outcome::cancelled:
      return ActionState::can_install;
    case Outcome::paused:
    case Outcome::interrupted:
      break;
  }
  return ActionState::paused;
}

void run_task(const SharedLibrary& lib, Task t) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  const core::GameId id = t.request.game_id;
  const std::uint64_t serial = t.serial;
  auto progress = progress_sink([lib, ended, game_id = t.request.game_id, serial](
                                    const job::JobProgress& p, std::uint64_t peak) {
    if (ended->load()) return;
    auto w = library_area(*lib);
    if (!w) return;
    auto [panel, figures] = lib->state->with([&](AppStateData& d) {
      return std::pair{d.selected_game_id == game_id, d.shown_download_serial == serial};
    });
    show_progress(*w, p, peak, panel, figures);
  });
  job::JobOutcome result;
  std::optional<base::Error> unplanned;
  if (t.check_first) unplanned = plan_task(lib, t);
  if (unplanned) {
    kLogger.warn("Download could not check the game's files: " + unplanned->chain(),
                 {{"game_id", id.str()}});
    result.end = job::JobEnd::failed;
    result.error = std::move(unplanned);
  } else {
    result = core::library::install(*lib->runtime, t.request, t.control, progress, kLogger);
  }
  Outcome outcome = Outcome::interrupted;
  std::string error;
  switch (result.end) {
    case job::JobEnd::done:
      outcome = Outcome::finished;
      break;
    case job::JobEnd::paused:
      outcome = Outcome::paused;
      break;
    case job::JobEnd::cancelled:
      outcome = Outcome::cancelled;
      break;
    case job::JobEnd::failed:
      error = result.error ? failure_text(*result.error) : std::string();
      break;
  }
  // What the state lets go of is freed on this thread, after the lock.
  std::optional<ActiveDownload> ended_download;
  std::shared_ptr<const content::GameManifest> kept_manifest;
  std::shared_ptr<const std::vector<downloader::PlannedFile>> kept_plan;
  bool discard = false;
  auto [selected, figures] = lib->state->with([&](AppStateData& d) {
    // A cancel noted on this task that its job did not act on (the task had been replaced by a
    // newer download, or the cancel came after the job's last look at its control) still
    // discards what the stopped job kept: the game goes from the running tasks to the folders
    // being removed at once, so a new start of it waits for the removal.
    if (auto task = d.download_tasks.find(id); task != d.download_tasks.end()) {
      if (task->second && (outcome == Outcome::paused || outcome == Outcome::interrupted)) {
        outcome = Outcome::cancelled;
        error.clear();
        discard = d.removing_games.insert(id).second;
      }
      d.download_tasks.erase(task);
    }
    const bool current = d.active_download && d.active_download->serial == serial;
    const bool selected = d.selected_game_id == t.request.game_id;
    if (selected) d.action_state = action_after(outcome);
    if (selected && outcome == Outcome::finished && d.game_status &&
        d.game_status->game_id == t.request.game_id) {
      d.game_status->action = core::library::StatusAction::play;
      d.game_status->files = 0;
      d.game_status->size = 0;
    }
    if (current && (outcome == Outcome::finished || outcome == Outcome::cancelled)) {
      ended_download = std::exchange(d.active_download, std::nullopt);
    } else if (current) {
      // A paused or interrupted download keeps its record for the resume, but neither its
      // manifest nor its plan (a large game's hundreds of megabytes): the resume checks the
      // files again, what staging holds counted as fetched.
      kept_manifest = std::exchange(d.active_download->manifest, nullptr);
      kept_plan = std::exchange(d.active_download->plan, nullptr);
    }
    return std::pair{selected, d.shown_download_serial == serial};
  });
  if (discard) {
    remove_cancelled_staging(id, t.request.staging_dir);
    lib->state->with([&](AppStateData& d) { d.removing_games.erase(id); });
  }
  // This thread read the manifest and made the plan (unless the start came with them): their
  // memory is handed back here, before the outcome shows.
  ended_download.reset();
  kept_manifest.reset();
  kept_plan.reset();
  core::library::release_plan(std::move(t.request.manifest), std::move(t.request.plan));
  ui::post([lib, ended, outcome, error, selected, figures] {
    ended->store(true);
    game_settings::refresh_block_reasons(lib->properties_windows, lib->state);
    if (lib->main.expired()) return;
    if (outcome == Outcome::finished && selected) {
      if (auto services = lib->services.lock())
        services->library->refresh_library_view(lib->main, library_view(*lib->state));
    }
    auto w = library_area(*lib);
    if (!w) return;
    show_outcome(*w, outcome, error, selected, figures);
  });
}

}  // namespace

void start_download(const SharedLibrary& lib, const core::GameId& game,
                    std::optional<PlannedStart> planned) {
  if (lib->runtime == nullptr) return;
  Task t;
  // A check's plan and manifest that no task takes (this may hold the last of them) are freed
  // off the UI thread.
  struct Leftovers {
    const SharedLibrary& lib;
    std::optional<PlannedStart>& planned;
    Task& t;
    ~Leftovers() {
      if (planned || t.request.plan || t.request.manifest)
        (void)lib->runtime->spawn_blocking([planned = std::move(planned),
                                            plan = std::move(t.request.plan),
                                            manifest = std::move(t.request.manifest)]() mutable {
          if (planned)
            core::library::release_plan(std::move(planned->manifest), std::move(planned->plan));
          core::library::release_plan(std::move(manifest), std::move(plan));
        });
    }
  } leftovers{lib, planned, t};
  core::library::InstallRequest& r = t.request;
  r.http = lib->http;
  bool panel = false;
  std::uint64_t to_fetch = 0;
  // The game may start unless a job or a session holds it.
  auto held = [](const AppStateData& d, const core::GameId& id) {
    if (id.empty() || d.moving_games.contains(id) || d.removing_games.contains(id)) return true;
    if (d.running_game && d.running_game->game_id == id) return true;
    if (d.download_tasks.contains(id)) {
      kLogger.info("Download start ignored: an earlier task of this game still runs",
                   {{"game_id", id.str()}});
      return true;
    }
    return false;
  };
  // Under the lock: the shared plan and manifest (never copied) and a copy of the configuration;
  // the game's folders are resolved from the copy after releasing it, and the download is then
  // marked under the lock again.
  core::GameId id;
  core::config::LauncherConfig config;
  const bool ready = lib->state->with([&](AppStateData& d) {
    id = game.empty() ? d.selected_game_id : game;
    if (held(d, id)) return false;
    panel = d.selected_game_id == id;
    if (planned && planned->game_id == id) {
      r.manifest = std::move(planned->manifest);
      r.plan = std::move(planned->plan);
      r.from_content_api = planned->source == core::library::ManifestSource::content_api;
      planned.reset();
    } else if (d.active_download && d.active_download->game_id == id) {
      r.manifest = d.active_download->manifest;
      r.plan = d.active_download->plan;
      r.from_content_api = d.active_download->from_content_api;
      // A paused download keeps no plan: the panel's summary gives the size until its check.
      if (!r.plan && panel && d.game_status && d.game_status->game_id == id)
        to_fetch = d.game_status->size;
    } else if (panel && d.game_status && d.game_status->game_id == id) {
      // The panel's check left its summary alone: the task checks the files again for its plan.
      r.plan.reset();
      r.manifest.reset();
      to_fetch = d.game_status->size;
      r.from_content_api = d.game_status->source == core::library::ManifestSource::content_api;
    } else {
      return false;
    }
    if (!r.plan) {
      // Also a download that ended before its own check had made its plan.
      auto entry = std::ranges::find(d.catalog.games, id.str(), &content::GameEntry::id);
      if (entry == d.catalog.games.end()) return false;
      CheckFirst check;
      if (auto s = d.config.game_settings.find(id.str()); s != d.config.game_settings.end())
        check.settings = s->second;
      check.public_url = content::platform_manifest_url(*entry, d.config.server_url);
      t.check_first = std::move(check);
    }
    config = d.config;
    r.api_url = d.config.api_url;
    r.token = d.config.auth_token.value_or(std::string());
    auto entry = std::ranges::find(d.catalog.games, id.str(), &content::GameEntry::id);
    t.name = entry != d.catalog.games.end() ? entry->name
             : r.manifest                   ? r.manifest->game_name
                                            : id.str();
    return true;
  });
  if (!ready) return;
  auto dir = core::config::game_dir(config, id.str());
  auto staging = core::config::staging_dir(config, id.str());
  if (!dir || !staging) return;
  r.game_id = id;
  r.game_dir = std::move(*dir);
  r.staging_dir = std::move(*staging);
  // A replaced download's plan and manifest are freed off the UI thread.
  std::optional<ActiveDownload> replaced;
  const bool started = lib->state->with([&](AppStateData& d) {
    if (held(d, id)) return false;
    // One download at a time: a running one of another game ends paused, keeping its staging.
    if (d.active_download && d.active_download->game_id != id &&
        d.download_tasks.contains(d.active_download->game_id))
      d.active_download->control.pause();
    t.serial = ++d.download_serial;
    d.shown_download_serial = t.serial;
    replaced = std::exchange(
        d.active_download,
        ActiveDownload{r.game_id, t.control, r.plan, r.manifest, r.from_content_api, t.serial});
    d.download_tasks.emplace(id, false);
    if (panel) d.action_state = ActionState::downloading;
    return true;
  });
  free_off_ui(lib, std::move(replaced));
  if (!started) return;
  game_settings::refresh_block_reasons(lib->properties_windows, lib->state);
  std::uint64_t total = to_fetch;
  if (r.plan)
    for (const auto& planned : *r.plan) total += downloader::bytes_to_transfer(planned);
  if (auto w = library_area(*lib)) show_start(*w, r.game_id, t.name, total, panel);
  (void)lib->runtime->spawn_blocking(
      [lib, t = std::move(t)]() mutable { run_task(lib, std::move(t)); });
}

void toggle_pause(const SharedLibrary& lib) {
  enum class Act { nothing, paused, resume };
  bool panel = false;
  core::GameId resume_id;
  const Act act = lib->state->with([&](AppStateData& d) {
    if (d.active_download && d.download_tasks.contains(d.active_download->game_id) &&
        !d.active_download->control.stop_requested()) {
      kLogger.info("Pausing active download");
      d.active_download->control.pause();
      panel = d.selected_game_id == d.active_download->game_id;
      if (panel) d.action_state = ActionState::paused;
      return Act::paused;
    }
    if (d.active_download && !d.download_tasks.contains(d.active_download->game_id)) {
      kLogger.info("Resuming paused download");
      resume_id = d.active_download->game_id;
      return Act::resume;
    }
    if (d.action_state == ActionState::can_install || d.action_state == ActionState::paused) {
      kLogger.info("Resuming paused download");
      return Act::resume;
    }
    return Act::nothing;
  });
  if (act == Act::resume) return start_download(lib, resume_id);
  if (act != Act::paused) return;
  if (auto w = library_area(*lib)) show_paused_now(*w, panel);
}

void cancel_download(const SharedLibrary& lib) {
  bool panel = false;
  bool purge = false;
  core::GameId target;
  core::config::LauncherConfig config;
  std::optional<ActiveDownload> cancelled;
  bool acted = lib->state->with([&](AppStateData& d) {
    kLogger.info("Cancelling download and purging staging area");
    target = d.active_download ? d.active_download->game_id : d.selected_game_id;
    if (target.str().empty()) return false;
    if (d.active_download) d.active_download->control.cancel();
    // A running task of the game deletes its staging folder itself once it has stopped writing
    // into it: the launcher's download through its control, one that a newer download replaced
    // (stopped already, still winding down) through the cancel noted on it. Otherwise a removal
    // task marks the game as having a folder deleted, which holds off a new download of it (and
    // every other job on it) until the removal has ended.
    auto task = d.download_tasks.find(target);
    if (task != d.download_tasks.end()) task->second = true;
    purge = lib->runtime != nullptr && task == d.download_tasks.end() &&
            !d.removing_games.contains(target);
    if (purge) d.removing_games.insert(target);
    config = d.config;
    cancelled = std::exchange(d.active_download, std::nullopt);
    panel = d.selected_game_id == target;
    if (panel) d.action_state = ActionState::can_install;
    return true;
  });
  free_off_ui(lib, std::move(cancelled));
  if (!acted) return;
  if (purge) {
    game_settings::refresh_block_reasons(lib->properties_windows, lib->state);
    // The staging folder is resolved from the copy, on the blocking pool.
    (void)lib->runtime->spawn_blocking([lib, target, config = std::move(config)] {
      if (auto staging = core::config::staging_dir(config, target.str()))
        remove_cancelled_staging(target, *staging);
      lib->state->with([&](AppStateData& d) { d.removing_games.erase(target); });
      ui::post(
          [lib] { game_settings::refresh_block_reasons(lib->properties_windows, lib->state); });
    });
  }
  if (auto w = library_area(*lib)) show_cancelled_now(*w, panel, true);
}

}  // namespace halvolauncher::handlers::library
