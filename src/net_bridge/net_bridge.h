#pragma once

// The peer-to-peer bridge: the world that the running game hosts, friends' join requests that
// arrive as presence "p2p_signal" messages, and joining a friend's hosted world.
//
// One Bridge for the run, owned by start-up: the context (the shared state, the presence slot)
// set by init(), a shut-down flag and one hosted-game record. Every operation may be called from
// any thread; none waits on the network while holding a lock, and handle_signal never blocks
// the presence task.
//
// The bridge's sessions run under one account at a time: the running game's (the session it was
// launched under and still holds), else the signed-in one. Its friend checks, ICE servers and
// signals are that account's: while that account is signed in the signals go through the
// presence slot; once it has left the launcher (a switch or sign-out while its game runs) they go
// through a presence connection of the bridge's own under the game's session, opened when the
// game hosts or joins and closed with the game session. The slot's signals are then another
// account's and are dropped.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "context/handler_context.h"
#include "context/notices.h"
#include "core/auth/client.h"
#include "core/ids.h"
#include "core/p2p/session.h"
#include "core/presence/connection.h"
#include "core/presence/messages.h"
#include "core/runtime.h"
#include "game_session/types.h"

namespace halvolauncher::net_bridge {

inline constexpr std::string_view kLogTarget = "halvolauncher::net_bridge";

// Log texts.
inline constexpr std::string_view kHostingLog = "Game notified launcher it is hosting a world";
inline constexpr std::string_view kAcceptingLog = "P2P: accepting friends into the hosted game";
inline constexpr std::string_view kRefusingLog = core::p2p::kRefusingLog;

// Texts of refusals (shown to the user or sent to the peer).
inline constexpr std::string_view kHostingPresence = "Hospedando um mundo";
inline constexpr std::string_view kNotSignedIn = "faça login no HalvoLauncher";
inline constexpr std::string_view kNoPlatform = "HalvoLauncher sem conexão com a plataforma";
// A game's join whose session no running game holds any more (the game ended), or a join of the
// signed-in account while a game of another account runs.
inline constexpr std::string_view kNoGameOfAccount = "nenhum jogo em execução com esta conta";
inline constexpr std::string_view kNotInitialised = core::p2p::kNotInitialised;
inline constexpr std::string_view kNotAFriend = core::p2p::kNotAFriend;
inline constexpr std::string_view kTimedOut = core::p2p::kTimedOut;
inline constexpr std::string_view kNotHosting = core::p2p::kNotHosting;
inline constexpr std::string_view kWorldFull = core::p2p::kWorldFull;
inline constexpr std::string_view kNegotiationFailed = core::p2p::kNegotiationFailed;
inline constexpr std::string_view kJoinFailedLog = "Falha ao conectar via P2P: ";
inline constexpr std::string_view kJoinFailedTitle = "ERRO AO CONECTAR";
inline constexpr std::string_view kJoinFailedPrefix = "Não foi possível conectar ao mundo de ";
inline constexpr std::string_view kJoinFailedDetail =
    "Verifique se o amigo ainda está hospedando a partida.";

inline constexpr std::size_t kMaxHostingAddressBytes = 64;
// How long a join waits for the game account's own presence connection to come up.
inline constexpr std::chrono::milliseconds kGamePresenceWait{10'000};
// How long that connection stays open after the game session's end, for the sessions' "bye".
inline constexpr std::chrono::milliseconds kByeGrace{1'000};
// The longest platform text that a join's failure carries.
inline constexpr std::size_t kMaxPlatformReasonBytes = 200;

// The world that the running game hosts (net_bridge::hosted_game).
struct HostedGame {
  std::string game_id;
  std::string address;  // host:port as the game gave it
  bool operator==(const HostedGame&) const = default;
};

struct BridgeContext {
  SharedAppState state;
  PresenceSlot presence;
  // The core handle behind the presence slot, when it holds one.
  std::function<std::optional<core::presence::PresenceHandle>()> presence_handle;
  // Publishes the effective presence (handlers::friends::sync_effective_presence).
  std::function<void()> sync_presence;
  // The run's backend client, of the friend checks and the ICE server list: each takes the
  // client for the address the configuration holds at that moment.
  std::shared_ptr<core::auth::SharedClient> backend;
  // Where the friend checks and the ICE server list run, and the game account's own presence
  // connection; none = a thread of their own, and no connection of its own.
  core::runtime::Runtime* runtime = nullptr;
  // The settings of that connection (a test CA).
  core::presence::Settings presence_settings;
  // Only relayed candidates (every session through the TURN servers), and the session limits.
  bool relay_only = false;
  core::p2p::Limits limits;
};

// Refuses a friend's join request: logs and sends a "reject" signal with `reason`.
struct PeerSession {
  std::string peer_user_id;
  std::string game_id;
  std::string session_id;
};

// The account the bridge's sessions run under (see the top of this file).
struct BridgeAccount {
  std::string token;
  std::string user_id;
  bool signed_in = false;  // the signed-in account (its signals go through the presence slot)
  bool game = false;       // the running game's account
};

// Made with std::make_shared: the engine's callbacks hold the bridge weakly.
class Bridge : public std::enable_shared_from_this<Bridge> {
 public:
  // Stores the context; a second call replaces it.
  void init(BridgeContext context);
  // Sets the shut-down flag and ends every session.
  void shutdown();

  // The running game hosts a world at `address` (host:port with a numeric IPv4 address, a
  // bracketed IPv6 address or "localhost"; anything else is logged and ignored).
  void on_game_hosting(const std::string& game_id, const std::string& address);

  // The world the running game hosts, if any (hosted_game).
  std::optional<HostedGame> current_hosting();

  // The game session ended: forgets the hosted world, ends the game's sessions and closes the
  // game account's own presence connection.
  void end_game_session();

  // The account of `session_token` has left the launcher: while its running game hosts a world,
  // the world stays reachable through a presence connection under the game's session.
  void account_ended(const std::string& session_token);

  // The presence connection that carries what a game sends under `session_token` (its
  // invitations and typing notices): the presence slot's while that session is the signed-in
  // one; for the running game's session once its account has left the launcher, the bridge's own
  // connection under it (opened when none is, its messages queued until it is up). None for any
  // other session, offline, or once the bridge has shut down. Any thread; never blocks.
  std::optional<core::presence::PresenceHandle> presence_for_session(
      const std::string& session_token);

  // Presence routing hands every notification here; acts on "p2p_signal" and on an "error"
  // that names a session (the platform could not deliver that session's signal).
  void handle_signal(const core::presence::WsServerNotification& notification);

  // Joins a friend's hosted world of `game_id` as the signed-in account (the friends list, an
  // invitation: the game starts afterwards): the local address ("127.0.0.1:<port>") the joining
  // game is to connect to, or an error in Portuguese lower case. Blocking.
  base::Result<std::string> join_friend(const std::string& friend_user_id,
                                        const core::GameId& game_id);
  // The same for the running game (its SDK connection) under the session it holds,
  // `session_token`; kNoGameOfAccount when no running game holds it.
  base::Result<std::string> join_for_game(const std::string& friend_user_id,
                                          const core::GameId& game_id,
                                          const std::string& session_token);

  // An accepted "p2p" invitation (UI thread): on the blocking pool, joins the inviter's world
  // (`host_text` is the inviter's user id) and starts the game connected to it, naming the host
  // by `inviter_username`; a failure shows the held "ERRO AO CONECTAR" notice naming the friend
  // by `shown_name`.
  void join_from_invite(core::runtime::Runtime& runtime, const core::GameId& game_id,
                        const std::string& host_text, const std::string& inviter_username,
                        const std::string& shown_name, const SharedAppState& state,
                        ui::Weak<ui::MainWindow> main, notices::SharedNoticeBoard notices,
                        game_session::Host host);

  void send_reject(const PeerSession& session, std::string_view reason);

  // Counts of what the bridge's sessions dropped, and how many sessions are open.
  core::p2p::DropCounts drop_counts();
  std::size_t session_count();

 private:
  std::optional<BridgeContext> context();
  std::shared_ptr<core::p2p::Engine> engine();
  std::shared_ptr<core::p2p::Engine> make_engine(const BridgeContext& ctx);
  base::Result<std::string> join_as(const std::string& friend_user_id, const core::GameId& game_id,
                                    const std::function<bool(const BridgeAccount&)>& is_caller);
  // The presence connection that carries the account's signals, if any; `start`: opens the
  // bridge's own one under the account's session when the account is not signed in.
  std::optional<core::presence::PresenceHandle> presence_for(const BridgeContext& ctx,
                                                             const BridgeAccount& account,
                                                             bool start);
  // Sends a signal under the account (the bridge's own connection is used under its lock, so
  // that no copy of it is ever dropped by the thread of its handler).
  void send_as(const BridgeContext& ctx, const BridgeAccount& account, const std::string& to,
               const std::string& session_id, nlohmann::json payload);
  void handle_game_signal(const std::string& token,
                          const core::presence::WsServerNotification& notification);
  void dispatch_signal(const core::presence::WsServerNotification& notification);
  // Drops the bridge's own presence connection (outside the lock: its drop waits for its
  // handler); `after_byes`: once the signals the sessions' end queued have gone out.
  void close_game_presence(bool after_byes = false);

  std::mutex mutex_;
  std::optional<BridgeContext> context_;
  bool shut_down_ = false;
  std::optional<HostedGame> hosted_;
  std::shared_ptr<core::p2p::Engine> engine_;
  // The bridge's own presence connection and the session it runs under.
  struct GamePresence {
    std::string token;
    core::presence::PresenceHandle handle;
  };
  std::optional<GamePresence> game_presence_;
};
using SharedBridge = std::shared_ptr<Bridge>;

// Whether `address` reads as host:port (numeric IPv4, bracketed IPv6 or "localhost").
bool is_host_port(std::string_view address);

}  // namespace halvolauncher::net_bridge
