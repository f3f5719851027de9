#pragma once

// Joining a friend's hosted game: the game is made the selected one and, when it is installed,
// started as an ordinary session that is told where to connect ("+connect <address>" on its
// command line, HALVO_SERVER and HALVO_JOIN_HOST in its environment). The address is handed on
// unchanged and never passes through a shell.

#include <string>
#include <string_view>

#include "context/app_state.h"
#include "game_session/types.h"

namespace halvolauncher::game_session {

inline constexpr std::string_view kNotInstalledLog = "Cannot join game: game not installed";
inline constexpr std::string_view kJoiningLog = "Launching game connecting to friend server";
inline constexpr std::string_view kJoinRunningTitle = "Jogo em execução";
inline constexpr std::string_view kJoinRunningPrefix = "Conectado a ";

// Under the AppState lock: selects the game and builds its join request, all but the install
// folder; none (logged) when its id is unusable. It touches no disk: installed_join_request
// resolves the folder and checks that the game is installed after releasing the lock.
std::optional<LaunchRequest> join_request(AppStateData& data, const core::GameId& game_id,
                                          const std::string& server_address,
                                          const std::string& host_name);

// Selects the game and builds its join request under the lock, then resolves the game's folder
// and reads its installed marker after releasing it; none (logged) when the game is not
// installed or its id is unusable.
std::optional<LaunchRequest> installed_join_request(const SharedAppState& state,
                                                    const core::GameId& game_id,
                                                    const std::string& server_address,
                                                    const std::string& host_name);

// Any thread that may post to the UI: false when the game is not installed (nothing started);
// true when the launch was handed to launch_game (which may still refuse it).
bool join_friend_game(const SharedAppState& state, const core::GameId& game_id,
                      const std::string& server_address, const std::string& host_name,
                      const Host& host);

}  // namespace halvolauncher::game_session
