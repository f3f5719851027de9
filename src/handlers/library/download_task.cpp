#include "handlers/library/download_task.h"

#include <atomic>
#include <memory>
#include <tuple>
#include <utility>

#include "core/logging/logging.h"
#include "handlers/library/catalog.h"
#include "handlers/library/download_view.h"
#include "handlers/library/view.h"

namespace halvolauncher::handlers::library {
namespace {

namespace job = core::job;
constexpr core::logging::Logger kLogger{kLog};

// Runs the status check that gives a start without a plan its manifest and plan, and hands them
// to the launcher's download record while it is still this task's. The check's error, if any.
std::optional<base::Error> plan_task(const SharedLibrary& lib, DownloadTask& t) {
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
  lib->state->jobs().set_plan(t.serial, r.plan, r.manifest, r.from_content_api);
  return std::nullopt;
}

// The task's outcome and the text of a failure.
std::pair<Outcome, std::string> run_job(const SharedLibrary& lib, DownloadTask& t,
                                        const job::ProgressFn& progress) {
  if (t.check_first)
    if (auto unplanned = plan_task(lib, t)) {
      kLogger.warn("Download could not check the game's files: " + unplanned->chain(),
                   {{"game_id", t.request.game_id.str()}});
      return {Outcome::interrupted, failure_text(*unplanned)};
    }
  const job::JobOutcome result =
      core::library::install(*lib->runtime, t.request, t.control, progress, kLogger);
  switch (result.end) {
    case job::JobEnd::done:
      return {Outcome::finished, {}};
    case job::JobEnd::paused:
      return {Outcome::paused, {}};
    case job::JobEnd::cancelled:
      return {Outcome::cancelled, {}};
    case job::JobEnd::failed:
      break;
  }
  return {Outcome::interrupted, result.error ? failure_text(*result.error) : std::string()};
}

// What a status check would find of the selected game's files after an outcome.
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

}  // namespace

bool start_held(const Library& lib, const AppStateData& d, const core::GameId& id) {
  (void)d;
  if (id.empty()) return true;
  // The owner's rule alone: a game being launched, run or ended is refused there too.
  auto refused = lib.state->jobs().refusal(id, core::library::JobKind::download);
  if (refused && refused->download_task)
    kLogger.info("Download start ignored: an earlier task of this game still runs",
                 {{"game_id", id.str()}});
  return refused.has_value();
}

void free_off_ui(const SharedLibrary& lib, std::optional<core::library::ActiveDownload> dropped) {
  if (!dropped || lib->runtime == nullptr) return;
  lib->work.start_process_work([dropped = std::move(dropped)]() mutable {
    core::library::release_plan(std::move(dropped->manifest), std::move(dropped->plan));
  });
}

void run_download_task(const SharedLibrary& lib, DownloadTask t) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  const core::GameId id = t.request.game_id;
  const std::uint64_t serial = t.serial;
  auto progress =
      progress_sink([lib, ended, id, serial](const job::JobProgress& p, std::uint64_t peak) {
        if (ended->load()) return;
        auto w = library_area(*lib);
        if (!w) return;
        auto [panel, figures] = lib->state->with([&](AppStateData& d) {
          return std::pair{d.selected_game_id == id, lib->state->jobs().shown(serial)};
        });
        show_progress(*w, p, peak, panel, figures);
      });
  Outcome outcome = Outcome::interrupted;
  std::string error;
  std::tie(outcome, error) = run_job(lib, t, progress);
  // What the queue lets go of is freed on this thread, after the lock.
  std::optional<core::library::DownloadEnd> end;
  const bool selected = lib->state->with([&](AppStateData& d) {
    end = lib->state->jobs().end_download(
        t.lease, serial, outcome == Outcome::paused || outcome == Outcome::interrupted,
        outcome == Outcome::finished || outcome == Outcome::cancelled);
    if (end->cancelled) {
      outcome = Outcome::cancelled;
      error.clear();
    }
    const bool selected = d.selected_game_id == id;
    if (selected) record_status(d, action_after(outcome));
    if (selected && outcome == Outcome::finished && d.game_status && d.game_status->game_id == id) {
      d.game_status->action = core::library::StatusAction::play;
      d.game_status->files = 0;
      d.game_status->size = 0;
    }
    return selected;
  });
  const bool figures = end->shown;
  const std::uint64_t acts = end->acts;
  // The committed version's manifest is kept at once, so that the game starts while the backend
  // cannot be reached even before a status check of it ran. On this thread, after the lock.
  if (outcome == Outcome::finished && t.request.manifest) {
    const auto own_save_path =
        lib->state->with([](AppStateData& d) { return d.config.own_save_path; });
    if (auto folder = core::library::kept_folder(own_save_path, lib->config_store.test_env))
      keep_manifest(*lib, *folder, id, *t.request.manifest);
  }
  // A cancel that the job did not act on deletes the staging folder as the lease ends.
  t.lease.release();
  // This thread read the manifest and made the plan (unless the start came with them): their
  // memory is handed back here, before the outcome shows.
  end.reset();
  core::library::release_plan(std::move(t.request.manifest), std::move(t.request.plan));
  ui::post([lib, ended, id, outcome, error, selected, figures, acts] {
    ended->store(true);
    if (lib->main.expired()) return;
    if (outcome == Outcome::finished && selected) {
      if (auto services = lib->services.lock())
        services->library->refresh_library_view(lib->main, library_view(*lib->state));
    }
    // The outcome is shown as the end left the state: a start or a cancel that came since (the
    // user's click may come before this post runs) has written the state and the texts anew, and
    // the panel shows the outcome only while the game is still the selected one.
    const auto [stale, panel] = lib->state->with([&](AppStateData& d) {
      return std::pair{lib->state->jobs().acted_since(acts), selected && d.selected_game_id == id};
    });
    if (stale) return;
    auto w = library_area(*lib);
    if (!w) return;
    show_outcome(*w, outcome, error, panel, figures);
  });
}

}  // namespace halvolauncher::handlers::library
