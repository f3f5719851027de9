#pragma once

// The one rule for a game's file operations (verify, move, uninstall, branch switch): why they
// are refused now, or nothing. Under the AppState lock (the caller holds it); the jobs' part is
// the owner's (core::library::GameJobs).

#include <string>
#include <string_view>

#include "context/app_state.h"
#include "core/library/jobs.h"

namespace halvolauncher::handlers::game_settings {

inline constexpr std::string_view kCloseGameText =
    "Feche o jogo para verificar ou mover os arquivos.";
inline constexpr std::string_view kWaitForWorkText = core::library::kWaitForWorkText;

// kCloseGameText while the game runs or is being launched; kWaitForWorkText while it has a
// download, a verification or a move under way; empty otherwise.
std::string maintenance_block_reason(const AppStateData& data, std::string_view game_id);

// maintenance_block_reason, and kWaitForWorkText while the game has a paused or interrupted
// download (its staging folder is in use): the library page's verify and uninstall.
std::string library_block_reason(const AppStateData& data, std::string_view game_id);

}  // namespace halvolauncher::handlers::game_settings
