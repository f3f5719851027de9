#include "handlers/library/catalog.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/text.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/catalog.h"
#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/installer/status.h"
#include "core/job.h"
#include "core/library/jobs.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "handlers/library/view.h"
#include "platform/keys.h"

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
namespace content = core::content;
constexpr core::logging::Logger kLogger{kLog};

PendingAction pending_action_of(core::library::StatusAction action) {
  switch (action) {
    case core::library::StatusAction::resume:
      return PendingAction::resume;
    case core::library::StatusAction::update:
      return PendingAction::update;
    case core::library::StatusAction::install:
    case core::library::StatusAction::play:
      break;
  }
  return PendingAction::install;
}

bool owns(const core::config::LauncherConfig& config, const std::string& game_id) {
  if (!config.auth_token || !config.auth_user || !config.auth_user->owned_game_ids) return false;
  const auto& owned = *config.auth_user->owned_game_ids;
  return std::ranges::find(owned, game_id) != owned.end();
}

template <class F>
void call_service(const Library& lib, F&& fn) {
  if (auto services = lib.services.lock()) std::forward<F>(fn)(*services);
}

void reload_achievements(const Library& lib) {
  call_service(
      lib, [&](const Services& s) { s.achievements->reload_achievements(lib.state, lib.main); });
}

// A status check reaches the panel and the state while its game is selected, not downloading
// and held by no play lease (a game being launched, run or ended shows that instead; its lease's
// end checks it again).
bool shows_check(const Library& lib, const AppStateData& d, const core::GameId& game_id) {
  return d.selected_game_id == game_id && !lib.state->jobs().downloading(game_id) &&
         !lib.state->jobs().play_phase(game_id);
}

// What one status check works with, copied under the lock.
struct CheckInput {
  core::GameId game_id;
  std::string name;
  fs::path game_dir;
  fs::path staging_dir;
  core::config::GameLaunchSettings settings;
  std::optional<std::string> public_url;
  std::string api_url;
  std::string token;
  std::optional<fs::path> own_save_path;
  bool catalog_failed = false;  // the newest catalog fetch failed
  bool deep = false;
  core::library::JobLease verify;  // a deep check's hold on the game's folders
};

// Why a check that did not ask the backend has no fetched manifest.
constexpr std::string_view kCatalogUnavailableText = "Não foi possível carregar o catálogo";

// Runs on the blocking pool: the manifest, the comparison and the stored result.
void run_check(const SharedLibrary& lib, CheckInput in) {
  const std::string& id = in.game_id.str();
  auto done_verifying = [&](AppStateData&) {
    if (in.deep) in.verify.release();
  };
  const auto kept_folder = core::library::kept_folder(in.own_save_path, lib->config_store.test_env);
  // While the newest catalog fetch failed the backend is not asked again: the kept manifest is
  // checked against at once (a folder it does not find up to date asks the backend after all).
  std::optional<content::GameManifest> kept;
  if (in.catalog_failed && kept_folder)
    kept = core::library::read_kept_manifest(*kept_folder, in.game_id);
  const bool kept_first = kept.has_value();
  base::Result<core::content_api::ResolvedManifest> resolved =
      kept_first
          ? base::fail(std::string(kCatalogUnavailableText))
          : core::library::resolve_game_manifest(*lib->config_store.secrets, lib->http, in.api_url,
                                                 in.token, in.game_id, in.settings, in.public_url);
  // Without a fetched manifest the kept one stands in; it counts only for a folder it finds up
  // to date (below), and the failure is what shows otherwise.
  // The panel shows a failed fetch's sentence; its whole chain (the addresses, the transfer's own
  // words) goes to the log.
  std::optional<std::string> unreachable;
  if (!resolved) {
    const std::string shown = resolved.error().message();
    if (!kept_first) {
      kLogger.warn("Failed to obtain verified manifest: " + resolved.error().chain(),
                   {{"game_id", id}});
      if (kept_folder) kept = core::library::read_kept_manifest(*kept_folder, in.game_id);
    }
    if (!kept) {
      lib->state->with(done_verifying);
      ui::post([lib, game_id = in.game_id, shown] { report_check_failure(lib, game_id, shown); });
      return;
    }
    kLogger.info("Checking the game folder against its kept manifest",
                 {{"game_id", id}, {"version", kept->version}});
    unreachable = shown;
    resolved = core::content_api::ResolvedManifest{std::move(*kept), false};
  }
  content::GameManifest manifest = std::move(resolved->manifest);
  const std::string name = base::text::is_blank(in.name) ? manifest.game_name : in.name;
  // A download of the game that started while the manifest was fetched keeps the panel and
  // the state: the check goes on only to its end, where it stores nothing.
  const bool still_selected = lib->state->with([&](AppStateData& d) {
    if (!shows_check(*lib, d, in.game_id)) return false;
    record_status(d, ActionState::resolving);
    return true;
  });
  if (still_selected)
    post_to_area(*lib, [lib, game_id = in.game_id, name,
                        version = manifest.version](const ui::LibraryArea& w) {
      if (lib->state->with([&](AppStateData& d) { return shows_check(*lib, d, game_id); }))
        show_checking_local_files(w, lib->main, name, version);
    });

  auto progress = [lib, game_id = in.game_id](const core::job::JobProgress& p) {
    post_to_area(*lib, [lib, game_id, file = p.detail.file_name, done = p.done,
                        total = p.total](const ui::LibraryArea& w) {
      if (lib->state->with([&](AppStateData& d) { return shows_check(*lib, d, game_id); }))
        show_verify_progress(w, file, done, total);
    });
  };
  const auto source = resolved->from_content_api ? core::library::ManifestSource::content_api
                                                 : core::library::ManifestSource::public_manifest;
  auto checked = core::library::check_status(in.game_id, std::move(manifest), source, in.game_dir,
                                             in.staging_dir, in.deep, progress);
  // A refused pass (a manifest path that leads out of the game folder through a link) is a
  // failed check: nothing of it is stored, and its error is what the panel shows.
  if (!checked) {
    // The refusal names the link and where it leads: the whole chain shows.
    const std::string shown = checked.error().chain();
    kLogger.warn("Local file verification refused: " + shown, {{"game_id", id}});
    std::optional<core::library::StatusSummary> dropped;  // freed after the lock
    lib->state->with([&](AppStateData& d) {
      done_verifying(d);
      // No download starts from an earlier plan of a folder that leads elsewhere.
      if (d.game_status && d.game_status->game_id == in.game_id &&
          !lib->state->jobs().downloading(in.game_id))
        dropped = std::exchange(d.game_status, std::nullopt);
    });
    ui::post([lib, game_id = in.game_id, shown] { report_check_failure(lib, game_id, shown); });
    return;
  }

  core::library::GameStatus& status = *checked;
  const bool pending = !status.plan->empty();
  // The kept manifest serves only to start the installed version: files to fetch need the
  // backend, whose failure is what the panel shows.
  if (unreachable && pending && kept_first) {
    in.catalog_failed = false;
    core::library::release_check(std::move(status));
    return run_check(lib, std::move(in));
  }
  if (unreachable && pending) {
    core::library::release_check(std::move(status));
    lib->state->with(done_verifying);
    ui::post([lib, game_id = in.game_id, shown = *unreachable] {
      report_check_failure(lib, game_id, shown);
    });
    return;
  }
  const std::size_t count = status.plan->size();
  const std::string size = base::text::format_size(status.size);
  const PendingAction action = pending_action_of(status.action);
  const bool paused = action == PendingAction::resume;
  core::library::QueuedStart start_queued;
  // The state keeps the summary alone; the summary it replaces is freed after the lock.
  std::optional<core::library::StatusSummary> replaced;
  const bool stored = lib->state->with([&](AppStateData& d) {
    done_verifying(d);
    // A check that no longer matches the selection, or whose game started downloading or was
    // launched meanwhile, stores and shows nothing (a launched game's record says a check is
    // due, made once its play lease has ended).
    if (!shows_check(*lib, d, in.game_id)) {
      if (d.selected_game_id == in.game_id && lib->state->jobs().play_phase(in.game_id))
        record_status(d, ActionState::resolving);
      return false;
    }
    replaced = std::exchange(d.game_status, core::installer::summary_of(status));
    auto queued = lib->state->jobs().take_queued_start(in.game_id);
    if (pending) {
      record_status(d, paused ? ActionState::paused : ActionState::can_install);
      // A start from the download queue or the action button waited for this plan.
      start_queued = std::move(queued);
    } else {
      record_status(d, ActionState::ready);
    }
    return true;
  });
  if (stored && pending) {
    // The start that waited takes the plan and the manifest: they go with its download.
    std::optional<core::library::PlannedStart> queued;
    if (start_queued)
      queued =
          core::library::PlannedStart{in.game_id, status.manifest, status.plan,
                                      status.source == core::library::ManifestSource::content_api};
    // What nothing else keeps goes back to the system before the result shows, so that the UI
    // thread is not busy showing it while the release holds the allocator's arenas.
    core::library::release_check(std::move(status));
    post_to_area(
        *lib, [count, size, label = pending_label(action, size), paused](const ui::LibraryArea& w) {
          show_files_pending(w, count, size, label, paused);
        });
    if (queued)
      ui::post([start = std::move(start_queued), planned = std::move(*queued)]() mutable {
        start(std::move(planned));
      });
    return;
  }
  if (stored) {
    if (in.deep) (void)core::library::prune_orphans(in.game_dir, *status.manifest);
    post_to_area(*lib, [](const ui::LibraryArea& w) { show_up_to_date(w); });
  }
  // An up-to-date folder's manifest is kept for a start while the backend cannot be reached.
  if (stored && !pending && !unreachable && kept_folder && status.manifest)
    keep_manifest(*lib, *kept_folder, in.game_id, *status.manifest);
  // Nothing else keeps the check's manifest and plan: their memory goes back to the system.
  core::library::release_check(std::move(status));
}

}  // namespace

void record_status(AppStateData& d, ActionState found) { d.action_state = found; }

void keep_manifest(const Library& lib, const fs::path& folder, const core::GameId& game_id,
                   const content::GameManifest& manifest) {
  {
    std::lock_guard lock(lib.kept_manifests->mutex);
    auto [it, added] = lib.kept_manifests->versions.try_emplace(game_id.str(), manifest.version);
    if (!added && it->second == manifest.version) return;
    it->second = manifest.version;
  }
  if (auto kept = core::library::keep_manifest(folder, game_id, manifest); !kept)
    kLogger.warn("Failed to keep the game's manifest: " + kept.error().chain(),
                 {{"game_id", game_id.str()}});
}

std::string catalog_url(const std::string& manifest_url) {
  if (!manifest_url.empty() && manifest_url.back() == '/') return manifest_url + "catalog.json";
  return manifest_url + "/catalog.json";
}

void reload_catalog(const SharedLibrary& lib) {
  if (lib->runtime == nullptr) return;
  std::string url;
  std::optional<fs::path> own_save_path;
  const bool start = lib->state->with([&](AppStateData& d) {
    if (d.catalog_load.in_flight) return false;
    d.catalog_load.in_flight = true;
    url = catalog_url(d.config.server_url);
    own_save_path = d.config.own_save_path;
    return true;
  });
  if (!start) return;
  auto refresh_view = [lib] {
    call_service(*lib, [&](const Services& s) {
      post_refresh_library_view(lib->main, lib->state, s.library);
    });
  };
  // A page that says the library could not be loaded says that it loads again.
  refresh_view();
  lib->work.start_process_work([lib, url, own_save_path, refresh_view] {
    std::optional<content::GameCatalog> catalog = core::library::fetch_catalog(url, lib->http);
    if (!catalog) kLogger.warn("Failed to load the game catalog", {{"url", url}});
    std::optional<content::GameCatalog> to_keep = catalog;
    // The catalog it replaces, freed after the lock and compared there with the new one: an
    // unchanged catalog is not written again.
    std::optional<content::GameCatalog> replaced;
    lib->state->with([&](AppStateData& d) {
      d.catalog_load.in_flight = false;
      d.catalog_load.fetch = catalog ? CatalogFetch::done : CatalogFetch::failed;
      if (!catalog) return;
      // The built-in catalog was never kept: the first fetched one is, whatever it holds.
      if (d.catalog_load.source != CatalogSource::builtin) replaced = std::move(d.catalog);
      d.catalog = std::move(*catalog);
      d.catalog_load.source = CatalogSource::fetched;
    });
    if (replaced && to_keep && *replaced == *to_keep) to_keep.reset();
    refresh_view();
    ui::post([lib] {
      reload_achievements(*lib);
      refresh_selected_game(lib, false);
    });
    if (!to_keep) return;
    auto folder = core::library::kept_folder(own_save_path, lib->config_store.test_env);
    if (!folder) return;
    if (auto kept = core::library::keep_catalog(*folder, *to_keep); !kept)
      kLogger.warn("Failed to keep the game catalog: " + kept.error().chain());
  });
}

namespace {

// The version badge of a game that no check may look at now (launched, running or ending): the
// version its installed marker names, read on the blocking pool, shown while it is still the
// selected game.
void show_installed_version(const SharedLibrary& lib, const core::GameId& game_id,
                            const core::config::LauncherConfig& config) {
  auto dir = core::config::game_dir(config, game_id.str());
  if (!dir || lib->runtime == nullptr) return;
  lib->work.start_process_work([lib, game_id, dir = std::move(*dir)] {
    auto version = content::read_installed_version(dir);
    if (!version) return;
    post_to_area(*lib, [lib, game_id, version = std::move(*version)](const ui::LibraryArea& w) {
      if (lib->state->with([&](AppStateData& d) { return d.selected_game_id == game_id; }))
        w.set_selected_game_version(version);
    });
  });
}

}  // namespace

void refresh_selected_game(const SharedLibrary& lib, bool deep) {
  enum class Next { nothing, download_running, playing, unavailable, refused, check };
  std::optional<core::library::PlayPhase> phase;
  CheckInput in;
  in.deep = deep;
  // Under the lock: what the check needs and a copy of the configuration; the game's folders are
  // resolved from the copy after releasing it.
  core::config::LauncherConfig config;
  std::string_view refused;
  const Next next = lib->state->with([&](AppStateData& d) {
    const std::string id = d.selected_game_id.str();
    if (!owns(d.config, id)) return Next::nothing;
    auto entry = std::ranges::find(d.catalog.games, id, &content::GameEntry::id);
    if (entry == d.catalog.games.end()) return Next::nothing;
    in.game_id = d.selected_game_id;
    in.name = entry->name;
    // A game being launched, run or ended shows that; the record says a check is due, which
    // the play lease's end makes.
    if ((phase = lib->state->jobs().play_phase(in.game_id))) {
      record_status(d, ActionState::resolving);
      config = d.config;
      return Next::playing;
    }
    // A running download of this game stays what the panel shows (the owner says so).
    if (lib->state->jobs().downloading(in.game_id)) return Next::download_running;
    if (!content::has_platform_entry(*entry)) {
      record_status(d, ActionState::unavailable);
      return Next::unavailable;
    }
    // A deep check holds the game's folders (another job that took them meanwhile refuses it).
    if (deep) {
      auto lease = lib->state->jobs().take(in.game_id, core::library::JobKind::verify);
      if (!lease) {
        refused = lease.error().reason;
        return Next::refused;
      }
      in.verify = std::move(*lease);
    }
    config = d.config;
    if (auto s = d.config.game_settings.find(id); s != d.config.game_settings.end())
      in.settings = s->second;
    in.public_url = content::platform_manifest_url(*entry, d.config.server_url);
    in.api_url = d.config.api_url;
    in.token = d.config.auth_token.value_or(std::string());
    in.own_save_path = d.config.own_save_path;
    in.catalog_failed = d.catalog_load.fetch == CatalogFetch::failed;
    return Next::check;
  });
  switch (next) {
    case Next::nothing:
      return;
    case Next::download_running:
      if (auto w = library_area(*lib)) show_download_running(*w);
      return;
    case Next::playing:
      if (auto w = library_area(*lib)) show_play_phase(*w, *phase);
      show_installed_version(lib, in.game_id, config);
      return;
    case Next::unavailable:
      if (auto w = library_area(*lib))
        show_version_unavailable(*w, in.name, platform::keys::kContent);
      return;
    case Next::refused:
      if (auto w = library_area(*lib)) w->set_game_status_message(std::string(refused));
      return;
    case Next::check:
      break;
  }
  auto dir = core::config::game_dir(config, in.game_id.str());
  auto staging = core::config::staging_dir(config, in.game_id.str());
  if (!dir || !staging)
    return report_check_failure(lib, in.game_id, (!dir ? dir.error() : staging.error()).message());
  in.game_dir = std::move(*dir);
  in.staging_dir = std::move(*staging);
  if (auto w = library_area(*lib)) show_checking_updates(*w, deep);
  if (lib->runtime == nullptr) return;
  // The check fetches the manifest with the account's token: the account's work.
  lib->work.start([lib, in = std::move(in)]() mutable { run_check(lib, std::move(in)); });
}

void report_check_failure(const SharedLibrary& lib, const core::GameId& game_id,
                          const std::string& message) {
  const bool selected = lib->state->with([&](AppStateData& d) {
    if (!shows_check(*lib, d, game_id)) return false;
    record_status(d, ActionState::failed);
    return true;
  });
  if (!selected) return;
  if (auto w = library_area(*lib)) show_connection_failed(*w, message);
}

}  // namespace halvolauncher::handlers::library
