#include <algorithm>
#include <atomic>
#include <chrono>
#include <type_traits>
#include <utility>

#include "core/logging/logging.h"
#include "core/random_token.h"
#include "core/social/friends.h"
#include "game_session/process.h"
#include "platform/executable.h"
#include "sdk_server/connection.h"
#include "sdk_server/dispatcher.h"
#include "sdk_server/record_bounds.h"
#include "sdk_server/sdk_server.h"

namespace halvolauncher::sdk_server {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};
namespace sm = halvo_sdk::server;
namespace presence = core::presence;

constexpr std::chrono::milliseconds kOverlayTermGrace{5'000};

}  // namespace

// ---- presence pushes -----------------------------------------------------------------------

void forward_presence_event(SdkServerState& state,
                            const presence::WsServerNotification& notification) {
  if (state.connection_count() == 0) return;
  const auto me = state.user_id();
  namespace in = presence::incoming;
  std::optional<halvo_sdk::ServerMessage> push = std::visit(
      [&](const auto& n) -> std::optional<halvo_sdk::ServerMessage> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, in::GameInvite>) {
          return sm::GameInvite{n.from_username, n.game_id, n.game_name, n.connect_string};
        } else if constexpr (std::is_same_v<N, in::PresenceUpdate>) {
          return sm::FriendPresence{n.user_id, n.status, n.current_game_id, n.rich_presence};
        } else if constexpr (std::is_same_v<N, in::FriendRequestReceived> ||
                             std::is_same_v<N, in::FriendRequestAccepted>) {
          return sm::FriendsChanged{};
        } else if constexpr (std::is_same_v<N, in::DirectMessage>) {
          return sm::ChatReceived{{n.id, n.sender_id, n.sender_display_name, n.recipient_id,
                                   n.content, me.has_value() && *me == n.sender_id, n.created_at}};
        } else if constexpr (std::is_same_v<N, in::UserTyping>) {
          return sm::Typing{n.sender_id, n.is_typing};
        } else {
          return std::nullopt;
        }
      },
      notification);
  if (!push) return;
  // Another user's texts, cut before the one line every game shares is written.
  bound_texts(*push);
  state.push(*push);
}

void invite_friend(const core::auth::AuthClient& client,
                   const std::optional<presence::PresenceHandle>& presence,
                   const std::string& user_id, const std::string& game_id,
                   const std::string& session_token, const SharedAppState& state,
                   SdkServerState* server_state) {
  const auto log = [&](core::logging::Level level, std::string_view message,
                       core::logging::Fields fields) {
    if (server_state == nullptr) return kLogger.log(level, message, fields);
    auto& limiter = level == core::logging::Level::info ? server_state->info_limiter()
                                                        : server_state->warn_limiter();
    limiter.log(message, fields);
  };
  auto friends = core::social::friends::fetch_friends(client, session_token);
  if (!friends) {
    log(core::logging::Level::warn, kInviteFailedLog, {{"error", friends.error().chain()}});
    return;
  }
  const auto it = std::find_if(friends->begin(), friends->end(), [&](const auto& f) {
    return f.user_id == user_id && f.friendship_status == "accepted";
  });
  if (it == friends->end()) {
    log(core::logging::Level::warn, kInviteNotFriendLog, {{"user_id", user_id}});
    return;
  }
  struct Me {
    std::string id;
    std::string game_name;
  };
  // The inviter is the account of the session, the running game's even after a switch.
  const Me me = state->with([&](AppStateData& d) {
    Me m;
    const auto& game = d.running_game;
    if (game && game->session_token == session_token && game->user)
      m.id = game->user->id;
    else if (d.config.auth_token == session_token && d.config.auth_user)
      m.id = d.config.auth_user->id;
    m.game_name = game ? game->title : game_id;
    return m;
  });
  if (!presence || me.id.empty()) {
    log(core::logging::Level::warn, kInviteNoAccountLog, {{"game_id", game_id}});
    return;
  }
  presence::send_invite(*presence, it->username, game_id, me.game_name, "p2p:" + me.id);
  log(core::logging::Level::info, kInviteSentLog, {{"to", it->username}, {"game_id", game_id}});
}

// ---- the overlay UI host -------------------------------------------------------------------

base::Result<std::string> random_hex(std::size_t n) { return core::random_token::random_hex(n); }

namespace {

using Clock = std::chrono::steady_clock;

// A host that ended other than with status 0 (128 + a signal: it crashed or was killed) is
// worth a warning: the host shares the log, and its own crash line names no process.
core::logging::Level ended_level(int status) {
  return status == 0 ? core::logging::Level::info : core::logging::Level::warn;
}

// The host in the slot has ended (reaped): empties the slot and sets when the next may start.
// Under the overlay lock.
void overlay_ended(SdkServerState& state, std::chrono::milliseconds first_delay, int status) {
  auto& slot = state.overlay();
  auto& restarts = state.overlay_restarts();
  const auto now = Clock::now();
  if (now - slot->started < kOverlayShortRun)
    restarts.delay = restarts.delay.count() == 0
                         ? first_delay
                         : std::min(restarts.delay * 2, first_delay * kOverlayRestartDelayGrowth);
  else
    restarts.delay = std::chrono::milliseconds(0);
  restarts.not_before = now + restarts.delay;
  kLogger.log(ended_level(status), kOverlayEndedLog,
              {{"pid", slot->process->pid()},
               {"status", status},
               {"restart_delay_ms", restarts.delay.count()}});
  slot.reset();
}

// Waits for the host's end on a thread of its own and reaps it at once, so no ended host is left
// a zombie; the slot is emptied unless the host has left it already (the session's end).
bool watch_overlay_host(const SharedServer& server,
                        const std::shared_ptr<platform::process::Child>& process) {
  return start_thread([weak = std::weak_ptr<SdkServerState>(server->state), process,
                       first_delay = server->context.overlay_restart_delay] {
    std::optional<int> status;
    while (!(status = process->wait_for(std::chrono::hours(1)))) {
    }
    auto state = weak.lock();
    if (!state) return;
    std::lock_guard lock(state->overlay_mutex());
    if (state->overlay() && state->overlay()->process == process)
      overlay_ended(*state, first_delay, *status);
  });
}

}  // namespace

base::Result<OverlayHost> spawn_overlay_ui_host(const SharedServer& server,
                                                const std::string& ipc_token,
                                                const std::string& game_id) {
  auto& state = *server->state;
  const SdkServerContext& ctx = server->context;
  // The account is checked outside the overlay lock (never nested with the AppState lock); an
  // account that ends between the check and the lock is seen in the count of account ends.
  std::uint64_t ends_before = 0;
  {
    std::lock_guard lock(state.overlay_mutex());
    ends_before = state.overlay_account_ends();
  }
  const bool own_account = ctx.state && ctx.state->with([](AppStateData& d) {
    return d.running_game && d.running_game->session_token && d.config.auth_token &&
           d.running_game->session_token == d.config.auth_token;
  });
  std::lock_guard lock(state.overlay_mutex());
  if (!own_account || state.overlay_account_ends() != ends_before)
    return std::unexpected(base::Error(std::string(kOverlayAccountGone)));
  auto& slot = state.overlay();
  if (slot && slot->process) {
    const auto status = slot->process->wait_for(std::chrono::milliseconds(0));
    if (!status) return *slot;
    // Ended before its watcher noticed.
    overlay_ended(state, ctx.overlay_restart_delay, *status);
  }
  slot.reset();
  if (Clock::now() < state.overlay_restarts().not_before)
    return std::unexpected(base::Error(std::string(kOverlayRestartWait)));

  auto suffix = random_hex(8);
  if (!suffix) return std::unexpected(suffix.error());
  auto token = random_hex(32);
  if (!token) return std::unexpected(token.error());
  platform::process::SpawnOptions options;
  if (ctx.overlay_program.empty()) {
    auto self = platform::executable::running();
    if (!self) return std::unexpected(self.error());
    options.program = self->string();
    options.args = {"--overlay-ui-host"};
  } else {
    options.program = ctx.overlay_program.string();
    options.args = ctx.overlay_args;
  }
  OverlayHost host{"halvolauncher-ui-" + *suffix, *token, nullptr, Clock::now()};
  const std::string sdk_endpoint =
      ctx.endpoint.empty() ? game_session::sdk_endpoint_name() : ctx.endpoint;
  options.env = {{"HALVO_SDK_ENDPOINT", sdk_endpoint},
                 {"HALVO_LAUNCHER_IPC_TOKEN", ipc_token},
                 {"HALVO_GAME_ID", game_id},
                 {"HALVO_UI_ENDPOINT", host.endpoint},
                 {"HALVO_UI_TOKEN", host.token}};
  auto child = platform::process::spawn(options);
  if (!child) return std::unexpected(child.error());
  host.process = std::make_shared<platform::process::Child>(std::move(*child));
  kLogger.info(kOverlayStartedLog, {{"pid", host.process->pid()}});
  slot = host;
  if (!watch_overlay_host(server, host.process)) {
    // A host nobody would reap is not kept.
    slot.reset();
    host.process->kill();
    host.process->wait_for(kOverlayTermGrace);
    return std::unexpected(base::Error(std::string(kOverlayNoWatcher)));
  }
  return host;
}

namespace {

// Ends and reaps a host taken out of the slot.
void end_host(std::optional<OverlayHost> host) {
  if (!host || !host->process) return;
  host->process->terminate();
  auto status = host->process->wait_for(kOverlayTermGrace);
  if (!status) {
    host->process->kill();
    status = host->process->wait_for(kOverlayTermGrace);
  }
  if (status)
    kLogger.log(ended_level(*status), kOverlayEndedLog,
                {{"pid", host->process->pid()}, {"status", *status}});
}

}  // namespace

void end_game_session(const SharedServer& server) {
  server->state->clear_connections();
  std::optional<OverlayHost> host;
  {
    std::lock_guard lock(server->state->overlay_mutex());
    host = std::exchange(server->state->overlay(), std::nullopt);
    server->state->overlay_restarts() = {};
  }
  end_host(std::move(host));
}

void end_overlay_host(const SharedServer& server) {
  std::optional<OverlayHost> host;
  {
    std::lock_guard lock(server->state->overlay_mutex());
    ++server->state->overlay_account_ends();
    host = std::exchange(server->state->overlay(), std::nullopt);
  }
  end_host(std::move(host));
}

// ---- presence ------------------------------------------------------------------------------

namespace {

// The first call of one of the unwired host's members in the process logs it.
void host_not_wired(std::atomic<bool>& logged, std::string_view member) {
  if (!logged.exchange(true, std::memory_order_relaxed))
    kLogger.warn("SDK server host member called before start-up wired it", {{"member", member}});
}

std::atomic<bool> presence_logged{false};
std::atomic<bool> session_presence_logged{false};
std::atomic<bool> sync_logged{false};
std::atomic<bool> restore_logged{false};
std::atomic<bool> hosting_logged{false};
std::atomic<bool> join_logged{false};

class UnwiredSdkHost final : public SdkServerHost {
 public:
  std::optional<presence::PresenceHandle> presence_handle() const override {
    host_not_wired(presence_logged, "presence_handle");
    return std::nullopt;
  }
  std::optional<presence::PresenceHandle> presence_for_session(const std::string&) const override {
    host_not_wired(session_presence_logged, "presence_for_session");
    return std::nullopt;
  }
  void sync_presence(const SdkServerContext&) const override {
    host_not_wired(sync_logged, "sync_presence");
  }
  void restore() const override { host_not_wired(restore_logged, "restore"); }
  void on_game_hosting(const std::string&, const std::string&) const override {
    host_not_wired(hosting_logged, "on_game_hosting");
  }
  base::Result<std::string> join_friend(const std::string&, const core::GameId&,
                                        const std::string&) const override {
    host_not_wired(join_logged, "join_friend");
    return std::unexpected(base::Error("rede P2P não inicializada"));
  }
};

}  // namespace

std::shared_ptr<const SdkServerHost> unwired_sdk_host() {
  return std::make_shared<const UnwiredSdkHost>();
}

void publish_own_presence(const SdkServerContext& ctx) {
  auto handle = ctx.host->presence_handle();
  if (!handle) return;
  const auto own = ctx.state->with([](AppStateData& d) {
    std::optional<presence::PresenceActivity> activity;
    if (d.running_game)
      activity = presence::PresenceActivity{d.running_game->game_id.str(), d.running_game->title,
                                            d.running_game->rich_presence,
                                            presence_app_id(d.running_game->app_id)};
    return presence::own_presence(d.config.persona_status, d.config.offline_mode, activity);
  });
  presence::send_set_presence(*handle, own.status, own.game_id, own.app_id, own.rich_presence);
}

}  // namespace halvolauncher::sdk_server
