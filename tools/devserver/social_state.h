#pragma once

// State shared by the social areas (presence WebSocket, friends, chat, inbox): the connected
// presence sockets and the records the launcher reads. Everything here is used with
// State::mutex held.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state.h"

namespace devserver {

struct ChatMessage {
  std::string id;
  std::string sender_id;
  std::string recipient_id;
  std::string content;
  std::string created_at;
  bool read = false;
};

struct StoredNotification {
  std::string id;
  std::string user_id;
  std::string kind;
  std::string title;
  std::string body;
  std::optional<std::string> actor_username;
  std::string created_at;
  bool read = false;

  // As notifications.json of the data folder holds it.
  static constexpr auto json_record() {
    using S = StoredNotification;
    namespace r = records;
    return r::record<S>(
        "StoredNotification", r::field("id", &S::id), r::field("user_id", &S::user_id),
        r::field("kind", &S::kind), r::field("title", &S::title),
        r::field("body", &S::body).defaulted(), r::field("actor_username", &S::actor_username),
        r::field("created_at", &S::created_at), r::field("read", &S::read).defaulted());
  }
};

// One user blocking another, as blocks.json of the data folder holds it.
struct SeedBlock {
  std::string blocker_id;
  std::string blocked_id;

  static constexpr auto json_record() {
    using S = SeedBlock;
    namespace r = records;
    return r::record<S>("SeedBlock", r::field("blocker_id", &S::blocker_id),
                        r::field("blocked_id", &S::blocked_id));
  }
};

struct StoredAnnouncement {
  std::string id;
  std::string title;
  std::string body;
  std::string level;
  std::optional<std::string> game_id;
  std::string created_at;

  // As announcements.json of the data folder holds it.
  static constexpr auto json_record() {
    using S = StoredAnnouncement;
    namespace r = records;
    return r::record<S>("StoredAnnouncement", r::field("id", &S::id), r::field("title", &S::title),
                        r::field("body", &S::body).defaulted(),
                        r::field("level", &S::level).defaulted("info"),
                        r::field("game_id", &S::game_id), r::field("created_at", &S::created_at));
  }
};

// What one presence socket (one device of the user) publishes.
struct DevicePresence {
  std::string status;
  std::optional<std::string> current_game_id;
  std::optional<std::string> rich_presence;
  std::uint64_t set_at = 0;  // order of the last change among all devices
};

// A peer-to-peer session's signalling as the server routes it: the socket of each side that
// signalled in it, and the refusals of the target's sockets while none of them has taken it.
struct SignalRoute {
  std::string from_user_id;                           // who opened the session (its first signal)
  std::string to_user_id;                             // whom it was sent to
  std::weak_ptr<WebSocketPeer> from_socket;           // the opener's socket
  std::weak_ptr<WebSocketPeer> to_socket;             // the target's socket that took it, if any
  std::vector<std::weak_ptr<WebSocketPeer>> refused;  // the target's sockets that refused it
  std::optional<json> held_refusal;                   // the latest refusal, held back meanwhile
  std::uint64_t opened_at = 0;
};

struct Social {
  // User id -> open socket. Weak: the transport owns its connections, which must go before the
  // io_context does, while this state lives until the end of main.
  std::multimap<std::string, std::weak_ptr<WebSocketPeer>> sockets;
  // User id -> (the bearer session that opened it, socket): a user's other sessions.
  std::multimap<std::string, std::pair<std::string, std::weak_ptr<WebSocketPeer>>> session_sockets;
  // Each socket's own presence: a user is online while any of their sockets publishes a status
  // other than "offline", and shows the latest one published.
  std::map<std::weak_ptr<WebSocketPeer>, DevicePresence, std::owner_less<>> devices;
  std::uint64_t presence_changes = 0;
  // Session id -> its route; at most kMaxSignalRoutes, the oldest go first.
  std::map<std::string, SignalRoute> signal_routes;
  std::map<std::pair<std::string, std::string>, std::string> friendship_ids;
  std::vector<std::pair<std::string, std::string>> blocks;  // (blocker, blocked)
  std::vector<ChatMessage> chat;
  std::vector<StoredNotification> notifications;
  std::vector<StoredAnnouncement> announcements;          // oldest first
  std::map<std::string, std::size_t> announcements_seen;  // user id -> count read
};

Social& social(State& state);

// Closes the presence sockets opened with a session of `user_id` (only the one of `session` when
// given), as a backend does when it ends those sessions. Called with the state's lock held.
void close_session_sockets(State& state, const std::string& user_id,
                           const std::optional<std::string>& session = std::nullopt);

// The id of a friendship record, made on first use.
std::string friendship_id(State& state, const Friendship& f);
Friendship* find_friendship(State& state, const std::string& a, const std::string& b);
bool are_friends(State& state, const std::string& a, const std::string& b);
bool is_blocked(State& state, const std::string& blocker, const std::string& blocked);

// The status others see: "invisible" shows as "offline".
std::string visible_status(const User& u);

// Sends a notification frame to every presence socket of the user.
void push_to(State& state, const std::string& user_id, const json& notification);
// A presence_update of `u` to each connected accepted friend (and to u's own sockets).
void broadcast_presence(State& state, const User& u);

// Stores a notification for the user and pushes it as a "notification" frame.
void notify(State& state, const std::string& user_id, std::string kind, std::string title,
            std::string body, std::optional<std::string> actor_username);

json notification_json(const StoredNotification& n);
json announcement_json(const StoredAnnouncement& a);

}  // namespace devserver
