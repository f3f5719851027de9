#include "handlers/library/move.h"

#include <system_error>

#include "context/notices.h"
#include "core/config/library.h"
#include "core/library/jobs.h"
#include "core/library/library.h"
#include "core/logging/logging.h"
#include "handlers/library/download.h"
#include "handlers/library/play.h"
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
  ctx.services->library->refresh_main_library_folders();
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

}  // namespace halvolauncher::handlers::library
