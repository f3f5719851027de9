#include "handlers/library/download.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/config/library.h"
#include "core/content/catalog.h"
#include "core/downloader/engine.h"
#include "core/library/jobs.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "handlers/library/catalog.h"
#include "handlers/library/download_task.h"
#include "handlers/library/download_view.h"
#include "handlers/library/view.h"

namespace halvolauncher::handlers::library {
namespace {

namespace content = core::content;
namespace downloader = core::downloader;
constexpr core::logging::Logger kLogger{kLog};

}  // namespace

void start_download(const SharedLibrary& lib, const core::GameId& game,
                    std::optional<core::library::PlannedStart> planned) {
  if (lib->runtime == nullptr) return;
  DownloadTask t;
  // A check's plan and manifest that no task takes (this may hold the last of them) are freed
  // off the UI thread.
  struct Leftovers {
    const SharedLibrary& lib;
    std::optional<core::library::PlannedStart>& planned;
    DownloadTask& t;
    ~Leftovers() {
      if (planned || t.request.plan || t.request.manifest)
        lib->work.start_process_work([planned = std::move(planned),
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
  // Under the lock: the shared plan and manifest (never copied) and a copy of the configuration;
  // the game's folders are resolved from the copy after releasing it, and the download is then
  // started under the lock again.
  core::GameId id;
  core::config::LauncherConfig config;
  const bool ready = lib->state->with([&](AppStateData& d) {
    id = game.empty() ? d.selected_game_id : game;
    if (start_held(*lib, d, id)) return false;
    panel = d.selected_game_id == id;
    if (planned && planned->game_id == id) {
      r.manifest = std::move(planned->manifest);
      r.plan = std::move(planned->plan);
      r.from_content_api = planned->from_content_api;
      planned.reset();
    } else if (auto active = lib->state->jobs().active(id)) {
      r.manifest = std::move(active->manifest);
      r.plan = std::move(active->plan);
      r.from_content_api = active->from_content_api;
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
  if (!ready) {
    // A game being launched, run or ended says why on its panel (the owner's text).
    auto refused = lib->state->jobs().refusal(id, core::library::JobKind::download);
    const bool selected =
        lib->state->with([&](AppStateData& d) { return d.selected_game_id == id; });
    if (refused && refused->reason == core::library::kCloseGameText && selected)
      if (auto w = library_area(*lib)) w->set_game_status_message(std::string(refused->reason));
    return;
  }
  auto dir = core::config::game_dir(config, id.str());
  auto staging = core::config::staging_dir(config, id.str());
  if (!dir || !staging) return;
  r.game_id = id;
  r.game_dir = std::move(*dir);
  r.staging_dir = std::move(*staging);
  // A replaced download's plan and manifest are freed off the UI thread.
  std::optional<core::library::ActiveDownload> replaced;
  const bool started = lib->state->with([&](AppStateData& d) {
    if (start_held(*lib, d, id)) return false;
    // One download at a time: the queue pauses a running one of another game.
    auto s = lib->state->jobs().start_download(
        {r.game_id, t.control, r.plan, r.manifest, r.from_content_api}, r.staging_dir);
    if (!s) return false;
    t.serial = s->serial;
    t.lease = std::move(s->lease);
    replaced = std::move(s->replaced);
    return true;
  });
  free_off_ui(lib, std::move(replaced));
  if (!started) return;
  std::uint64_t total = to_fetch;
  if (r.plan)
    for (const auto& planned : *r.plan) total += downloader::bytes_to_transfer(planned);
  if (auto w = library_area(*lib)) show_start(*w, r.game_id, t.name, total, panel);
  // Held by the game's download lease, not by the account: the queue's end (end_download) and
  // the outcome must come whatever account is signed in by then, or the queue would keep a
  // download that never runs.
  lib->work.start_process_work(
      [lib, t = std::move(t)]() mutable { run_download_task(lib, std::move(t)); });
}

void toggle_pause(const SharedLibrary& lib) {
  enum class Act { nothing, paused, resume };
  bool panel = false;
  core::GameId resume_id;
  const Act act = lib->state->with([&](AppStateData& d) {
    const auto toggle = lib->state->jobs().toggle_pause();
    if (toggle.act == core::library::PauseToggle::paused) {
      kLogger.info("Pausing active download");
      panel = d.selected_game_id == toggle.game;
      return Act::paused;
    }
    if (toggle.act == core::library::PauseToggle::resume) {
      kLogger.info("Resuming paused download");
      resume_id = toggle.game;
      return Act::resume;
    }
    if (const ActionState now = selected_action(d, lib->state->jobs());
        now == ActionState::can_install || now == ActionState::paused) {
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
  core::library::CancelledDownload cancel;
  core::config::LauncherConfig config;
  lib->state->with([&](AppStateData& d) {
    kLogger.info("Cancelling download and purging staging area");
    // The queue's cancel: the running task of the game deletes its staging folder itself once it
    // has stopped writing into it, else a discard lease here holds off every job on the game
    // until the deletion below has ended.
    cancel = lib->state->jobs().cancel_download(d.selected_game_id, lib->runtime != nullptr);
    if (cancel.game.empty()) return;
    config = d.config;
    panel = d.selected_game_id == cancel.game;
    if (panel) record_status(d, ActionState::can_install);
  });
  free_off_ui(lib, std::move(cancel.dropped));
  if (cancel.game.empty()) return;
  if (cancel.discard) {
    // The staging folder is resolved from the copy, on the blocking pool, held by the discard
    // lease whatever account is signed in.
    lib->work.start_process_work([lib, target = cancel.game, config = std::move(config),
                                  discard = std::move(*cancel.discard)]() mutable {
      if (auto staging = core::config::staging_dir(config, target.str()))
        discard.remove_and_release(*staging);
      discard.release();
    });
  }
  if (auto w = library_area(*lib)) show_cancelled_now(*w, panel, true);
}

}  // namespace halvolauncher::handlers::library
