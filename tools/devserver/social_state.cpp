/*
 * Lookups and pushes for the social areas work on one record kept inside the shared state.
 * Presence changes and new notifications are turned into JSON here and fan out by user id to the
 * open sockets, while notifications are also stored, so users who are offline find them later.
 */
#include "social_state.h"

#include "credentials.h"

namespace devserver {

Social& social(State& state) { return state.area<Social>(); }

// The key is ordered (requester, addressee), so the same two users with roles swapped get a
// different id. Later calls for the same pair return the stored one.
std::string friendship_id(State& state, const Friendship& f) {
  auto& ids = social(state).friendship_ids;
  auto key = std::make_pair(f.requester_id, f.addressee_id);
  auto it = ids.find(key);
  if (it == ids.end()) it = ids.emplace(key, random_uuid()).first;
  return it->second;
}

// Matches either direction and any status, so a pending request is found too. The pointer goes
// into state.friendships and is valid only until that vector changes; null means no record.
Friendship* find_friendship(State& state, const std::string& a, const std::string& b) {
  for (auto& f : state.friendships)
    if ((f.requester_id == a && f.addressee_id == b) ||
        (f.requester_id == b && f.addressee_id == a))
      return &f;
  return nullptr;
}

bool are_friends(State& state, const std::string& a, const std::string& b) {
  const Friendship* f = find_friendship(state, a, b);
  return f && f->status == "accepted";
}

// One direction only: to learn whether either user blocks the other, call it twice with the
// arguments swapped.
bool is_blocked(State& state, const std::string& blocker, const std::string& blocked) {
  for (const auto& [x, y] : social(state).blocks)
    if (x == blocker && y == blocked) return true;
  return false;
}

std::string visible_status(const User& u) { return u.status == "invisible" ? "offline" : u.status; }

// Serialized once for all sockets. Entries whose connection is gone fail to lock and are passed
// over, not erased; a user with no socket gets nothing.
void push_to(State& state, const std::string& user_id, const json& notification) {
  const std::string text = notification.dump();
  auto [first, last] = social(state).sockets.equal_range(user_id);
  for (auto it = first; it != last; ++it)
    if (auto peer = it->second.lock()) peer->send_text(text);
}

// Keeps the key in the object with a null value instead of leaving it out.
static json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

void broadcast_presence(State& state, const User& u) {
  json update{{"type", "presence_update"},
              {"user_id", u.id},
              {"username", u.username},
              {"status", visible_status(u)},
              {"current_game_id", opt(u.current_game_id)},
              {"rich_presence", opt(u.rich_presence)}};
  // Friends must be served before the status is overwritten below: for an "invisible" user they
  // get "offline", while the user's own sockets then get "invisible".
  for (const auto& id : state.friend_ids(u.id)) push_to(state, id, update);
  update["status"] = u.status;  // the user's own sockets see the status as set
  push_to(state, u.id, update);
}

json notification_json(const StoredNotification& n) {
  return json{{"id", n.id},
              {"kind", n.kind},
              {"title", n.title},
              {"body", n.body},
              {"actor_username", opt(n.actor_username)},
              {"created_at", n.created_at},
              {"read", n.read}};
}

json announcement_json(const StoredAnnouncement& a) {
  return json{{"id", a.id},       {"title", a.title},          {"body", a.body},
              {"level", a.level}, {"game_id", opt(a.game_id)}, {"created_at", a.created_at}};
}

void notify(State& state, const std::string& user_id, std::string kind, std::string title,
            std::string body, std::optional<std::string> actor_username) {
  StoredNotification n{random_uuid(),   user_id,
                       std::move(kind), std::move(title),
                       std::move(body), std::move(actor_username),
                       now_rfc3339(),   false};
  // Pushed before being stored, because the next line moves `n` away.
  push_to(state, user_id, json{{"type", "notification"}, {"notification", notification_json(n)}});
  social(state).notifications.push_back(std::move(n));
}

}  // namespace devserver
