#pragma once

// One game's properties window: opening (one window per game for the run, refilled at every
// opening), the Geral tab (launch options, console, logs folder), the installed files (location,
// size on disk, version, free space, browse, verify and move) and the Betas tab (the branch
// list, access codes and the version choice). UI thread only; the size walk and the backend
// requests run on the runtime and post their answers through a weak window handle.
//
// The block reason (blocked_reason) of verify, move and the version choice is the games' jobs
// owner's refusal of a move (core::library::GameJobs: "close the game" while it runs or is being
// launched, "wait" while a job holds its folders). The open windows follow it by themselves: the
// owner's change hook, pointed here by register_callbacks, posts one refresh at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/handler_context.h"
#include "core/http.h"
#include "ui/windows/game_settings_window.h"
#include "ui/windows/library_area.h"

namespace halvolauncher::handlers::game_settings {

inline constexpr std::string_view kSavedText = "Configurações salvas.";
// The same with the console option on while no terminal shows the launcher's output.
inline constexpr std::string_view kSavedWithoutTerminalText =
    "Configurações salvas. Sem um terminal aberto, a saída do jogo fica só no log abaixo.";
inline constexpr std::string_view kInvalidOptionsPrefix = "Opções inválidas: ";
inline constexpr std::string_view kSaveFailedPrefix = "Não foi possível salvar: ";
inline constexpr std::string_view kMeasuringText = "Calculando...";
inline constexpr std::string_view kSignInForBetasText = "Entre na sua conta para ver as betas.";
inline constexpr std::string_view kLoadBetasFailedPrefix = "Não foi possível carregar as betas: ";

// "<free> livres de <total>" of the volume that holds `folder`; empty when unknown.
std::string free_space_text(const std::filesystem::path& folder);
// Creates the folder (with its parents; errors ignored) and opens it in the file manager.
void open_folder(const std::filesystem::path& folder, const HandlerContext& ctx);

struct WindowEntry;
// The properties windows of a run (the window state service's `properties`): one per game, kept for
// the run once created. UI thread only.
struct PropertiesWindows {
  std::map<std::string, std::shared_ptr<WindowEntry>> windows;
};

// Opens the properties window of the game: creates it at the first request (logging
// "Falha ao criar GameSettingsWindow: " when it cannot be), else shows the existing one, restored
// and on its tab when it is showing, on "Geral" otherwise. Every opening refills the window.
void show_game_settings_window(const core::GameId& game_id, const HandlerContext& ctx,
                               core::http::ClientOptions http = {});

// The game's window, when one was created (for tests).
std::optional<ui::GameSettingsWindow> game_settings_window(const HandlerContext& ctx,
                                                           const core::GameId& game_id);

// LibraryArea::on_open_game_properties, and the games' jobs owner's change hook: every change of
// what holds a game refreshes the windows' block reasons (one post while one is on its way).
void register_callbacks(const ui::LibraryArea& library, const HandlerContext& ctx,
                        core::http::ClientOptions http = {});

}  // namespace halvolauncher::handlers::game_settings
