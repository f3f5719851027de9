#pragma once

// The peer-to-peer sessions of one user: joining a friend's hosted world and accepting friends
// into the world this user's game hosts, each session an ICE connection whose datagrams are
// sealed (core/p2p/seal.h), signalled through the presence channel (core/p2p/signal.h).
//
// The joiner sends "offer" with its ICE credentials and X25519 key, then trickles "candidate"
// lines; the host answers with "answer" and its own candidates, or "reject" with a reason.
// Once connected, the joiner's side listens on 127.0.0.1 for the joining game (the first local
// source that sends is the game; other sources are dropped) and the host's side talks to the
// hosted address. Every game datagram is sealed and sent over ICE; every authentic datagram
// from the peer goes to the game. "bye", an ICE failure after connecting, the connect time-out
// and the idle limit end a session on both sides.
//
// Threads: signals, agents and timers run on the "p2p" thread (platform/ice.h). Once a session's
// game socket is open, the game's datagrams are sealed on that socket's reader thread and sent
// together after each read; the peer's are opened on the "p2p" thread as the agent receives them
// and sent to the game together when the loop's turn ends. handle_signal hands the signal over
// and returns; join blocks its caller until the session connects or fails.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "core/p2p/signal.h"
#include "platform/ice.h"

namespace halvolauncher::core::p2p {

inline constexpr std::string_view kLogTarget = "halvolauncher::core::p2p";

// Texts of refusals and failures (sent to the peer or shown to the user).
inline constexpr std::string_view kNotAFriend = "este usuário não está na sua lista de amigos";
inline constexpr std::string_view kTimedOut = "não foi possível conectar ao amigo (tempo esgotado)";
inline constexpr std::string_view kNotHosting = "não está hospedando este jogo";
inline constexpr std::string_view kWorldFull = "o mundo está cheio";
inline constexpr std::string_view kNegotiationFailed = "falha na negociação P2P";
inline constexpr std::string_view kNotInitialised = "rede P2P não inicializada";
inline constexpr std::string_view kRefusingLog = "P2P: refusing friend's join request";

struct Limits {
  std::size_t sessions_per_world = 8;
  std::size_t max_datagram = 1400;
  std::chrono::milliseconds connect_timeout{20'000};
  std::chrono::milliseconds idle_timeout{60'000};
};

struct HostedWorld {
  std::string game_id;
  std::string address;  // host:port of the game's world
};

struct EngineOptions {
  std::string self_user_id;
  // When set, the signed-in user's id at the time of each session (instead of self_user_id).
  std::function<std::string()> current_user_id;
  // Sends a signal's payload to a user through the presence channel; never blocks.
  std::function<void(const std::string& target_user_id, const std::string& session_id,
                     nlohmann::json payload)>
      send_signal;
  // Refuses a friend's join (offer) with a reason: when set, it logs and sends the refusal
  // instead of the engine's own log and send_signal.
  std::function<void(const std::string& peer_user_id, const std::string& game_id,
                     const std::string& session_id, std::string_view reason)>
      refuse_join;
  // The world this user's game hosts, if any. While it hosts none, an offer gets no answer: the
  // account's other launcher that hosts answers it.
  std::function<std::optional<HostedWorld>()> hosted_world;
  // Whether the user is an accepted friend (blocking: a backend call); asked for every offer
  // received and, when set, for every join.
  std::function<bool(const std::string& user_id)> is_friend;
  // The STUN/TURN servers to use (blocking: a backend call); empty = host candidates only.
  std::function<std::vector<IceServer>()> ice_servers;
  // Runs blocking work off the presence task and the "p2p" thread.
  std::function<void(std::function<void()>)> run_blocking;
  // Keeps only relayed candidates (every datagram goes through TURN).
  bool relay_only = false;
  // The only local addresses the agents use (numeric); empty = every interface.
  std::vector<std::string> local_addresses;
  Limits limits;
};

// Counts of what the sessions dropped.
struct DropCounts {
  std::uint64_t unauthentic = 0;  // forged, tampered or cut datagrams
  std::uint64_t replayed = 0;     // a repeated counter or one older than the window
  std::uint64_t foreign = 0;      // local datagrams from a source that is not the game
  std::uint64_t oversized = 0;    // game datagrams over the size limit
  std::uint64_t bad_signals = 0;  // signals that did not read or came from the wrong user
};

class Engine : public std::enable_shared_from_this<Engine> {
 public:
  static std::shared_ptr<Engine> create(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // A received "p2p_signal": its sender (filled by the server), session id and payload.
  void handle_signal(const std::string& from_user_id, const std::string& session_id,
                     const nlohmann::json& payload);
  // The platform could not deliver a signal of `session_id` (the peer is not connected): a join
  // of that session still negotiating ends at once with `reason`; anything else is ignored.
  void undeliverable(const std::string& session_id, std::string_view reason);
  // Joins the friend's hosted world of `game_id`: "127.0.0.1:<port>" for the joining game, or
  // kNotAFriend, the host's reason, kTimedOut or kNegotiationFailed.
  base::Result<std::string> join(const std::string& friend_user_id, const std::string& game_id);
  // Ends every session with "bye"; later joins and offers are refused.
  void close();
  // Ends every session with "bye" (the game session ended); the engine stays usable.
  void end_all();

  std::size_t session_count() const;
  DropCounts drops() const;

 private:
  explicit Engine(EngineOptions options);
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace halvolauncher::core::p2p
