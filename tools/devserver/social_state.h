#pragma once

// State shared by the social areas (presence WebSocket, friends, chat, inbox): the connected
// presence sockets and the records the launcher reads. Everything here is used with
// State::mutex held.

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

struct Social {
  // User id -> open socket. Weak: the transport owns its connections, which must go before the
  // io_context does, while this state lives until the end of main.
  std::multimap<std::string, std::weak_ptr<WebSocketPeer>> sockets;
  // User id -> (the bearer session that opened it, socket): a user's other sessions.
  std::multimap<std::string, std::pair<std::string, std::weak_ptr<WebSocketPeer>>> session_sockets;
  std::map<std::pair<std::string, std::string>, std::string> friendship_ids;
  std::vector<std::pair<std::string, std::string>> blocks;  // (blocker, blocked)
  std::vector<ChatMessage> chat;
  std::vector<StoredNotification> notifications;
  std::vector<StoredAnnouncement> announcements;          // oldest first
  std::map<std::string, std::size_t> announcements_seen;  // user id -> count read
};

Social& social(State& state);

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
