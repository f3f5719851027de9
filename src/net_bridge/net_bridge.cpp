#include "net_bridge/net_bridge.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <type_traits>

#include "core/friends.h"
#include "core/game_link/legacy_port.h"
#include "core/logging.h"
#include "core/text.h"
#include "handlers/library/join.h"
#include "ui/post.h"

namespace halvolauncher::net_bridge {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};

core::Error fail(std::string_view text) { return core::Error(std::string(text)); }

// The bridge's process-wide slot.
struct BridgeSlot {
  std::mutex mutex;
  std::optional<BridgeContext> context;
  bool shut_down = false;
  std::optional<HostedGame> hosted;
};

BridgeSlot& bridge_slot() {
  static BridgeSlot slot;
  return slot;
}

std::optional<BridgeContext> context() {
  auto& slot = bridge_slot();
  std::lock_guard lock(slot.mutex);
  if (slot.shut_down) return std::nullopt;
  return slot.context;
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

}  // namespace

bool is_host_port(std::string_view address) {
  if (!core::game_link::is_host_port(address)) return false;
  const std::string_view host = address.substr(0, address.rfind(':'));
  if (host.starts_with('[')) return true;
  return host == "localhost" || is_ipv4(host);
}

void init(BridgeContext ctx) {
  auto& slot = bridge_slot();
  std::lock_guard lock(slot.mutex);
  slot.context = std::move(ctx);
  slot.shut_down = false;
}

void shutdown() {
  auto& slot = bridge_slot();
  std::lock_guard lock(slot.mutex);
  slot.shut_down = true;
  slot.hosted.reset();
}

void on_game_hosting(const std::string& game_id, const std::string& address) {
  if (address.size() > kMaxHostingAddressBytes || !is_host_port(address)) {
    kLogger.warn("Ignored a hosting address that is not host:port", {{"game_id", game_id}});
    return;
  }
  auto ctx = context();
  {
    auto& slot = bridge_slot();
    std::lock_guard lock(slot.mutex);
    slot.hosted = HostedGame{game_id, address};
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

std::optional<HostedGame> current_hosting() {
  auto& slot = bridge_slot();
  std::lock_guard lock(slot.mutex);
  return slot.hosted;
}

void end_game_session() {
  auto& slot = bridge_slot();
  std::lock_guard lock(slot.mutex);
  slot.hosted.reset();
}

void send_reject(const PeerSession& session, std::string_view reason) {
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

void handle_signal(const core::presence::WsServerNotification& notification) {
  const auto* signal = std::get_if<core::presence::incoming::P2pSignal>(&notification);
  if (signal == nullptr) return;
  if (!signal->payload.is_object() || !signal->payload.contains("type") ||
      !signal->payload["type"].is_string()) {
    kLogger.warn("P2P: dropped a signal that does not read", {{"from", signal->from_user_id}});
    return;
  }
  if (signal->payload["type"] != "offer") return;
  std::string game_id;
  if (signal->payload.contains("game_id") && signal->payload["game_id"].is_string())
    game_id = signal->payload["game_id"].get<std::string>();
  const PeerSession session{signal->from_user_id, game_id, signal->session_id};
  const auto hosted = current_hosting();
  if (!hosted || hosted->game_id != game_id) return send_reject(session, kNotHosting);
  // The relay transport is not part of this build: the join cannot be negotiated.
  send_reject(session, kNegotiationFailed);
}

core::Result<std::string> join_friend(const std::string& friend_user_id,
                                      const std::string& game_id) {
  auto& slot = bridge_slot();
  std::optional<BridgeContext> ctx;
  bool shut_down = false;
  {
    std::lock_guard lock(slot.mutex);
    ctx = slot.context;
    shut_down = slot.shut_down;
  }
  std::optional<std::string> token;
  if (ctx && ctx->state)
    token = ctx->state->with([](AppStateData& d) { return d.config.auth_token; });
  if (!token) return std::unexpected(fail(kNotSignedIn));
  auto handle = ctx ? presence_of(*ctx) : std::nullopt;
  if (!handle || !handle->connected()) return std::unexpected(fail(kNoPlatform));
  if (shut_down || !ctx->backend) return std::unexpected(fail(kNotInitialised));
  auto client = ctx->backend();
  if (!client) return std::unexpected(fail(kNotInitialised));
  auto friends = core::friends::fetch_friends(*client, *token);
  if (!friends) return std::unexpected(friends.error());
  const bool is_friend = std::any_of(friends->begin(), friends->end(), [&](const auto& f) {
    return f.user_id == friend_user_id && f.friendship_status == "accepted";
  });
  if (!is_friend) return std::unexpected(fail(kNotAFriend));
  kLogger.warn("P2P: the relay transport is not part of this build", {{"game_id", game_id}});
  return std::unexpected(fail(kNotInitialised));
}

void join_from_invite(core::runtime::Runtime& runtime, const std::string& game_id,
                      const std::string& host_text, const std::string& inviter_username,
                      const SharedAppState& state, ui::Weak<ui::MainWindow> main,
                      handlers::window::SharedNoticeBoard notices, game_session::Host host) {
  runtime.spawn_blocking([=] {
    auto address = join_friend(host_text, game_id);
    if (!address) {
      const std::string text = address.error().message();
      kLogger.error(std::string(kJoinFailedLog) + text);
      ui::post_to(main, [notices, inviter_username, text](const ui::MainWindow& w) {
        handlers::window::show_notification(
            *notices, w, kJoinFailedTitle,
            std::string(kJoinFailedPrefix) + inviter_username + ": " + text, kJoinFailedDetail,
            handlers::window::NoticeKind::error, "❌");
      });
      return;
    }
    handlers::library::join_friend_game(state, game_id, *address, inviter_username, host);
  });
}

}  // namespace halvolauncher::net_bridge
