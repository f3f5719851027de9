#include "handlers/library/move.h"

#include <exception>
#include <system_error>
#include <utility>

#include "base/text.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/library/jobs.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "handlers/library/download.h"
#include "ui/post.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {
namespace {

namespace fs = std::filesystem;
constexpr core::logging::Logger kLogger{kLog};

bool same_folder(const fs::path& a, const fs::path& b) {
  auto strip = [](fs::path p) {
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
  };
  return strip(a) == strip(b);
}

// The move's rule (the game runs, or a job holds its folders): when it refuses, the main
// window's notice card says why, and so does the status line when the game is the selected one,
// and true is returned.
bool move_blocked(const HandlerContext& ctx, const core::GameId& game_id) {
  const auto refused = ctx.app_state->jobs().refusal(game_id, core::library::JobKind::move);
  if (!refused) return false;
  const bool selected =
      ctx.app_state->with([&](AppStateData& d) { return d.selected_game_id == game_id; });
  if (auto library = ui::LibraryArea::of(ctx.main_window); library && selected)
    library->set_game_status_message(std::string(refused->reason));
  notices::show_window_notice(ctx.main_window, "Falha ao Mover Jogo", refused->reason, "",
                              notices::kLauncherIcon);
  return true;
}

}  // namespace

base::Status move_game_install(const HandlerContext& ctx, std::string_view game_id,
                               const fs::path& destination) {
  const std::string id(game_id);
  fs::path library;
  // Under the lock: the request against the configured folders and a copy of the configuration;
  // the game's folders are then resolved on the disk after releasing it.
  core::config::LauncherConfig copy;
  auto refused = ctx.app_state->with([&](AppStateData& d) -> std::optional<base::Error> {
    if (!core::config::is_safe_game_id(id))
      return base::Error(std::string(kInvalidDestinationText));
    bool configured = false;
    for (const auto& f : core::config::library_folders(d.config))
      if (same_folder(f.path, destination)) {
        configured = true;
        library = f.path;
      }
    if (!configured) return base::Error(std::string(kInvalidDestinationText));
    copy = d.config;
    return std::nullopt;
  });
  if (refused) return std::unexpected(*refused);
  auto dir = core::config::game_dir(copy, id);
  if (!dir) return std::unexpected(dir.error());
  auto holder = core::config::library_folder_of_game(copy, id);
  if (!holder) return std::unexpected(holder.error());
  if (same_folder(*holder, destination))
    return std::unexpected(base::Error(std::string(kInvalidDestinationText)));
  const fs::path source = std::move(*dir);
  if (auto busy = ctx.app_state->jobs().refusal(core::GameId(id), core::library::JobKind::move))
    return std::unexpected(base::Error(std::string(busy->reason)));
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(source, ec)))
    return std::unexpected(base::Error(std::string(kNotInstalledAtSourceText)));
  // Held as moving unless another job took the game, or the game started, meanwhile.
  auto moving = ctx.app_state->jobs().take(core::GameId(id), core::library::JobKind::move);
  if (!moving) return std::unexpected(base::Error(std::string(moving.error().reason)));

  bool complete = false;
  base::Status moved = core::library::move_game_folder(source, library / id, &complete);
  auto config =
      ctx.app_state->with([&](AppStateData& d) -> std::optional<core::config::LauncherConfig> {
        moving->release();
        if (!complete) return std::nullopt;
        d.config.game_locations[id] = library;
        return d.config;
      });
  if (config) save_config(ctx, std::move(*config));
  if (!moved) kLogger.warn("Failed to move a game: " + moved.error().chain(), {{"game_id", id}});
  return moved;
}

}  // namespace halvolauncher::handlers::library

namespace halvolauncher::handlers::library {

void show_move_result(const HandlerContext& ctx, const std::filesystem::path& destination,
                      const std::optional<base::Error>& error) {
  auto w = ui::LibraryArea::of(ctx.main_window);
  if (!w) return;
  w->set_move_busy(false);
  w->set_move_install_dialog_visible(false);
  ctx.services->library_folders->refresh_main_library_folders();
  ctx.services->library->refresh_library_view(ctx.main_window, library_view(*ctx.app_state));
  using notices::NoticeKind;
  if (error)
    notices::show_notification(*ctx.notices, ctx.main_window, "Falha ao Mover Jogo",
                               failure_text(*error), "", NoticeKind::Error, notices::kLauncherIcon);
  else
    notices::show_notification(*ctx.notices, ctx.main_window, "Jogo Movido com Sucesso",
                               "Instalação transferida para " + destination.string(), "",
                               NoticeKind::Success, notices::kLauncherIcon);
}

void open_move_install_dialog(const SharedLibrary& lib, const HandlerContext& ctx,
                              const core::GameId& game_id) {
  if (move_blocked(ctx, game_id)) return;
  // The game's folder is looked up on disk: on the blocking pool, then the dialog opens on the
  // UI thread unless it was closed or opened again meanwhile.
  const std::uint64_t sequence = ++*lib->move_dialog;
  ctx.start_process_work([app_state = ctx.app_state, held = std::weak_ptr(lib->move_dialog),
                          weak = ctx.main_window, game_id, sequence] {
    auto [name, cfg] = app_state->with([&](AppStateData& d) {
      std::string found = game_id.str();
      for (const auto& g : d.catalog.games)
        if (g.id == game_id.str()) found = g.name;
      return std::pair{found, d.config};
    });
    auto dir = core::config::game_dir(cfg, game_id.str());
    std::string current = dir ? base::text::decode_utf8_lossy(dir->native()) : std::string();
    ui::post_to_area<ui::LibraryArea>(
        weak, [held, sequence, game_id, name = std::move(name),
               current = std::move(current)](const ui::LibraryArea& library) {
          auto openings = held.lock();
          if (!openings || *openings != sequence) return;
          library.set_move_game_id(game_id.str());
          library.set_move_game_name(name);
          library.set_move_current_path(current);
          library.set_move_busy(false);
          library.set_move_message("");
          library.set_move_install_dialog_visible(true);
        });
  });
}

void close_move_install_dialog(const SharedLibrary& lib, const HandlerContext& ctx) {
  ++*lib->move_dialog;
  if (auto library = ui::LibraryArea::of(ctx.main_window))
    library->set_move_install_dialog_visible(false);
}

void move_install_task(const HandlerContext& ctx, const core::GameId& game_id,
                       const fs::path& destination) {
  if (move_blocked(ctx, game_id)) return;
  if (auto library = ui::LibraryArea::of(ctx.main_window)) {
    library->set_move_busy(true);
    library->set_move_message(std::string(kMovingInstallText));
  }
  ctx.start_process_work([ctx, game_id, destination] {
    std::optional<base::Error> error;
    try {
      auto moved = move_game_install(ctx, game_id.str(), destination);
      if (!moved) error = moved.error();
    } catch (const std::exception& e) {
      // The job itself failed: the outcome still reaches the dialog.
      error = base::Error(std::string(kMoveJobFailedText) + e.what());
    }
    ui::post([ctx, destination, error] { show_move_result(ctx, destination, error); });
  });
}

void register_move_callbacks(const ui::LibraryArea& library, const SharedLibrary& lib,
                             const HandlerContext& ctx) {
  library.on_open_move_install_dialog([lib, ctx](const std::string& game_id) {
    open_move_install_dialog(lib, ctx, core::GameId(game_id));
  });
  library.on_close_move_install_dialog([lib, ctx] { close_move_install_dialog(lib, ctx); });
  library.on_move_install([ctx](const std::string& game_id, const std::string& destination) {
    move_install_task(ctx, core::GameId(game_id), fs::path(destination));
  });
}

}  // namespace halvolauncher::handlers::library
