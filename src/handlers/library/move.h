#pragma once

// Moving a game's installation to another configured library folder. The copy runs without the
// AppState lock while the game is marked as moving (nothing launches, downloads, verifies,
// uninstalls or moves it meanwhile); the new place is recorded in game_locations afterwards.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "context/handler_context.h"

namespace halvolauncher::handlers::library {

inline constexpr std::string_view kInvalidDestinationText = "Pasta de destino inválida.";
inline constexpr std::string_view kNotInstalledAtSourceText =
    "O jogo não se encontra instalado no diretório de origem.";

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

}  // namespace halvolauncher::handlers::library
