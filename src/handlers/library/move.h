#pragma once

// Moving a game's installation to another configured library folder: the main window's move
// dialog (its opening, its close) and its task, the move itself and its result. The copy runs
// without the AppState lock while the game is marked as moving (nothing launches, downloads,
// verifies, uninstalls or moves it meanwhile); the new place is recorded in game_locations
// afterwards.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/ids.h"
#include "handlers/library/library.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::library {

inline constexpr std::string_view kInvalidDestinationText = "Pasta de destino inválida.";
inline constexpr std::string_view kNotInstalledAtSourceText =
    "O jogo não se encontra instalado no diretório de origem.";
inline constexpr std::string_view kMovingInstallText = "Movendo arquivos da instalação... Aguarde.";
inline constexpr std::string_view kMoveJobFailedText = "Erro ao executar migração de arquivos: ";

// Blocking (run it on the blocking pool). Refuses a destination that is not a configured library
// folder or is the folder that holds the game, and a game whose files are in use (the block
// rule's text). When only deleting the old folder fails, the game is recorded at the complete
// copy and that error is returned.
base::Status move_game_install(const HandlerContext& ctx, std::string_view game_id,
                               const std::filesystem::path& destination);

}  // namespace halvolauncher::handlers::library

namespace halvolauncher::handlers::library {

// UI thread, after a move: closes the dialog, refreshes the library-folder rows
// (refresh_main_library_folders) and the library view with the selected game's label, and shows the
// outcome notice ("Jogo Movido com Sucesso" or "Falha ao Mover Jogo" with the error's own message).
void show_move_result(const HandlerContext& ctx, const std::filesystem::path& destination,
                      const std::optional<base::Error>& error);

// The move dialog for a game: its name, current folder, idle and shown. While the game runs,
// downloads, verifies or moves, the dialog stays closed and the main window's notice card says
// why ("Falha ao Mover Jogo"); the move likewise. The folder is looked up on the blocking pool and
// the dialog opens on the UI thread after, unless it was closed (or opened again) meanwhile.
void open_move_install_dialog(const SharedLibrary& lib, const HandlerContext& ctx,
                              const core::GameId& game_id);
void close_move_install_dialog(const SharedLibrary& lib, const HandlerContext& ctx);
// UI thread: marks the dialog busy and moves the game's installation on the blocking pool; the
// outcome closes the dialog and shows its notice.
void move_install_task(const HandlerContext& ctx, const core::GameId& game_id,
                       const std::filesystem::path& destination);

// LibraryArea::on_open_move_install_dialog, on_close_move_install_dialog and on_move_install,
// sharing `lib` (library's register_callbacks).
void register_move_callbacks(const ui::LibraryArea& library, const SharedLibrary& lib,
                             const HandlerContext& ctx);

}  // namespace halvolauncher::handlers::library
