/*
 * Joins the SDK server, the bridge, presence and the session host through small adapter classes
 * that mostly forward calls. register_sdk_services installs the bridge service, whose
 * start_sdk_server builds a context, spawns the server and publishes it in the shared slot. The
 * presence subscribers read that slot again for each event, so they may be created before the
 * server runs. register_sdk_session installs the joins and needs a session host that already
 * exists. The adapters share ownership of what they hold, except the runtime, which is held by
 * reference or raw pointer and has to outlive them.
 */
#include "app/sdk_wiring.h"

#include "app/presence_link.h"
#include "core/auth/client.h"
#include "game_session/join.h"
#include "handlers/achievements/stats_jobs.h"
#include "lifecycle/lifecycle.h"
#include "net_bridge/net_bridge.h"

namespace halvolauncher::main {

// Empty in four cases: a null slot pointer, a slot with nothing in it, a slot holding a null
// channel, and a channel that has no core handle of its own.
std::optional<core::presence::PresenceHandle> core_presence(const PresenceSlot& slot) {
  if (!slot) return std::nullopt;
  auto held = slot->get();
  // Two separate checks: the first asks whether the slot holds anything, the second whether the
  // channel in it is null.
  if (!held || !*held) return std::nullopt;
  return (*held)->core_handle();
}

namespace {

// The achievements jobs block on the backend; the SDK server runs them on the blocking pool as
// jobs of the connection and hands each answer on.
class AchievementsJobs final : public sdk_server::SdkStatsJobs {
 public:
  AchievementsJobs(notices::SharedNoticeBoard notices,
                   std::shared_ptr<core::auth::SharedClient> backend)
      : notices_(std::move(notices)), backend_(std::move(backend)) {}

  void request_stats(const sdk_server::StatsJob& job,
                     sdk_server::JobAnswers& answers) const override {
    // The shared pointer returned by client(job) is a temporary that lives until the end of this
    // full expression, so the dereferenced client stays valid for the whole blocking call.
    handlers::achievements::answer_request_stats(*client(job), job.session_token, job.game_id,
                                                 job.request_id, sink(answers));
  }
  void store_stats(const sdk_server::StatsJob& job,
                   sdk_server::JobAnswers& answers) const override {
    // The batch carries only the request id, the achievements and the stats; the session token and
    // the game id travel as separate arguments.
    halvo_sdk::client::StoreStats batch;
    batch.request_id = job.request_id;
    batch.achievements = job.achievements;
    batch.stats = job.stats;
    handlers::achievements::answer_store_stats(*client(job), job.session_token, job.game_id, batch,
                                               sink(answers), notices_, job.main);
  }

 private:
  // The shared client on the job's address.
  std::shared_ptr<const core::auth::AuthClient> client(const sdk_server::StatsJob& job) const {
    return backend_->on(job.api_url);
  }
  // The sink refers to the job's answers without owning them, so it must not be kept or called
  // after the answers object is gone.
  static handlers::achievements::ReplySink sink(sdk_server::JobAnswers& answers) {
    return [&answers](halvo_sdk::ServerMessage m) { answers.give(std::move(m)); };
  }
  notices::SharedNoticeBoard notices_;
  std::shared_ptr<core::auth::SharedClient> backend_;
};

// What the SDK server reaches of the launcher: the core handle behind the presence slot, the
// effective presence's publishing, the lifecycle's restore and the bridge.
class LauncherSdkHost final : public sdk_server::SdkServerHost {
 public:
  LauncherSdkHost(PresenceSlot presence, std::shared_ptr<lifecycle::Lifecycle> life,
                  std::function<void()> sync_presence, net_bridge::SharedBridge bridge)
      : presence_(std::move(presence)),
        life_(std::move(life)),
        sync_presence_(std::move(sync_presence)),
        bridge_(std::move(bridge)) {}

  std::optional<core::presence::PresenceHandle> presence_handle() const override {
    // Reads the slot on each call instead of keeping a handle, so a channel placed in the slot
    // after the server started is found as well.
    return core_presence(presence_);
  }
  std::optional<core::presence::PresenceHandle> presence_for_session(
      const std::string& session_token) const override {
    // Looks the presence up by session token through the bridge, whereas presence_handle() returns
    // the one in the launcher's slot.
    return bridge_->presence_for_session(session_token);
  }
  void sync_presence(const sdk_server::SdkServerContext& ctx) const override {
    // Without a callback the server's own publishing runs on the given context. With one, the
    // callback replaces it and the context is not used.
    if (!sync_presence_) return sdk_server::publish_own_presence(ctx);
    sync_presence_();
  }
  void restore() const override {
    if (life_) life_->restore(std::nullopt);
  }
  void on_game_hosting(const std::string& game_id, const std::string& address) const override {
    bridge_->on_game_hosting(game_id, address);
  }
  base::Result<std::string> join_friend(const std::string& friend_user_id,
                                        const core::GameId& game_id,
                                        const std::string& session_token) const override {
    return bridge_->join_for_game(friend_user_id, game_id, session_token);
  }

 private:
  PresenceSlot presence_;
  std::shared_ptr<lifecycle::Lifecycle> life_;
  std::function<void()> sync_presence_;
  net_bridge::SharedBridge bridge_;
};

}  // namespace

void set_sdk_stats_jobs(sdk_server::SdkServerContext& ctx, core::runtime::Runtime&,
                        notices::SharedNoticeBoard notices) {
  // Copies the shared backend pointer out of the context, so ctx.backend has to be set before this
  // call; a later assignment to it would not reach the jobs.
  ctx.stats = std::make_shared<const AchievementsJobs>(std::move(notices), ctx.backend);
}

namespace {

// The SDK server and the bridge: their start, the hosting and the joins. The server lands in the
// slot; the server's host and the bridge's closures hold the runtime, the
// lifecycle, the notice board and the bridge.
class BridgeWork final : public BridgeService {
 public:
  BridgeWork(core::runtime::Runtime& runtime, std::shared_ptr<lifecycle::Lifecycle> life,
             notices::SharedNoticeBoard notices, std::shared_ptr<core::auth::SharedClient> backend,
             SdkServerSlot server_slot, net_bridge::SharedBridge bridge,
             std::function<void()> sync_presence)
      : runtime_(runtime),
        life_(std::move(life)),
        notices_(std::move(notices)),
        backend_(std::move(backend)),
        server_slot_(std::move(server_slot)),
        bridge_(std::move(bridge)),
        sync_presence_(std::move(sync_presence)) {}

  void start_sdk_server(const SharedAppState& state, const PresenceSlot& presence,
                        ui::Weak<ui::MainWindow> main) override {
    sdk_server::SdkServerContext ctx;
    ctx.runtime = &runtime_;
    ctx.state = state;
    ctx.presence = presence;
    ctx.main = main;
    ctx.backend = backend_;
    // The host gets its own shares of the slot, the lifecycle and the bridge, so it does not
    // depend on this service staying alive.
    ctx.host = std::make_shared<const LauncherSdkHost>(presence, life_, sync_presence_, bridge_);
    // Belongs after ctx.backend is set, because the jobs copy it, and before the context is moved
    // into the server below.
    set_sdk_stats_jobs(ctx, runtime_, notices_);
    auto server = sdk_server::spawn_thread(std::move(ctx));
    // The probe captures the server's state pointer, not the server, and asks for the connection
    // count each time it is called.
    notices_->set_sdk_connection_probe(
        [state = server->state] { return state->connection_count(); });
    // From here on the presence subscriber finds the server and forwards events to it; events that
    // arrived earlier were not kept for the games.
    server_slot_->set(server);
  }

  void net_bridge_init(const SharedAppState& state, const PresenceSlot& presence) override {
    net_bridge::BridgeContext ctx;
    ctx.runtime = &runtime_;
    ctx.sync_presence = sync_presence_;
    ctx.state = state;
    ctx.presence = presence;
    // A closure and not a handle: the bridge gets whatever the slot holds at the moment it asks,
    // or nothing while the slot is empty.
    ctx.presence_handle = [presence] { return core_presence(presence); };
    ctx.backend = backend_;
    bridge_->init(std::move(ctx));
  }

  std::optional<std::string> net_bridge_current_hosting() override {
    // Only the game id of the hosting leaves the bridge here; no hosting gives an empty optional,
    // not an empty string.
    if (auto hosted = bridge_->current_hosting()) return hosted->game_id;
    return std::nullopt;
  }

  base::Result<std::string> net_bridge_join_friend(const std::string& friend_user_id,
                                                   const core::GameId& game_id) override {
    return bridge_->join_friend(friend_user_id, game_id);
  }

 private:
  core::runtime::Runtime& runtime_;
  std::shared_ptr<lifecycle::Lifecycle> life_;
  notices::SharedNoticeBoard notices_;
  std::shared_ptr<core::auth::SharedClient> backend_;
  SdkServerSlot server_slot_;
  net_bridge::SharedBridge bridge_;
  std::function<void()> sync_presence_;
};

// The joins of accepted invitations and of a friend's world, each starting a session through
// the session host.
class JoinWork final : public JoinService {
 public:
  JoinWork(const HandlerContext& ctx, game_session::Host host, net_bridge::SharedBridge bridge)
      : runtime_(ctx.runtime),
        state_(ctx.app_state),
        notices_(ctx.notices),
        host_(std::move(host)),
        bridge_(std::move(bridge)) {}

  void join_peer_game(const PendingInvite& invite, const std::string& host_text,
                      const std::string& shown_name, ui::Weak<ui::MainWindow> main) override {
    // Dereferences the runtime pointer taken from the context, so that must be non-null by the
    // time a peer invitation is accepted. The address comes from host_text, not from the
    // invitation's connect_string.
    bridge_->join_from_invite(*runtime_, invite.game_id, host_text, invite.from_username,
                              shown_name, state_, main, notices_, host_);
  }
  void join_friend_game(const core::GameId& game_id, const std::string& address,
                        const std::string& host_username, ui::Weak<ui::MainWindow>) override {
    game_session::join_friend_game(state_, game_id, address, host_username, host_);
  }
  void join_server_game(const PendingInvite& invite, ui::Weak<ui::MainWindow>) override {
    // Takes the same path as join_friend_game, with the invitation's connect_string as the address
    // and its sender as the host's name; the bridge has no part in it.
    game_session::join_friend_game(state_, invite.game_id, invite.connect_string,
                                   invite.from_username, host_);
  }

 private:
  core::runtime::Runtime* runtime_;
  SharedAppState state_;
  notices::SharedNoticeBoard notices_;
  game_session::Host host_;
  net_bridge::SharedBridge bridge_;
};

}  // namespace

// The order in the list is the order of the calls for one notification: first the connected games,
// then the bridge.
std::vector<PresenceSubscriber> sdk_presence_subscribers(SdkServerSlot server_slot,
                                                         net_bridge::SharedBridge bridge) {
  return {[server_slot = std::move(server_slot)](const PresenceEvent& event) {
            // The slot can be empty or hold a null server; in both cases the event is skipped for
            // the games, and the bridge's subscriber still gets it.
            if (auto server = server_slot->get(); server && *server)
              sdk_server::forward_presence_event(*(*server)->state, event.notification);
          },
          [bridge = std::move(bridge)](const PresenceEvent& event) {
            bridge->handle_signal(event.notification);
          }};
}

void register_sdk_services(Services& services, core::runtime::Runtime& runtime,
                           std::shared_ptr<lifecycle::Lifecycle> life,
                           notices::SharedNoticeBoard notices,
                           std::shared_ptr<core::auth::SharedClient> backend,
                           SdkServerSlot server_slot, net_bridge::SharedBridge bridge,
                           std::function<void()> sync_presence) {
  services.bridge = std::make_shared<BridgeWork>(runtime, std::move(life), std::move(notices),
                                                 std::move(backend), std::move(server_slot),
                                                 std::move(bridge), std::move(sync_presence));
}

void register_sdk_session(Services& services, const HandlerContext& ctx,
                          const game_session::Host& host, net_bridge::SharedBridge bridge) {
  // The joins keep a share of the host. The host made in session_host.cpp refers back to the
  // services only weakly, so the two do not keep each other alive.
  services.joins = std::make_shared<JoinWork>(ctx, host, std::move(bridge));
}

}  // namespace halvolauncher::main
