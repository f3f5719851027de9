#include "handlers/library/callbacks.h"

#include <QString>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "context/notices.h"
#include "core/config/library.h"
#include "core/library/jobs.h"
#include "core/logging/logging.h"
#include "handlers/library/catalog.h"
#include "handlers/library/download.h"
#include "handlers/library/move.h"
#include "handlers/library/play.h"
#include "handlers/library/view.h"
#include "self_update/self_update.h"
#include "ui/frame.h"
#include "ui/navigation.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
constexpr core::logging::Logger kLogger{kLog};
constexpr core::logging::Logger kDownloadsLogger{"halvolauncher::handlers::downloads"};

void refresh_view(const SharedLibrary& lib) {
  if (auto services = lib->services.lock())
    services->library->refresh_library_view(lib->main, library_view(*lib->state));
}

// A selection writes the changed rows and the panel only, then the selected game's pictures; the
// whole view (with every row's pictures) is refreshed when the rows do not hold the game.
void show_selected(const SharedLibrary& lib, const ui::LibraryArea& w) {
  auto services = lib->services.lock();
  if (!services) return;
  const bool shown = show_selection(w, lib->main, selection_view(*lib->state), &lib->work);
  if (!shown) return refresh_view(lib);
  services->pictures->load_selected_game_images(lib->main);
}

void reload_achievements(const SharedLibrary& lib) {
  if (auto services = lib->services.lock())
    services->achievements->reload_achievements(lib->state, lib->main);
}

// The end of an uninstall: the game is released, the view follows the disk and, while the game
// is still the selected one, the panel shows the result and the status check runs again.
void finish_uninstall(const SharedLibrary& lib, const core::GameId& id, const fs::path& dir,
                      std::error_code ec, core::library::JobLease& removing) {
  const bool selected = lib->state->with([&](AppStateData& d) {
    removing.release();
    return d.selected_game_id == id;
  });
  if (ec) kLogger.warn("Failed to uninstall the game", {{"path", dir}, {"error", ec.message()}});
  if (auto w = library_area(*lib)) {
    refresh_view(lib);
    if (!selected) return;
    if (ec) {
      w->set_game_status_title("Não foi possível desinstalar o jogo.");
      w->set_game_status_message(ec.message());
      return;
    }
    w->set_game_status_title("Jogo desinstalado com sucesso.");
    w->set_game_status_message("");
  }
  if (!ec && selected) refresh_selected_game(lib, false);
}

}  // namespace

LibraryWork::LibraryWork(const HandlerContext& ctx, std::shared_ptr<PicturesService> pictures,
                         core::http::ClientOptions http)
    : lib_(make_library(ctx, std::move(http))), pictures_(std::move(pictures)) {}

void LibraryWork::refresh_library_view(const ui::Weak<ui::MainWindow>& main,
                                       const LibraryView& view) {
  auto library = ui::LibraryArea::of(main);
  if (!library) return;
  library::refresh_library_view(*library, main, view, &lib_->work);
  pictures_->load_model_images(main);
}

void LibraryWork::reload_catalog(const SharedAppState&, ui::Weak<ui::MainWindow>) {
  library::reload_catalog(lib_);
}

void LibraryWork::refresh_selected_game(const core::http::ClientOptions& http) {
  auto lib = std::make_shared<Library>(*lib_);
  lib->http = http;
  library::refresh_selected_game(lib, false);
}

void register_services(Services& services, const HandlerContext& ctx,
                       core::http::ClientOptions http) {
  services.library = std::make_shared<LibraryWork>(ctx, services.pictures, std::move(http));
}

void select_game(const SharedLibrary& lib, const core::GameId& game_id) {
  std::optional<core::config::LauncherConfig> changed =
      lib->state->with([&](AppStateData& d) -> std::optional<core::config::LauncherConfig> {
        if (d.selected_game_id == game_id) return std::nullopt;
        d.selected_game_id = game_id;
        d.config.selected_game_id = game_id.str();
        return d.config;
      });
  if (!changed) return;
  save_config(*lib, std::move(*changed));
  if (auto w = library_area(*lib)) show_selected(lib, *w);
  reload_achievements(lib);
  refresh_selected_game(lib, false);
}

void play_game(const SharedLibrary& lib, const HandlerContext& ctx, const game_session::Host& host,
               const core::http::ClientOptions& http) {
  const ActionState state =
      lib->state->with([&](AppStateData& d) { return selected_action(d, lib->state->jobs()); });
  switch (state) {
    case ActionState::downloading:
      return toggle_pause(lib);
    case ActionState::can_install:
    case ActionState::paused:
      return start_download(lib);
    case ActionState::ready:
      return play_selected_game(ctx, host, http);
    case ActionState::failed:
      // "TENTAR NOVAMENTE" runs the check again.
      return refresh_selected_game(lib, false);
    default:
      return;
  }
}

void open_game_folder(const SharedLibrary& lib, const HandlerContext& ctx) {
  auto [config, id] = lib->state->with([](AppStateData& d) {
    return std::pair{d.config, d.selected_game_id.str()};
  });
  auto dir = core::config::game_dir(config, id);
  if (!dir) return;
  std::error_code ec;
  fs::create_directories(*dir, ec);
  notices::open_url(
      ctx.notices, ctx.main_window,
      QUrl::fromLocalFile(QString::fromStdString(dir->string())).toString().toStdString());
}

void uninstall_game(const SharedLibrary& lib) {
  // The owner's reason why the game may not be removed now (held by a job, launched, running or
  // ending), else empty.
  auto refused = [&](AppStateData& d, const core::GameId& id) -> std::string_view {
    if (auto held = lib->state->jobs().refusal(id, core::library::JobKind::uninstall))
      return held->reason;
    if (selected_action(d, lib->state->jobs()) == ActionState::downloading)
      return core::library::kWaitForWorkText;
    return {};
  };
  // The game's folder is resolved from a copy of the configuration after releasing the lock.
  std::string_view reason;
  auto selected = lib->state->with(
      [&](AppStateData& d) -> std::optional<std::pair<core::GameId, core::config::LauncherConfig>> {
        const core::GameId id = d.selected_game_id;
        if (id.empty()) return std::nullopt;
        reason = refused(d, id);
        if (!reason.empty()) return std::nullopt;
        return std::pair{id, d.config};
      });
  // A refusal says why in the panel's status line.
  if (auto w = library_area(*lib); w && !reason.empty())
    w->set_game_status_message(std::string(reason));
  if (!selected) return;
  const core::GameId id = selected->first;
  auto dir = core::config::game_dir(selected->second, id.str());
  if (!dir) return;
  // Nothing launches, downloads, verifies, moves or uninstalls the game while it is deleted,
  // unless another job took it or another game was selected meanwhile. The lease goes with the
  // deletion and its shown result.
  auto removing = std::make_shared<core::library::JobLease>();
  const bool marked = lib->state->with([&](AppStateData& d) {
    if (d.selected_game_id != id || !refused(d, id).empty()) return false;
    auto lease = lib->state->jobs().take(id, core::library::JobKind::uninstall);
    if (!lease) return false;
    *removing = std::move(*lease);
    return true;
  });
  if (!marked) return;
  auto remove = [dir = *dir] {
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ec;
  };
  if (lib->runtime == nullptr) return finish_uninstall(lib, id, *dir, remove(), *removing);
  // The deletion runs on the blocking pool, held by the uninstall lease whatever account is
  // signed in; its result is shown back on the UI thread.
  lib->work.start_process_work([lib, id, dir = *dir, remove, removing] {
    std::error_code ec = remove();
    ui::post([lib, id, dir, ec, removing] { finish_uninstall(lib, id, dir, ec, *removing); });
  });
}

void verify_selected_game(const SharedLibrary& lib) {
  std::string refused;
  const bool allowed = lib->state->with([&](AppStateData& d) {
    if (d.selected_game_id.empty()) return false;
    // The owner's rule of a verification: the game is launched, runs or ends, or a job holds its
    // folders, or a paused download its staging folder.
    if (auto held = lib->state->jobs().refusal(d.selected_game_id, core::library::JobKind::verify))
      refused = held->reason;
    else if (selected_action(d, lib->state->jobs()) == ActionState::downloading)
      refused = core::library::kWaitForWorkText;
    return refused.empty();
  });
  if (allowed) return refresh_selected_game(lib, true);
  // A refusal says why in the panel's status line.
  if (auto w = library_area(*lib); w && !refused.empty()) w->set_game_status_message(refused);
}

void refresh_library(const SharedLibrary& lib,
                     const std::shared_ptr<self_update::SelfUpdate>& updates) {
  // A found launcher update is offered instead of a new search.
  if (updates && updates->pending()) {
    updates->check_now();
    return;
  }
  reload_catalog(lib);
  if (updates && !lib->main.expired()) updates->check_with_notice();
}

void register_callbacks(const ui::LibraryArea& library, const HandlerContext& ctx,
                        game_session::Host host, core::http::ClientOptions http) {
  SharedLibrary lib = make_library(ctx, http);
  library.on_select_game([lib](const std::string& id) { select_game(lib, core::GameId(id)); });
  library.on_play_game(
      [lib, ctx, host = std::move(host), http] { play_game(lib, ctx, host, http); });
  library.on_start_download([lib](const std::string& id) { start_queued(lib, core::GameId(id)); });
  library.on_toggle_download_pause([lib] { toggle_pause(lib); });
  library.on_cancel_download([lib] { cancel_download(lib); });
  library.on_open_game_folder([lib, ctx] { open_game_folder(lib, ctx); });
  library.on_uninstall_game([lib] { uninstall_game(lib); });
  library.on_recheck_selected_game([lib] { verify_selected_game(lib); });
  library.on_open_downloads_page([lib] {
    if (lib->main.expired()) return;
    kDownloadsLogger.info("Navigating to Downloads & Updates page");
    ui::show_page(lib->main, ui::Page::Downloads);
  });
  library.on_refresh_library([lib, updates = ctx.self_update] { refresh_library(lib, updates); });
  library.on_retry_library_load([lib] { reload_catalog(lib); });
  register_move_callbacks(library, lib, ctx);
}

void start_queued(const SharedLibrary& lib, const core::GameId& game_id) {
  auto w = library_area(*lib);
  if (!w) return;
  kDownloadsLogger.info("Start game download from queue: " + game_id.str());
  w->set_selected_game_id(game_id.str());
  ui::show_page(lib->main, ui::Page::Library);
  // The start waits in the jobs owner for the check's plan; it holds the library weakly (the
  // owner lives with the state, which the library holds).
  auto start = [weak = std::weak_ptr(lib)](core::library::PlannedStart planned) {
    if (auto live = weak.lock()) start_download(live, planned.game_id, std::move(planned));
  };
  lib->state->with([&](AppStateData& d) {
    d.selected_game_id = game_id;
    lib->state->jobs().queue_start(game_id, std::move(start));
  });
  refresh_selected_game(lib, false);
}

}  // namespace halvolauncher::handlers::library
