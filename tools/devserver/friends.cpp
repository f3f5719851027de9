// Friends: the list (with requests both ways), requests, answers, removal and blocks. Requests
// and acceptances are pushed on the presence channel and stored as notifications.
//   GET    /api/friends               bearer -> [FriendEntry]
//   POST   /api/friends/request       {target: "#<account id>" | "@name" | name} -> 201 {message}
//   POST   /api/friends/respond       {friendship_id, action: "accept"|"decline"} -> {message}
//   DELETE /api/friends/{id}          friendship id or the friend's user id -> {message}
//   POST   /api/friends/block         {target: user id} -> {message}
//   DELETE /api/friends/block/{id}    -> 204
//   GET    /api/friends/blocked       -> [BlockedUser]
// Blocks are seeded from blocks.json of the data folder when it exists.

#include <algorithm>
#include <filesystem>

#include "modules.h"
#include "social_state.h"

namespace devserver {

namespace {

// An empty optional becomes an explicit null, so the key stays in the answer.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// Describes the friendship as `me` sees it: for the same pending entry the requester gets
// "pending_outgoing" and the addressee "pending_incoming". Any status but "accepted" counts as
// pending. For an "invisible" user the game and rich presence are null, since either would reveal
// activity.
json entry_json(State& state, const Friendship& f, const User& me, const User& other) {
  std::string relation = f.status == "accepted"    ? "accepted"
                         : f.requester_id == me.id ? "pending_outgoing"
                                                   : "pending_incoming";
  return json{
      {"friendship_id", friendship_id(state, f)},
      {"user_id", other.id},
      {"account_id", other.account_id},
      {"username", other.username},
      {"display_name", other.display_name.value_or("")},
      {"avatar_url", other.avatar_url.value_or("")},
      {"status", visible_status(other)},
      {"current_game_id", other.status == "invisible" ? json(nullptr) : opt(other.current_game_id)},
      {"rich_presence", other.status == "invisible" ? json(nullptr) : opt(other.rich_presence)},
      {"friendship_status", relation},
      {"since", f.since}};
}

// Resolves a target to a user, or null. "#123" is compared as decimal text, so "#0123" does not
// find account 123, and more than nine digits are refused. "@name" is tried as a login only, while
// bare text is tried with find_user() first and as a login second. A lone "#" counts as bare text.
User* find_target(State& state, const std::string& target) {
  if (target.size() > 1 && target[0] == '#') {
    const std::string digits = target.substr(1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
      return nullptr;
    for (auto& u : state.users)
      if (std::to_string(u.account_id) == digits) return &u;
    return nullptr;
  }
  if (!target.empty() && target[0] == '@') return state.find_by_login(target.substr(1));
  if (User* u = state.find_user(target)) return u;
  return state.find_by_login(target);
}

// Matches by address, not by content, so f must point into state.friendships. Treat f and other
// references into the list as unusable afterwards; the callers here return straight after the
// call.
void remove_friendship(State& state, const Friendship* f) {
  auto& list = state.friendships;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Friendship& x) { return &x == f; }),
             list.end());
}

Response send_request(State& state, Request& req) {
  auto body = json_object_body(req);
  auto target = body ? string_member(*body, "target") : std::nullopt;
  // The body is parsed beforehand, but a missing target is reported from inside the callback, so
  // whatever with_session() checks comes first.
  return with_session(state, req, [&](User& me) {
    if (!target || target->empty())
      return error_response(400, "Informe o código de amigo ou o usuário");
    User* other = find_target(state, *target);
    if (!other) return error_response(404, kUserNotFound);
    if (other->id == me.id) return error_response(400, "Você não pode adicionar a si mesmo");
    // A block in either direction stops the request, and the answer does not tell which side set
    // it.
    if (is_blocked(state, other->id, me.id) || is_blocked(state, me.id, other->id))
      return error_response(403, "Não é possível enviar pedido para este usuário");
    // An entry that already exists ends here with 409, whether pending or accepted, so no second
    // one is added.
    if (Friendship* f = find_friendship(state, me.id, other->id))
      return error_response(409, f->status == "accepted"
                                     ? "Vocês já são amigos"
                                     : "Já existe um pedido de amizade pendente");
    state.friendships.push_back(Friendship{me.id, other->id, "pending", now_rfc3339()});
    const Friendship& f = state.friendships.back();
    // The push and the stored notification show the same name, which falls back to the username
    // when no display name is set.
    const std::string display = me.display_name.value_or(me.username);
    push_to(state, other->id,
            json{{"type", "friend_request_received"},
                 {"friendship_id", friendship_id(state, f)},
                 {"from_user_id", me.id},
                 {"from_username", me.username},
                 {"from_display_name", display},
                 {"from_account_id", me.account_id},
                 {"from_avatar_url", me.avatar_url.value_or("")},
                 {"sent_at", f.since}});
    notify(state, other->id, "friend_request", "Novo pedido de amizade",
           display + " quer ser seu amigo", me.username);
    return json_response(201,
                         json{{"message", "Pedido de amizade enviado para " + other->username}});
  });
}

// Accepts or declines a request sent to the session user. The search wants a pending entry with
// this user as addressee, so requesters cannot accept their own request, and answering the same
// one twice gives 404 the second time.
Response respond(State& state, Request& req) {
  auto body = json_object_body(req);
  auto id = body ? string_member(*body, "friendship_id") : std::nullopt;
  auto action = body ? string_member(*body, "action") : std::nullopt;
  return with_session(state, req, [&](User& me) {
    if (!id || !action || (*action != "accept" && *action != "decline"))
      return error_response(400, "Ação inválida");
    Friendship* f = nullptr;
    for (auto& x : state.friendships)
      if (x.status == "pending" && x.addressee_id == me.id && friendship_id(state, x) == *id)
        f = &x;
    if (!f) return error_response(404, "Pedido de amizade não encontrado");
    // Declining deletes the entry and pushes nothing to the requester. With no entry left, the 409
    // check in send_request() no longer stops a new request.
    if (*action == "decline") {
      remove_friendship(state, f);
      return json_response(200, json{{"message", "Pedido recusado"}});
    }
    f->status = "accepted";
    // From here on `since` is the time of acceptance, no longer that of the request.
    f->since = now_rfc3339();
    push_to(state, f->requester_id,
            json{{"type", "friend_request_accepted"},
                 {"friendship_id", *id},
                 {"by_user_id", me.id},
                 {"by_username", me.username},
                 {"by_display_name", me.display_name.value_or(me.username)},
                 {"by_account_id", me.account_id},
                 {"by_avatar_url", me.avatar_url.value_or("")},
                 {"accepted_at", f->since}});
    return json_response(200, json{{"message", "Pedido aceito"}});
  });
}

}  // namespace

// Seeds the blocks, then registers the routes. The handlers keep a reference to ctx.state, so it
// must outlive the router.
void install_friends(Context& ctx) {
  State& state = ctx.state;
  {
    // The seeding changes shared state, so it holds the mutex; the inner scope releases it before
    // the routes are added. Pairs already blocked are skipped, and the ids are moved out only
    // after that test has read them.
    std::lock_guard lock(state.mutex);
    const auto file = state.data_dir / "blocks.json";
    if (std::filesystem::exists(file))
      for (auto& b : read_data_file<std::vector<SeedBlock>>(file))
        if (!is_blocked(state, b.blocker_id, b.blocked_id))
          social(state).blocks.emplace_back(std::move(b.blocker_id), std::move(b.blocked_id));
  }
  ctx.router.add("GET", "/api/friends", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      json out = json::array();
      for (const auto& f : state.friendships) {
        // The session user may be at either end of an entry, so the opposite end is looked up
        // next. Entries whose other user cannot be found are left out of the list.
        if (f.requester_id != me.id && f.addressee_id != me.id) continue;
        const User* other =
            state.find_user(f.requester_id == me.id ? f.addressee_id : f.requester_id);
        if (other) out.push_back(entry_json(state, f, me, *other));
      }
      return json_response(200, out);
    });
  });
  ctx.router.add("POST", "/api/friends/request",
                 [&state](Request& req) { return send_request(state, req); });
  ctx.router.add("POST", "/api/friends/respond",
                 [&state](Request& req) { return respond(state, req); });

  ctx.router.add("GET", "/api/friends/blocked", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      json out = json::array();
      // Pairs are ordered (blocker, blocked), so users see whom they blocked but not who blocked
      // them.
      for (const auto& [blocker, blocked] : social(state).blocks) {
        if (blocker != me.id) continue;
        if (const User* u = state.find_user(blocked))
          out.push_back(json{{"user_id", u->id},
                             {"username", u->username},
                             {"display_name", opt(u->display_name)}});
      }
      return json_response(200, out);
    });
  });

  ctx.router.add("POST", "/api/friends/block", [&state](Request& req) {
    auto body = json_object_body(req);
    auto target = body ? string_member(*body, "target") : std::nullopt;
    return with_session(state, req, [&](User& me) {
      // The target goes straight to find_user(), without the "#" and "@" forms that find_target()
      // takes.
      User* other = target ? state.find_user(*target) : nullptr;
      if (!other) return error_response(404, kUserNotFound);
      if (other->id == me.id) return error_response(400, "Você não pode bloquear a si mesmo");
      // Blocking twice stores one pair. That matters because unblocking erases a single pair.
      if (!is_blocked(state, me.id, other->id)) social(state).blocks.emplace_back(me.id, other->id);
      // Blocking also ends a friendship or pending request, and unblocking does not bring it back.
      if (Friendship* f = find_friendship(state, me.id, other->id)) remove_friendship(state, f);
      return json_response(200, json{{"message", other->username + " foi bloqueado"}});
    });
  });

  ctx.router.add("DELETE", "/api/friends/block/{id}", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto& blocks = social(state).blocks;
      // The pair is ordered, so callers can lift their own block but not one set against them.
      auto it = std::find(blocks.begin(), blocks.end(), std::make_pair(me.id, req.param("id")));
      if (it == blocks.end()) return error_response(404, "Usuário não está bloqueado");
      blocks.erase(it);
      return empty_response(204);
    });
  });

  ctx.router.add("DELETE", "/api/friends/{id}", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      const std::string& id = req.param("id");
      // Either the friendship id or the other user's id selects the entry. Pending ones count too,
      // so a requester can withdraw a request here.
      for (const auto& f : state.friendships) {
        if (f.requester_id != me.id && f.addressee_id != me.id) continue;
        const std::string& other = f.requester_id == me.id ? f.addressee_id : f.requester_id;
        if (other == id || friendship_id(state, f) == id) {
          // `other` refers into the entry being erased and the loop is walking the same list, so
          // nothing may touch either before the return.
          remove_friendship(state, &f);
          return json_response(200, json{{"message", "Amizade removida"}});
        }
      }
      return error_response(404, "Amizade não encontrada");
    });
  });
}

}  // namespace devserver
