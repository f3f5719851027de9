#pragma once

// The game the launcher started and still runs, present in the application state exactly while
// that process is alive; or a game an earlier launcher left running, present while its own
// account is signed in (with no session: this launcher serves none of its connections). The
// session writes it; presence, the SDK server and the game-notification listener read it.
//
// Lifetime: one game process. Only the AppState holds it; a reader copies it under the lock and
// keeps the copy no longer than the work it does.

#include <cstdint>
#include <optional>
#include <string>

#include "core/auth/records.h"
#include "core/ids.h"

namespace halvolauncher {

struct RunningGame {
  core::GameId game_id;
  std::string ipc_token;  // handed to the game; the legacy port compares HOSTING lines with it
  std::string title = {};
  std::optional<std::string> rich_presence = {};  // none: presence shows "Jogando " and the title
  std::uint64_t app_id = 0;
  // The account the game was launched under (none: nobody was signed in): the game's SDK
  // connections are served under its session to the game's end, whoever is signed in by then.
  std::optional<std::string> session_token = {};
  std::optional<core::auth::AuthUserInfo> user = {};
  bool operator==(const RunningGame&) const = default;
};

// Whether the signed-in account's own presence and invitations show the game: never a game
// launched under another account, which keeps playing under its own session.
inline bool shown_under(const RunningGame& game,
                        const std::optional<core::auth::AuthUserInfo>& signed_in) {
  return !game.user || (signed_in && signed_in->id == game.user->id);
}

}  // namespace halvolauncher
