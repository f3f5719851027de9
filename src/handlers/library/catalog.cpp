#include "handlers/library/catalog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/catalog.h"
#include "core/content_api.h"
#include "core/downloader/resume.h"
#include "core/downloader/verify.h"
#include "core/installer/staging.h"
#include "core/logging/logging.h"
#include "handlers/game_settings/properties.h"
#include "handlers/library/download.h"
#include "handlers/library/play.h"
#include "handlers/library/view.h"
#include "platform/keys.h"

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
namespace content = core::content;
namespace content_api = core::content_api;
namespace downloader = core::downloader;
constexpr core::logging::Logger kLogger{kLog};
constexpr auto kCatalogTimeout = std::chrono::seconds(8);

bool has_entries(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  return !ec && it != fs::directory_iterator();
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
  call_service(lib, [&](const Services& s) {
    if (s.reload_achievements) s.reload_achievements(lib.state, lib.main);
  });
}

// A status check reaches the panel and the state while its game is selected and not
// downloading.
bool shows_check(const AppStateData& d, const core::GameId& game_id) {
  return d.selected_game_id == game_id && !d.download_tasks.contains(game_id.str());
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
  bool deep = false;
};

// Runs on the blocking pool: the manifest, the comparison and the stored result.
void run_check(const SharedLibrary& lib, CheckInput in) {
  const std::string& id = in.game_id.str();
  auto done_verifying = [&](AppStateData& d) {
    if (!in.deep) return;
    d.verifying_games.erase(id);
    game_settings::post_block_reasons(lib->properties_windows, lib->state);
  };
  auto resolved = resolve_game_manifest(*lib->config_store.secrets, lib->http, in.api_url, in.token,
                                        in.game_id, in.settings, in.public_url);
  if (!resolved) {
    const std::string chain = resolved.error().chain();
    kLogger.warn("Failed to obtain verified manifest: " + chain, {{"game_id", id}});
    lib->state->with(done_verifying);
    ui::post([lib, game_id = in.game_id, chain] { report_check_failure(lib, game_id, chain); });
    return;
  }
  content::GameManifest& manifest = resolved->manifest;
  const std::string name = core::text::is_blank(in.name) ? manifest.game_name : in.name;
  // A download of the game that started while the manifest was fetched keeps the panel and
  // the state: the check goes on only to its end, where it stores nothing.
  const bool still_selected = lib->state->with([&](AppStateData& d) {
    if (!shows_check(d, in.game_id)) return false;
    d.action_state = ActionState::resolving;
    return true;
  });
  if (still_selected)
    ui::post_to(lib->main, [lib, game_id = in.game_id, name,
                            version = manifest.version](const ui::MainWindow& w) {
      if (lib->state->with([&](AppStateData& d) { return shows_check(d, game_id); }))
        show_checking_local_files(w, name, version);
    });

  auto progress = [lib, game_id = in.game_id](const core::job::JobProgress& p) {
    ui::post_to(lib->main, [lib, game_id, file = p.detail.file_name, done = p.done,
                            total = p.total](const ui::MainWindow& w) {
      if (lib->state->with([&](AppStateData& d) { return shows_check(d, game_id); }))
        show_verify_progress(w, file, done, total);
    });
  };
  downloader::VerifyReport report =
      downloader::verify_local_files(manifest, in.game_dir, in.deep, progress);
  // A refused pass (a manifest path that leads out of the game folder through a link) is a
  // failed check: nothing of it is stored, and its error is what the panel shows.
  if (report.error || report.end != core::job::JobEnd::done) {
    const std::string chain =
        report.error ? report.error->chain() : std::string("A verificação foi interrompida");
    kLogger.warn("Local file verification refused: " + chain, {{"game_id", id}});
    lib->state->with([&](AppStateData& d) {
      done_verifying(d);
      // No download starts from an earlier plan of a folder that leads elsewhere.
      if (d.checked_game_id == in.game_id && !d.download_tasks.contains(id)) {
        d.checked_game_id = core::GameId();
        d.selected_manifest.reset();
        d.pending_files.clear();
      }
    });
    ui::post([lib, game_id = in.game_id, chain] { report_check_failure(lib, game_id, chain); });
    return;
  }

  // What an earlier attempt left in staging is not fetched again: the offer names what remains.
  const bool staged = !report.planned.empty() && has_entries(in.staging_dir);
  const bool installed = has_entries(in.game_dir);
  std::uint64_t remaining = report.bytes_to_fetch;
  if (staged)
    for (const auto& planned : report.planned)
      remaining -= std::min(remaining, downloader::staged_bytes(planned, in.staging_dir,
                                                                manifest.encryption.has_value()));

  std::lock_guard lock(lib->state->mutex);
  AppStateData& d = lib->state->data;
  done_verifying(d);
  // A check that no longer matches the selection, or whose game started downloading meanwhile,
  // stores and shows nothing.
  if (d.selected_game_id != in.game_id || d.download_tasks.contains(id)) return;
  d.selected_manifest = manifest;
  d.checked_game_id = in.game_id;
  d.manifest_from_content_api = resolved->from_content_api;
  if (!report.planned.empty()) {
    const PendingAction action = pending_action(staged, installed);
    const std::string size = core::text::format_size(remaining);
    const std::string label = pending_label(action, size);
    const bool paused = action == PendingAction::resume;
    d.action_state = paused ? ActionState::paused : ActionState::can_install;
    const std::size_t count = report.planned.size();
    d.pending_files = std::move(report.planned);
    ui::post_to(lib->main, [count, size, label, paused](const ui::MainWindow& w) {
      show_files_pending(w, count, size, label, paused);
    });
    // A start from the download queue waited for this plan.
    if (d.queued_start == in.game_id) {
      d.queued_start = core::GameId();
      ui::post([lib] { start_download(lib); });
    }
    return;
  }
  if (in.deep) (void)core::installer::prune_orphans(in.game_dir, manifest);
  d.action_state = ActionState::ready;
  d.pending_files.clear();
  if (d.queued_start == in.game_id) d.queued_start = core::GameId();
  ui::post_to(lib->main, [](const ui::MainWindow& w) { show_up_to_date(w); });
}

}  // namespace

SharedLibrary make_library(const HandlerContext& ctx, core::http::ClientOptions http) {
  auto lib = std::make_shared<Library>();
  lib->state = ctx.app_state;
  lib->main = ctx.main_window;
  lib->runtime = ctx.runtime;
  lib->services = ctx.services;
  lib->config_store = ctx.config_store;
  lib->config_saves = ctx.config_saves;
  lib->http = std::move(http);
  lib->properties_windows = ctx.properties_windows;
  return lib;
}

void save_config(const Library& lib, core::config::LauncherConfig config) {
  if (lib.config_saves) return lib.config_saves->save(std::move(config));
  if (auto saved = core::config::save(lib.config_store, config); !saved)
    kLogger.warn("Failed to save the launcher configuration: " + saved.error().chain());
}

std::string catalog_url(const std::string& manifest_url) {
  if (!manifest_url.empty() && manifest_url.back() == '/') return manifest_url + "catalog.json";
  return manifest_url + "/catalog.json";
}

void reload_catalog(const SharedLibrary& lib) {
  if (lib->runtime == nullptr) return;
  const std::string url =
      catalog_url(lib->state->with([](AppStateData& d) { return d.config.server_url; }));
  (void)lib->runtime->spawn_blocking([lib, url] {
    core::http::ClientOptions options;
    options.total_timeout = kCatalogTimeout;
    options.ca_file = lib->http.ca_file;
    options.loopback = lib->http.loopback;
    core::http::Client client(std::move(options));
    auto response = client.get(url);
    std::optional<content::GameCatalog> catalog;
    if (response && response->success() && response->body) {
      if (auto parsed = content::parse_catalog(*response->body)) catalog = std::move(*parsed);
    }
    if (catalog) {
      lib->state->with([&](AppStateData& d) { d.catalog = std::move(*catalog); });
      call_service(*lib, [&](const Services& s) {
        post_refresh_library_view(lib->main, lib->state, s.refresh_library_view);
      });
    }
    ui::post([lib] {
      reload_achievements(*lib);
      refresh_selected_game(lib, false);
    });
  });
}

std::pair<std::optional<std::string>, std::optional<std::string>> beta_access(
    core::secrets::Secrets& secrets, std::string_view game_id,
    const core::config::GameLaunchSettings& settings) {
  if (settings.branch.empty() || settings.branch == "default") return {std::nullopt, std::nullopt};
  std::optional<std::string> code = secrets.get_extra("beta:" + std::string(game_id));
  if (!code && !settings.branch_code_fallback.empty()) code = settings.branch_code_fallback;
  return {settings.branch, std::move(code)};
}

core::Result<content_api::ResolvedManifest> resolve_game_manifest(
    core::secrets::Secrets& secrets, const core::http::ClientOptions& http,
    const std::string& api_url, const std::string& token, const core::GameId& game_id,
    const core::config::GameLaunchSettings& settings,
    const std::optional<std::string>& public_url) {
  content_api::ContentApiClient client(api_url, token, http);
  auto [branch, code] = beta_access(secrets, game_id.str(), settings);
  content_api::ManifestRequest request{game_id, std::string(platform::keys::kContent),
                                       branch.value_or(std::string()), std::move(code)};
  return content_api::resolve_manifest(client, request, public_url);
}

void refresh_selected_game(const SharedLibrary& lib, bool deep) {
  enum class Next { nothing, download_running, unavailable, failed, check };
  CheckInput in;
  in.deep = deep;
  std::string failure;
  const Next next = lib->state->with([&](AppStateData& d) {
    const std::string id = d.selected_game_id.str();
    if (!owns(d.config, id)) return Next::nothing;
    auto entry = std::ranges::find(d.catalog.games, id, &content::GameEntry::id);
    if (entry == d.catalog.games.end()) return Next::nothing;
    in.game_id = d.selected_game_id;
    in.name = entry->name;
    // A running download of this game stays what the panel shows.
    if (d.download_tasks.contains(id)) {
      d.action_state = ActionState::downloading;
      return Next::download_running;
    }
    if (!content::has_platform_entry(*entry)) {
      d.action_state = ActionState::unavailable;
      return Next::unavailable;
    }
    auto dir = core::config::game_dir(d.config, id);
    auto staging = core::config::staging_dir(d.config, id);
    if (!dir || !staging) {
      failure = (!dir ? dir.error() : staging.error()).message();
      return Next::failed;
    }
    in.game_dir = std::move(*dir);
    in.staging_dir = std::move(*staging);
    if (auto s = d.config.game_settings.find(id); s != d.config.game_settings.end())
      in.settings = s->second;
    in.public_url = content::platform_manifest_url(*entry, d.config.server_url);
    in.api_url = d.config.api_url;
    in.token = d.config.auth_token.value_or(std::string());
    if (deep) d.verifying_games.insert(id);
    return Next::check;
  });
  switch (next) {
    case Next::nothing:
      return;
    case Next::download_running:
      if (auto w = lib->main.upgrade()) show_download_running(*w);
      return;
    case Next::unavailable:
      if (auto w = lib->main.upgrade())
        show_version_unavailable(*w, in.name, platform::keys::kContent);
      return;
    case Next::failed:
      return report_check_failure(lib, in.game_id, failure);
    case Next::check:
      break;
  }
  if (deep) game_settings::refresh_block_reasons(lib->properties_windows, lib->state);
  if (auto w = lib->main.upgrade()) show_checking_updates(*w, deep);
  if (lib->runtime == nullptr) return;
  (void)lib->runtime->spawn_blocking(
      [lib, in = std::move(in)]() mutable { run_check(lib, std::move(in)); });
}

void report_check_failure(const SharedLibrary& lib, const core::GameId& game_id,
                          const std::string& message) {
  const bool selected = lib->state->with([&](AppStateData& d) {
    if (!shows_check(d, game_id)) return false;
    d.action_state = ActionState::failed;
    return true;
  });
  if (!selected) return;
  if (auto w = lib->main.upgrade()) show_connection_failed(*w, message);
}

}  // namespace halvolauncher::handlers::library
