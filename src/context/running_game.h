#pragma once

// The game the launcher started and still runs: present in the application state exactly while
// a game process of this launcher is alive. The session writes it; presence, the SDK server and
// the game-notification listener read it.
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

}  // namespace halvolauncher
