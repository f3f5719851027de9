#pragma once

// Start-up's wiring of the game SDK server and the peer-to-peer bridge: the bridge service
// that starts them, the session host's end of a game's SDK session, the legacy port's hosting
// hook and the joins of accepted invitations.

#include <memory>
#include <vector>

#include "context/handler_context.h"
#include "context/presence_event.h"
#include "game_session/types.h"
#include "net_bridge/net_bridge.h"
#include "sdk_server/sdk_server.h"

namespace halvolauncher::main {

// The running SDK server, once start_sdk_server has run (UI thread sets it; any thread reads).
using SdkServerSlot = SharedSlot<sdk_server::SharedServer>;

// The core handle behind the presence slot (start-up's CorePresence), if it holds one.
std::optional<core::presence::PresenceHandle> core_presence(const PresenceSlot& slot);

// Sets the context's stats jobs to the achievements jobs, which block on the backend through the
// context's shared client (the SDK server runs them on the blocking pool) and answer through the
// job's answers; unlocks become notices. The runtime is not used.
void set_sdk_stats_jobs(sdk_server::SdkServerContext& ctx, core::runtime::Runtime& runtime,
                        notices::SharedNoticeBoard notices);

// Sets services.bridge: start_sdk_server, net_bridge_init, the hosting and the friend's join. It
// holds the runtime, the lifecycle, the notice
// board, the shared backend client (the SDK server's calls) and the bridge; the server lands in
// `server_slot`.
// `sync_presence` publishes the effective presence after a game's rich presence or hosting changes.
void register_sdk_services(Services& services, core::runtime::Runtime& runtime,
                           std::shared_ptr<lifecycle::Lifecycle> life,
                           notices::SharedNoticeBoard notices,
                           std::shared_ptr<core::auth::SharedClient> backend,
                           SdkServerSlot server_slot, net_bridge::SharedBridge bridge,
                           std::function<void()> sync_presence);

// The games' and the bridge's subscribers of the presence fan-out, which take every accepted
// notification as the server sent it: the running SDK server's copy for the connected games (none
// before start_sdk_server), then the bridge's (it acts on p2p signals only).
std::vector<PresenceSubscriber> sdk_presence_subscribers(SdkServerSlot server_slot,
                                                         net_bridge::SharedBridge bridge);

// services.joins (accepted invitations, the friends' join), which start a session through `host`.
void register_sdk_session(Services& services, const HandlerContext& ctx,
                          const game_session::Host& host, net_bridge::SharedBridge bridge);

}  // namespace halvolauncher::main
