#include "net_bridge/net_bridge.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>
#include <type_traits>

#include "base/text.h"
#include "core/game_link/legacy_port.h"
#include "core/logging/logging.h"
#include "core/social/friends.h"
#include "game_session/join.h"
#include "platform/ice.h"
#include "ui/post.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::net_bridge {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};

base::Error fail(std::string_view text) { return base::Error(std::string(text)); }

// The platform's text as the join's failure: at most kMaxPlatformReasonBytes, cut at a
// character boundary (the rest of a character cut short goes too).
std::string cut_reason(std::string_view text) {
  if (text.size() <= kMaxPlatformReasonBytes) return std::string(text);
  std::size_t end = kMaxPlatformReasonBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

bool is_ipv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const auto dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3) return false;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size() || value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

std::optional<core::presence::PresenceHandle> presence_of(const BridgeContext& ctx) {
  if (!ctx.presence_handle) return std::nullopt;
  return ctx.presence_handle();
}

// The account the bridge's sessions run under: the running game's, else the signed-in one.
std::optional<BridgeAccount> account_of(const BridgeContext& ctx) {
  if (!ctx.state) return std::nullopt;
  return ctx.state->with([](AppStateData& d) -> std::optional<BridgeAccount> {
    if (d.running_game && d.running_game->session_token)
      return BridgeAccount{*d.running_game->session_token,
                           d.running_game->user ? d.running_game->user->id : std::string(),
                           d.config.auth_token == d.running_game->session_token, true};
    if (!d.config.auth_token) return std::nullopt;
    return BridgeAccount{*d.config.auth_token,
                         d.config.auth_user ? d.config.auth_user->id : std::string(), true, false};
  });
}

std::optional<std::string> session_token(const BridgeContext& ctx) {
  auto account = account_of(ctx);
  if (!account) return std::nullopt;
  return account->token;
}

// What the game account's own connection publishes: the running game, as the slot's would.
struct GamePresenceStart {
  std::string api_url;
  core::presence::OwnPresence own;
  bool offline = false;
};

GamePresenceStart game_presence_start(const BridgeContext& ctx) {
  return ctx.state->with([](AppStateData& d) {
    std::optional<core::presence::PresenceActivity> activity;
    if (d.running_game) {
      std::optional<std::int32_t> app_id;
      if (d.running_game->app_id > 0 && d.running_game->app_id <= 0x7fffffff)
        app_id = static_cast<std::int32_t>(d.running_game->app_id);
      activity =
          core::presence::PresenceActivity{d.running_game->game_id.str(), d.running_game->title,
                                           d.running_game->rich_presence, app_id};
    }
    return GamePresenceStart{
        d.config.api_url,
        core::presence::own_presence(d.config.persona_status, d.config.offline_mode, activity),
        d.config.offline_mode};
  });
}

// The shared client for the configured address; none in a context without one.
std::shared_ptr<const core::auth::AuthClient> backend_of(const BridgeContext& ctx) {
  if (!ctx.backend) return nullptr;
  if (!ctx.state) return ctx.backend->current();
  const std::string api_url = ctx.state->with([](AppStateData& d) { return d.config.api_url; });
  return ctx.backend->on(api_url);
}

}  // namespace

std::optional<BridgeContext> Bridge::context() {
  std::lock_guard lock(mutex_);
  if (shut_down_) return std::nullopt;
  return context_;
}

std::shared_ptr<core::p2p::Engine> Bridge::engine() {
  std::lock_guard lock(mutex_);
  if (shut_down_) return nullptr;
  return engine_;
}

// The engine's view of the context: signals through the presence slot, the hosted record,
// the friend list and ICE servers from the backend.
std::shared_ptr<core::p2p::Engine> Bridge::make_engine(const BridgeContext& ctx) {
  core::p2p::EngineOptions o;
  o.relay_only = ctx.relay_only;
  o.limits = ctx.limits;
  o.current_user_id = [ctx]() -> std::string {
    auto account = account_of(ctx);
    return account ? account->user_id : std::string();
  };
  o.send_signal = [ctx, weak = weak_from_this()](const std::string& to, const std::string& session,
                                                 nlohmann::json payload) {
    auto bridge = weak.lock();
    auto account = account_of(ctx);
    if (bridge)
      bridge->send_as(ctx, account.value_or(BridgeAccount{}), to, session, std::move(payload));
  };
  // A refused join goes out through send_reject, which logs it with the game and sends the
  // refusal unless the bridge has been shut down.
  o.refuse_join = [weak = weak_from_this()](const std::string& peer, const std::string& game_id,
                                            const std::string& session_id,
                                            std::string_view reason) {
    if (auto bridge = weak.lock())
      bridge->send_reject(PeerSession{peer, game_id, session_id}, reason);
  };
  o.hosted_world = [weak = weak_from_this()]() -> std::optional<core::p2p::HostedWorld> {
    auto bridge = weak.lock();
    if (!bridge) return std::nullopt;
    auto hosted = bridge->current_hosting();
    if (!hosted) return std::nullopt;
    return core::p2p::HostedWorld{hosted->game_id, hosted->address};
  };
  o.is_friend = [ctx](const std::string& user_id) {
    auto token = session_token(ctx);
    auto client = backend_of(ctx);
    if (!token || !client) return false;
    auto friends = core::social::friends::fetch_friends(*client, *token);
    if (!friends) {
      kLogger.warn("P2P: cannot check the friend list", {{"error", friends.error().chain()}});
      return false;
    }
    return std::any_of(friends->begin(), friends->end(), [&](const auto& f) {
      return f.user_id == user_id && f.friendship_status == "accepted";
    });
  };
  o.ice_servers = [ctx]() -> std::vector<core::p2p::IceServer> {
    auto token = session_token(ctx);
    auto client = backend_of(ctx);
    if (!token || !client) return {};
    auto servers = core::p2p::fetch_ice_servers(client->http, *token);
    if (!servers) {
      kLogger.warn("P2P: no ICE servers; using host candidates only",
                   {{"error", servers.error().chain()}});
      return {};
    }
    return *servers;
  };
  o.run_blocking = [runtime = ctx.runtime](std::function<void()> fn) {
    if (runtime)
      runtime->spawn_blocking(std::move(fn));
    else
      std::thread(std::move(fn)).detach();
  };
  return core::p2p::Engine::create(std::move(o));
}

bool is_host_port(std::string_view address) {
  if (!core::game_link::is_host_port(address)) return false;
  const std::string_view host = address.substr(0, address.rfind(':'));
  if (host.starts_with('[')) return true;
  return host == "localhost" || is_ipv4(host);
}

void Bridge::init(BridgeContext ctx) {
  auto fresh = make_engine(ctx);
  std::shared_ptr<core::p2p::Engine> old;
  {
    std::lock_guard lock(mutex_);
    context_ = std::move(ctx);
    shut_down_ = false;
    old = std::exchange(engine_, std::move(fresh));
  }
  if (old) old->close();
}

void Bridge::shutdown() {
  std::shared_ptr<core::p2p::Engine> old;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    hosted_.reset();
    old = std::move(engine_);
  }
  if (old) old->close();
  close_game_presence(true);
}

core::p2p::DropCounts Bridge::drop_counts() {
  std::lock_guard lock(mutex_);
  return engine_ ? engine_->drops() : core::p2p::DropCounts{};
}

std::size_t Bridge::session_count() {
  std::lock_guard lock(mutex_);
  return engine_ ? engine_->session_count() : 0;
}

void Bridge::on_game_hosting(const std::string& game_id, const std::string& address) {
  if (address.size() > kMaxHostingAddressBytes || !is_host_port(address)) {
    kLogger.warn("Ignored a hosting address that is not host:port", {{"game_id", game_id}});
    return;
  }
  auto ctx = context();
  {
    std::lock_guard lock(mutex_);
    hosted_ = HostedGame{game_id, address};
  }
  kLogger.info(kHostingLog, {{"game_id", game_id}, {"address", address}});
  if (ctx && ctx->state) {
    const bool running = ctx->state->with([&](AppStateData& d) {
      if (!d.running_game || d.running_game->game_id.str() != game_id) return false;
      d.running_game->rich_presence = std::string(kHostingPresence);
      return true;
    });
    if (running && ctx->sync_presence) ctx->sync_presence();
    // Friends reach the world of a game whose account has left through its own connection.
    if (auto account = account_of(*ctx); account && account->game && !account->signed_in)
      presence_for(*ctx, *account, true);
  }
  kLogger.info(kAcceptingLog, {{"game_id", game_id}});
}

std::optional<HostedGame> Bridge::current_hosting() {
  std::lock_guard lock(mutex_);
  return hosted_;
}

void Bridge::end_game_session() {
  std::shared_ptr<core::p2p::Engine> running;
  {
    std::lock_guard lock(mutex_);
    hosted_.reset();
    running = engine_;
  }
  if (running) running->end_all();
  close_game_presence(true);
}

void Bridge::send_reject(const PeerSession& session, std::string_view reason) {
  kLogger.warn(kRefusingLog,
               {{"peer", session.peer_user_id}, {"game_id", session.game_id}, {"reason", reason}});
  auto ctx = context();
  if (!ctx) return;
  nlohmann::json payload = {{"type", "reject"}, {"reason", std::string(reason)}};
  send_as(*ctx, account_of(*ctx).value_or(BridgeAccount{}), session.peer_user_id,
          session.session_id, std::move(payload));
}

void Bridge::send_as(const BridgeContext& ctx, const BridgeAccount& account, const std::string& to,
                     const std::string& session_id, nlohmann::json payload) {
  // While the bridge's own connection is open, the sessions are its account's (the game's end
  // closes it after their "bye").
  {
    std::lock_guard lock(mutex_);
    if (game_presence_) {
      core::presence::send_p2p_signal(game_presence_->handle, to, session_id, std::move(payload));
      return;
    }
  }
  if (!account.signed_in) return;
  if (auto handle = presence_of(ctx))
    core::presence::send_p2p_signal(*handle, to, session_id, std::move(payload));
}

std::optional<core::presence::PresenceHandle> Bridge::presence_for(const BridgeContext& ctx,
                                                                   const BridgeAccount& account,
                                                                   bool start) {
  if (account.signed_in) {
    // The account is back in the slot: a second connection of it would leave it open which one
    // the platform hands the signals to.
    if (start) close_game_presence();
    return presence_of(ctx);
  }
  {
    std::lock_guard lock(mutex_);
    if (game_presence_ && game_presence_->token == account.token) return game_presence_->handle;
    if (!start || shut_down_ || ctx.runtime == nullptr || !ctx.state) return std::nullopt;
  }
  const auto how = game_presence_start(ctx);
  if (how.offline) return std::nullopt;
  auto handle = core::presence::start(
      *ctx.runtime, how.api_url, account.token, how.own.status,
      [weak = weak_from_this(), token = account.token](core::presence::WsServerNotification n) {
        if (auto bridge = weak.lock()) bridge->handle_game_signal(token, n);
      },
      ctx.presence_settings);
  core::presence::send_set_presence(handle, how.own.status, how.own.game_id, how.own.app_id,
                                    how.own.rich_presence);
  kLogger.info("P2P: signalling under the running game's account, which has left the launcher");
  std::optional<GamePresence> replaced;
  std::optional<core::presence::PresenceHandle> kept;
  {
    std::lock_guard lock(mutex_);
    if (game_presence_ && game_presence_->token == account.token) {
      kept = game_presence_->handle;  // another caller opened one meanwhile; this one goes
      replaced = GamePresence{account.token, std::move(handle)};
    } else if (!shut_down_) {
      replaced = std::exchange(game_presence_, GamePresence{account.token, handle});
      kept = std::move(handle);
    } else {
      replaced = GamePresence{account.token, std::move(handle)};
    }
  }
  return kept;
}

void Bridge::close_game_presence(bool after_byes) {
  std::optional<GamePresence> old;
  {
    std::lock_guard lock(mutex_);
    if (!game_presence_) return;
    if (after_byes) {
      // The sessions' "bye" signals are queued on the "p2p" thread, and a connection's close
      // drops what it has not written yet: it closes there once they have had time to go out.
      platform::ice::post_after(
          kByeGrace, [weak = weak_from_this(), token = game_presence_->token] {
            auto self = weak.lock();
            if (!self) return;
            std::optional<GamePresence> gone;
            {
              std::lock_guard lock(self->mutex_);
              if (self->game_presence_ && self->game_presence_->token == token)
                gone = std::exchange(self->game_presence_, std::nullopt);
            }
          });
      return;
    }
    old = std::exchange(game_presence_, std::nullopt);
  }
}

void Bridge::account_ended(const std::string& session_token) {
  auto ctx = context();
  if (!ctx) return;
  {
    std::lock_guard lock(mutex_);
    if (!hosted_) return;
  }
  auto account = account_of(*ctx);
  if (!account || !account->game || account->signed_in || account->token != session_token) return;
  presence_for(*ctx, *account, true);
}

std::optional<core::presence::PresenceHandle> Bridge::presence_for_session(
    const std::string& session_token) {
  auto ctx = context();
  if (!ctx || !ctx->state || session_token.empty()) return std::nullopt;
  const bool signed_in =
      ctx->state->with([&](AppStateData& d) { return d.config.auth_token == session_token; });
  if (signed_in) return presence_of(*ctx);
  auto account = account_of(*ctx);
  if (!account || !account->game || account->signed_in || account->token != session_token)
    return std::nullopt;
  return presence_for(*ctx, *account, true);
}

void Bridge::handle_signal(const core::presence::WsServerNotification& notification) {
  // The slot's signals are the signed-in account's: while the bridge serves a game of another
  // account, they are not its own.
  if (!std::holds_alternative<core::presence::incoming::P2pSignal>(notification) &&
      !std::holds_alternative<core::presence::incoming::Error>(notification))
    return;
  auto ctx = context();
  auto account = ctx ? account_of(*ctx) : std::nullopt;
  if (!account || !account->signed_in) {
    kLogger.debug("P2P: a signal of an account the bridge does not serve now");
    return;
  }
  dispatch_signal(notification);
}

void Bridge::handle_game_signal(const std::string& token,
                                const core::presence::WsServerNotification& notification) {
  auto ctx = context();
  auto account = ctx ? account_of(*ctx) : std::nullopt;
  if (!account || account->signed_in || account->token != token) return;
  dispatch_signal(notification);
}

void Bridge::dispatch_signal(const core::presence::WsServerNotification& notification) {
  // The platform's answer to a signal it could not deliver ends the join that sent it.
  if (const auto* error = std::get_if<core::presence::incoming::Error>(&notification)) {
    if (!error->session_id) return;
    if (auto running = engine())
      running->undeliverable(*error->session_id, cut_reason(error->message));
    return;
  }
  const auto* signal = std::get_if<core::presence::incoming::P2pSignal>(&notification);
  if (signal == nullptr) return;
  auto running = engine();
  if (!running) {
    kLogger.debug("P2P: signal while the bridge is not running", {{"from", signal->from_user_id}});
    return;
  }
  running->handle_signal(signal->from_user_id, signal->session_id, signal->payload);
}

base::Result<std::string> Bridge::join_friend(const std::string& friend_user_id,
                                              const core::GameId& game_id) {
  SharedAppState state;
  {
    std::lock_guard lock(mutex_);
    if (context_) state = context_->state;
  }
  std::optional<std::string> signed_in;
  if (state) signed_in = state->with([](AppStateData& d) { return d.config.auth_token; });
  if (!signed_in) return std::unexpected(fail(kNotSignedIn));
  return join_as(friend_user_id, game_id,
                 [&](const BridgeAccount& account) { return account.token == *signed_in; });
}

base::Result<std::string> Bridge::join_for_game(const std::string& friend_user_id,
                                                const core::GameId& game_id,
                                                const std::string& session_token) {
  return join_as(friend_user_id, game_id, [&](const BridgeAccount& account) {
    return account.game && account.token == session_token;
  });
}

base::Result<std::string> Bridge::join_as(
    const std::string& friend_user_id, const core::GameId& game_id,
    const std::function<bool(const BridgeAccount&)>& is_caller) {
  std::optional<BridgeContext> ctx;
  bool shut_down = false;
  {
    std::lock_guard lock(mutex_);
    ctx = context_;
    shut_down = shut_down_;
  }
  auto account = ctx ? account_of(*ctx) : std::nullopt;
  if (!account) return std::unexpected(fail(kNotSignedIn));
  if (!is_caller(*account)) return std::unexpected(fail(kNoGameOfAccount));
  const std::string token = account->token;
  auto handle = presence_for(*ctx, *account, !shut_down);
  // The game account's own connection may be coming up.
  const auto deadline = std::chrono::steady_clock::now() + kGamePresenceWait;
  while (handle && !account->signed_in && !handle->connected() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!handle || !handle->connected()) return std::unexpected(fail(kNoPlatform));
  if (shut_down || !ctx->backend) return std::unexpected(fail(kNotInitialised));
  auto client = backend_of(*ctx);
  if (!client) return std::unexpected(fail(kNotInitialised));
  auto friends = core::social::friends::fetch_friends(*client, token);
  if (!friends) return std::unexpected(friends.error());
  const bool is_friend = std::any_of(friends->begin(), friends->end(), [&](const auto& f) {
    return f.user_id == friend_user_id && f.friendship_status == "accepted";
  });
  if (!is_friend) return std::unexpected(fail(kNotAFriend));
  auto running = engine();
  if (!running) return std::unexpected(fail(kNotInitialised));
  return running->join(friend_user_id, game_id.str());
}

void Bridge::join_from_invite(core::runtime::Runtime& runtime, const core::GameId& game_id,
                              const std::string& host_text, const std::string& inviter_username,
                              const std::string& shown_name, const SharedAppState& state,
                              ui::Weak<ui::MainWindow> main, notices::SharedNoticeBoard notices,
                              game_session::Host host) {
  runtime.spawn_blocking([=, self = shared_from_this()] {
    auto address = self->join_friend(host_text, game_id);
    if (!address) {
      const std::string text = address.error().message();
      kLogger.error(std::string(kJoinFailedLog) + text);
      // Held, as the friends list's join holds its failure: no pushed notice covers it.
      ui::post([notices, main, shown_name, text] {
        notices::show_held_notification(*notices, main, kJoinFailedTitle,
                                        std::string(kJoinFailedPrefix) + shown_name + ": " + text,
                                        kJoinFailedDetail, notices::NoticeKind::Error, "❌");
      });
      return;
    }
    game_session::join_friend_game(state, game_id, *address, inviter_username, host);
  });
}

}  // namespace halvolauncher::net_bridge
