// Game session calls.
//   POST /api/tickets              bearer, {game_id} -> {ticket, game_id, expires_at}; the game
//                                  becomes the user's most recent one (an entry with the
//                                  catalog's title, created when missing)
//   POST /api/users/me/playtime    bearer, {game_id, seconds (0..86400)} -> 204; adds the seconds
//                                  to the user's recent game entry, made the most recent
//   GET  /__devserver/tickets      the tickets issued: [{ticket, user_id, game_id}]
//   GET  /__devserver/playtime     the playtime reports received: [{user_id, game_id, seconds}]

#include <algorithm>
#include <functional>

#include "credentials.h"
#include "modules.h"

namespace devserver {

namespace {

struct SessionsArea {
  json tickets = json::array();
  json playtime = json::array();
};

constexpr long long kMaxPlaytimeReport = 86400;

// The user's recent entry for a game, moved to the front (the profile lists the last played
// first) and created with the catalog's title when missing. Call with the state's mutex held.
RecentGame& played_now(State& state, User& user, const std::string& game) {
  auto it = std::find_if(user.recent_games.begin(), user.recent_games.end(),
                         [&](const RecentGame& g) { return g.game_id == game; });
  RecentGame entry{game, game, 0, ""};
  if (it != user.recent_games.end()) {
    entry = std::move(*it);
    user.recent_games.erase(it);
  } else {
    for (const auto& g : state.store_games)
      if (g.is_object() && g.value("id", std::string()) == game && g.contains("title") &&
          g["title"].is_string())
        entry.title = g["title"].get<std::string>();
  }
  entry.last_played_at = now_rfc3339();
  user.recent_games.insert(user.recent_games.begin(), std::move(entry));
  return user.recent_games.front();
}

}  // namespace

void install_sessions(Context& ctx) {
  State& state = ctx.state;
  // Both calls need a session and a body naming the game.
  using GameHandler = std::function<Response(User&, const json&, const std::string&)>;
  auto game_route = [&](const std::string& path, GameHandler handler) {
    ctx.router.add("POST", path, [&state, handler](Request& req) {
      std::lock_guard lock(state.mutex);
      User* user = signed_in_user(state, req);
      if (!user) return session_required();
      auto body = json_object_body(req);
      auto game = body ? string_member(*body, "game_id") : std::nullopt;
      if (!game || game->empty()) return error_response(400, "game_id obrigatório");
      return handler(*user, *body, *game);
    });
  };
  game_route("/api/tickets", [&state](User& u, const json&, const std::string& g) {
    User* user = &u;
    const std::string* game = &g;
    std::string ticket = "tkt_" + random_hex(24);
    // A session ticket starts a play: the game is among the recent ones from now on, whatever
    // the session's length (sessions under a minute report no playtime).
    played_now(state, *user, *game);
    state.area<SessionsArea>().tickets.push_back(
        json{{"ticket", ticket}, {"user_id", user->id}, {"game_id", *game}});
    return json_response(
        200, json{{"ticket", ticket}, {"game_id", *game}, {"expires_at", now_rfc3339()}});
  });
  game_route("/api/users/me/playtime", [&state](User& u, const json& b, const std::string& g) {
    User* user = &u;
    const json* body = &b;
    const std::string* game = &g;
    auto seconds = body->find("seconds");
    if (seconds == body->end() || !seconds->is_number_unsigned() ||
        seconds->get<unsigned long long>() > static_cast<unsigned long long>(kMaxPlaytimeReport))
      return error_response(400, "seconds inválido");
    long long s = seconds->get<long long>();
    played_now(state, *user, *game).playtime_seconds += s;
    state.area<SessionsArea>().playtime.push_back(
        json{{"user_id", user->id}, {"game_id", *game}, {"seconds", s}});
    return empty_response(204);
  });
  ctx.router.add("GET", "/__devserver/tickets", [&state](Request&) {
    std::lock_guard lock(state.mutex);
    return json_response(200, state.area<SessionsArea>().tickets);
  });
  ctx.router.add("GET", "/__devserver/playtime", [&state](Request&) {
    std::lock_guard lock(state.mutex);
    return json_response(200, state.area<SessionsArea>().playtime);
  });
}

}  // namespace devserver
