#pragma once

// Start-up wiring of the library: its service (the library view, the catalog reload, the
// selected game's status check) and the main window's library and downloads callbacks.

#include "context/handler_context.h"
#include "core/http.h"
#include "core/ids.h"
#include "game_session/types.h"
#include "handlers/library/library.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {

// The library's service: the view (then the library pictures through `pictures`), the catalog
// reload and the selected game's status check with other HTTP settings. It holds the library's
// shared state, which holds the services weakly.
class LibraryWork final : public LibraryService {
 public:
  LibraryWork(const HandlerContext& ctx, std::shared_ptr<PicturesService> pictures,
              core::http::ClientOptions http = {});
  void refresh_library_view(const ui::Weak<ui::MainWindow>& main, const LibraryView& view) override;
  void reload_catalog(const SharedAppState& state, ui::Weak<ui::MainWindow> main) override;
  void refresh_selected_game(const core::http::ClientOptions& http) override;

 private:
  SharedLibrary lib_;
  std::shared_ptr<PicturesService> pictures_;
};

// Sets services.library to a LibraryWork with services.pictures. `ctx.services` must point
// at `services`.
void register_services(Services& services, const HandlerContext& ctx,
                       core::http::ClientOptions http = {});

// The handlers, one per callback (UI thread).
void select_game(const SharedLibrary& lib, const core::GameId& game_id);
void play_game(const SharedLibrary& lib, const HandlerContext& ctx, const game_session::Host& host,
               const core::http::ClientOptions& http);
void open_game_folder(const SharedLibrary& lib, const HandlerContext& ctx);
void uninstall_game(const SharedLibrary& lib);
void verify_selected_game(const SharedLibrary& lib);
void refresh_library(const SharedLibrary& lib,
                     const std::shared_ptr<self_update::SelfUpdate>& updates);

// Registers the main window's library and downloads callbacks: select_game, play_game (by the
// selected game's state; Ready launches through `host`), start_download, toggle_download_pause,
// cancel_download, open_game_folder, uninstall_game, recheck_selected_game, open_downloads_page,
// refresh_library and the move dialog's (move.h).
void register_callbacks(const ui::LibraryArea& library, const HandlerContext& ctx,
                        game_session::Host host, core::http::ClientOptions http = {});

// A start from the download queue: the game becomes the selected one on the library page, its
// status check runs, and the download starts once its plan is stored.
void start_queued(const SharedLibrary& lib, const core::GameId& game_id);

}  // namespace halvolauncher::handlers::library
