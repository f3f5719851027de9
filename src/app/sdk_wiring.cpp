#include "app/sdk_wiring.h"

#include "app/presence_link.h"
#include "core/auth/client.h"
#include "game_session/join.h"
#include "handlers/achievements/stats_jobs.h"
#include "lifecycle/lifecycle.h"
#include "net_bridge/net_bridge.h"

namespace halvolauncher::main {

std::optional<core::presence::PresenceHandle> core_presence(const PresenceSlot& slot) {
  if (!slot) return std::nullopt;
  auto held = slot->get();
  if (!held || !*held) return std::nullopt;
  if (auto* core = dynamic_cast<const CorePresence*>(held->get())) return core->handle();
  return std::nullopt;
}

void set_sdk_stats_jobs(sdk_server::SdkServerContext& ctx, core::runtime::Runtime& runtime,
                        notices::SharedNoticeBoard notices) {
  // The achievements jobs block on the backend: they run on the pool and answer through the
  // connection's reply channel.
  ctx.request_stats = [&runtime](sdk_server::StatsJob job) {
    runtime.spawn_blocking([job = std::move(job)] {
      handlers::achievements::answer_request_stats(
          core::auth::AuthClient(job.api_url), job.session_token, job.game_id, job.request_id,
          [reply = job.reply](halvo_sdk::ServerMessage message) {
            reply.send(std::move(message));
          });
    });
  };
  ctx.store_stats = [&runtime, notices](sdk_server::StatsJob job) {
    runtime.spawn_blocking([job = std::move(job), notices] {
      halvo_sdk::client::StoreStats batch;
      batch.request_id = job.request_id;
      batch.achievements = job.achievements;
      batch.stats = job.stats;
      handlers::achievements::answer_store_stats(
          core::auth::AuthClient(job.api_url), job.session_token, job.game_id, batch,
          [reply = job.reply](halvo_sdk::ServerMessage message) { reply.send(std::move(message)); },
          notices, job.main);
    });
  };
}

void register_sdk_services(Services& services, core::runtime::Runtime& runtime,
                           std::shared_ptr<lifecycle::Lifecycle> life,
                           notices::SharedNoticeBoard notices, SdkServerSlot server_slot,
                           net_bridge::SharedBridge bridge, std::function<void()> sync_presence) {
  services.start_sdk_server = [&runtime, life, notices, server_slot, bridge, sync_presence](
                                  const SharedAppState& state, const PresenceSlot& presence,
                                  ui::Weak<ui::MainWindow> main) {
    sdk_server::SdkServerContext ctx;
    ctx.runtime = &runtime;
    ctx.state = state;
    ctx.presence = presence;
    ctx.main = main;
    ctx.presence_handle = [presence] { return core_presence(presence); };
    ctx.restore = [life] {
      if (life) life->restore(std::nullopt);
    };
    ctx.sync_presence = sync_presence;
    set_sdk_stats_jobs(ctx, runtime, notices);
    ctx.on_game_hosting = [bridge](const std::string& game_id, const std::string& address) {
      bridge->on_game_hosting(game_id, address);
    };
    ctx.join_friend = [bridge](const std::string& friend_user_id, const core::GameId& game_id) {
      return bridge->join_friend(friend_user_id, game_id);
    };
    auto server = sdk_server::spawn_thread(std::move(ctx));
    notices->set_sdk_connection_probe(
        [state = server->state] { return state->connection_count(); });
    server_slot->set(server);
  };
  services.forward_presence_event =
      [server_slot](const core::presence::WsServerNotification& notification) {
        if (auto server = server_slot->get(); server && *server)
          sdk_server::forward_presence_event(*(*server)->state, notification);
      };
  services.net_bridge_handle_signal =
      [bridge](const core::presence::WsServerNotification& notification) {
        bridge->handle_signal(notification);
      };
  services.net_bridge_current_hosting = [bridge]() -> std::optional<std::string> {
    if (auto hosted = bridge->current_hosting()) return hosted->game_id;
    return std::nullopt;
  };
  services.net_bridge_join_friend = [bridge](const std::string& friend_user_id,
                                             const std::string& game_id) {
    return bridge->join_friend(friend_user_id, core::GameId(game_id));
  };
  services.net_bridge_init = [&runtime, bridge, sync_presence](const SharedAppState& state,
                                                               const PresenceSlot& presence) {
    net_bridge::BridgeContext ctx;
    ctx.runtime = &runtime;
    ctx.sync_presence = sync_presence;
    ctx.state = state;
    ctx.presence = presence;
    ctx.presence_handle = [presence] { return core_presence(presence); };
    ctx.backend = [state] {
      const std::string api = state->with([](AppStateData& d) { return d.config.api_url; });
      auto client = make_backend_client(api);
      return std::shared_ptr<const core::http::Client>(client, &client->http);
    };
    bridge->init(std::move(ctx));
  };
}

void register_sdk_session(Services& services, const HandlerContext& ctx,
                          const game_session::Host& host, SdkServerSlot server_slot,
                          net_bridge::SharedBridge bridge) {
  const SharedAppState state = ctx.app_state;
  host->end_sdk_session = [server_slot, bridge] {
    if (auto server = server_slot->get()) sdk_server::end_game_session(*server);
    bridge->end_game_session();
  };
  services.join_peer_game = [runtime = ctx.runtime, state, host, notices = ctx.notices, bridge](
                                const PendingInvite& invite, const std::string& host_text,
                                ui::Weak<ui::MainWindow> main) {
    bridge->join_from_invite(*runtime, invite.game_id, host_text, invite.from_username, state, main,
                             notices, host);
  };
  services.join_friend_game = [state, host](const std::string& game_id, const std::string& address,
                                            const std::string& host_username,
                                            ui::Weak<ui::MainWindow>) {
    game_session::join_friend_game(state, core::GameId(game_id), address, host_username, host);
  };
  services.join_server_game = [state, host](const PendingInvite& invite, ui::Weak<ui::MainWindow>) {
    game_session::join_friend_game(state, invite.game_id, invite.connect_string,
                                   invite.from_username, host);
  };
}

}  // namespace halvolauncher::main
