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

std::optional<std::string> session_token(const BridgeContext& ctx) {
  if (!ctx.state) return std::nullopt;
  return ctx.state->with([](AppStateData& d) { return d.config.auth_token; });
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
  o.current_user_id = [state = ctx.state]() -> std::string {
    if (!state) return {};
    return state->with([](AppStateData& d) {
      return d.config.auth_user ? d.config.auth_user->id : std::string();
    });
  };
  o.send_signal = [ctx](const std::string& to, const std::string& session, nlohmann::json payload) {
    if (auto handle = presence_of(ctx))
      core::presence::send_p2p_signal(*handle, to, session, std::move(payload));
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
}

void Bridge::send_reject(const PeerSession& session, std::string_view reason) {
  kLogger.warn(kRefusingLog,
               {{"peer", session.peer_user_id}, {"game_id", session.game_id}, {"reason", reason}});
  auto ctx = context();
  if (!ctx) return;
  auto handle = presence_of(*ctx);
  if (!handle) return;
  nlohmann::json payload = {{"type", "reject"}, {"reason", std::string(reason)}};
  core::presence::send_p2p_signal(*handle, session.peer_user_id, session.session_id,
                                  std::move(payload));
}

void Bridge::handle_signal(const core::presence::WsServerNotification& notification) {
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
  std::optional<BridgeContext> ctx;
  bool shut_down = false;
  {
    std::lock_guard lock(mutex_);
    ctx = context_;
    shut_down = shut_down_;
  }
  std::optional<std::string> token;
  if (ctx && ctx->state)
    token = ctx->state->with([](AppStateData& d) { return d.config.auth_token; });
  if (!token) return std::unexpected(fail(kNotSignedIn));
  auto handle = ctx ? presence_of(*ctx) : std::nullopt;
  if (!handle || !handle->connected()) return std::unexpected(fail(kNoPlatform));
  if (shut_down || !ctx->backend) return std::unexpected(fail(kNotInitialised));
  auto client = backend_of(*ctx);
  if (!client) return std::unexpected(fail(kNotInitialised));
  auto friends = core::social::friends::fetch_friends(*client, *token);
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
