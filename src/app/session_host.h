#pragma once

// The game session's host built from the launcher's shared state: the session reads and writes
// the AppState under its mutex (the running game with its IPC token), takes its play lease from
// the AppState's jobs owner, shows its panel only while its game is the selected one, saves through
// the context's save queue, and reaches the main window only through ui::post and its weak handle.
// A game that starts or exits changes what its properties window allows; its end re-checks the
// selected game in the library, reloads its achievements, syncs the presence and ends the SDK
// server's and the bridge's side of the session. Start-up builds one host; every session shares it
// and its cloud-save gate.

#include <optional>

#include "app/sdk_wiring.h"
#include "context/handler_context.h"
#include "core/http.h"
#include "game_session/types.h"
#include "net_bridge/net_bridge.h"

namespace halvolauncher::main {

// The icon of the session's notices (cloud saves).
inline constexpr std::string_view kSessionNoticeIcon = "☁";

// The SDK server and the bridge whose side of a session ends with it.
struct SessionSdk {
  SdkServerSlot server;
  net_bridge::SharedBridge bridge;
};

// Any thread may use the returned host. `http` carries extra settings of the session's backend
// calls (a test CA) and of the library's re-check; without `sdk` no SDK session ends.
game_session::Host make_session_host(const HandlerContext& ctx, core::http::ClientOptions http = {},
                                     std::optional<SessionSdk> sdk = std::nullopt);

// The running game's side of an account's end and start (GameService) on the session host: an
// ending account's overlay host ends, its revoke waits for the sessions that hold its token, and
// a signed-in account's pending uploads are made; a world the ended account's game hosts stays
// reachable through `bridge` (none: no bridge).
std::shared_ptr<GameService> make_game_service(const HandlerContext& ctx, game_session::Host host,
                                               SdkServerSlot sdk_server,
                                               net_bridge::SharedBridge bridge = nullptr);

}  // namespace halvolauncher::main
