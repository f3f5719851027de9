// The presence WebSocket and its test controls.
//   GET /ws   bearer, "X-Halvo-Presence: <status>", WebSocket upgrade -> presence channel
//             (401 without a valid session). Client frames: set_presence, send_invite, typing,
//             p2p_signal (relayed between two connected friends), ping (-> pong).
//             Presence is kept per socket (one device each): the user shows the latest status
//             that a socket of theirs published and is offline only once none publishes one.
//             A session's first signal goes to every socket of the target; the socket that
//             answers takes the session, and later signals go to it alone. A refusal ("reject")
//             is held while another socket of the refusing user may still take the session,
//             and passed on once every one of them has refused (or closed). An undeliverable
//             signal is answered with an error frame that carries its session_id.
//             Server frames: presence_update, game_invite, user_typing, p2p_signal, error, pong,
//             and from the other areas friend_request_received/accepted, direct_message,
//             notification, announcement.
//   GET  /__devserver/presence          {user_id: open sockets}
//   POST /__devserver/presence/drop     {user_id?} closes the sockets (of one user, or all)
//   POST /__devserver/announce          {title, body?, level?, game_id?} stores and pushes to all
//   POST /__devserver/notify            {user_id, kind, title, body?, actor_username?}
//   POST /__devserver/presence/flood    {user_id, frame, count} pushes the frame (any object)
//                                       count times to the user's sockets

#include <algorithm>

#include "credentials.h"
#include "modules.h"
#include "social_state.h"

namespace devserver {

namespace {

std::string start_status(const std::optional<std::string>& header) {
  for (const char* s : {"away", "busy", "in_game", "invisible"})
    if (header && *header == s) return s;
  return "online";
}

struct Connection {
  std::string user_id;
  std::weak_ptr<WebSocketPeer> peer;
  std::string session;  // the bearer token the socket was opened with
};

json error_frame(std::string_view message) { return json{{"type", "error"}, {"message", message}}; }

constexpr std::size_t kMaxSignalRoutes = 1024;

bool same_socket(const std::weak_ptr<WebSocketPeer>& a, const std::weak_ptr<WebSocketPeer>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// The user's presence from their sockets': the latest status other than "offline", else offline.
// Friends (and the user's sockets) hear of it when it changed, or when `force`.
void publish_user_presence(State& state, User& me, bool force) {
  const DevicePresence* latest = nullptr;
  auto& so = social(state);
  auto [first, last] = so.sockets.equal_range(me.id);
  for (auto it = first; it != last; ++it) {
    auto d = so.devices.find(it->second);
    if (d == so.devices.end() || d->second.status == "offline") continue;
    if (!latest || d->second.set_at > latest->set_at) latest = &d->second;
  }
  const std::string status = latest ? latest->status : "offline";
  auto game = latest ? latest->current_game_id : std::nullopt;
  auto rich = latest ? latest->rich_presence : std::nullopt;
  const bool changed =
      status != me.status || game != me.current_game_id || rich != me.rich_presence;
  me.status = status;
  me.current_game_id = std::move(game);
  me.rich_presence = std::move(rich);
  if (changed || force) broadcast_presence(state, me);
}

void set_device(State& state, const std::weak_ptr<WebSocketPeer>& socket, DevicePresence p) {
  auto& so = social(state);
  p.set_at = ++so.presence_changes;
  so.devices[socket] = std::move(p);
}

// Every live socket of `user_id` has refused the route's session.
bool all_refused(State& state, const std::string& user_id, const SignalRoute& route) {
  auto [first, last] = social(state).sockets.equal_range(user_id);
  for (auto it = first; it != last; ++it) {
    if (it->second.expired()) continue;
    const bool refused = std::any_of(route.refused.begin(), route.refused.end(),
                                     [&](const auto& r) { return same_socket(r, it->second); });
    if (!refused) return false;
  }
  return true;
}

void send_to(const std::weak_ptr<WebSocketPeer>& socket, const json& frame) {
  if (auto peer = socket.lock()) peer->send_text(frame.dump());
}

json signal_frame(const User& from, const std::string& session, const json& payload) {
  return json{{"type", "p2p_signal"},
              {"from_user_id", from.id},
              {"from_username", from.username},
              {"session_id", session},
              {"payload", payload}};
}

// Routes a signal of `me` (on `socket`) to `target` in `session`.
void route_signal(State& state, User& me, const std::weak_ptr<WebSocketPeer>& socket,
                  const std::string& target, const std::string& session, const json& payload) {
  auto& routes = social(state).signal_routes;
  auto it = routes.find(session);
  if (it != routes.end() &&
      !((it->second.from_user_id == me.id && it->second.to_user_id == target) ||
        (it->second.from_user_id == target && it->second.to_user_id == me.id)))
    return;  // a session id of two other users: not this pair's to steer
  if (it == routes.end()) {
    if (routes.size() >= kMaxSignalRoutes) {
      auto oldest = std::min_element(
          routes.begin(), routes.end(),
          [](const auto& a, const auto& b) { return a.second.opened_at < b.second.opened_at; });
      routes.erase(oldest);
    }
    SignalRoute r;
    r.from_user_id = me.id;
    r.to_user_id = target;
    r.from_socket = socket;
    r.opened_at = ++social(state).presence_changes;
    it = routes.emplace(session, std::move(r)).first;
  }
  SignalRoute& route = it->second;
  const bool from_opener = route.from_user_id == me.id;
  const std::string kind =
      payload.is_object() && payload.contains("type") && payload["type"].is_string()
          ? payload["type"].get<std::string>()
          : std::string();
  const json frame = signal_frame(me, session, payload);
  if (from_opener) {
    // The opener's signals go to the socket that took the session, or to every socket.
    route.from_socket = socket;
    if (auto taken = route.to_socket.lock()) {
      taken->send_text(frame.dump());
    } else {
      push_to(state, target, frame);
    }
    if (kind == "bye") routes.erase(it);
    return;
  }
  // The target's side. A refusal while no socket took the session waits for the others.
  if (kind == "reject" && route.to_socket.expired()) {
    route.refused.push_back(socket);
    route.held_refusal = frame;
    if (!all_refused(state, me.id, route)) return;
    send_to(route.from_socket, frame);
    routes.erase(it);
    return;
  }
  if (route.to_socket.expired()) route.to_socket = socket;
  if (!same_socket(route.to_socket, socket)) return;  // another socket took the session
  send_to(route.from_socket, frame);
  if (kind == "bye" || kind == "reject") routes.erase(it);
}

// A closed socket: the routes of the sessions it signalled in go, and a refusal held back while
// it could still answer passes on when every other socket of its user has refused.
void forget_routes(State& state, const std::weak_ptr<WebSocketPeer>& socket) {
  auto& routes = social(state).signal_routes;
  for (auto it = routes.begin(); it != routes.end();) {
    SignalRoute& r = it->second;
    if (same_socket(r.from_socket, socket) || same_socket(r.to_socket, socket)) {
      it = routes.erase(it);
      continue;
    }
    if (r.held_refusal && all_refused(state, r.to_user_id, r)) {
      send_to(r.from_socket, *r.held_refusal);
      it = routes.erase(it);
      continue;
    }
    ++it;
  }
}

void on_frame(State& state, Connection& c, const std::string& text) {
  json msg = json::parse(text, nullptr, false);
  std::lock_guard lock(state.mutex);
  User* me = state.find_user(c.user_id);
  if (!me) return;
  auto reply = [&](const json& frame) {
    if (auto peer = c.peer.lock()) peer->send_text(frame.dump());
  };
  if (!msg.is_object() || !msg.contains("type") || !msg["type"].is_string())
    return reply(error_frame("Mensagem inválida"));
  const std::string type = msg["type"];
  if (type == "ping") return reply(json{{"type", "pong"}});
  if (type == "set_presence") {
    auto status = string_member(msg, "status");
    if (!status) return reply(error_frame("Mensagem inválida"));
    set_device(state, c.peer,
               {*status, string_member(msg, "game_id"), string_member(msg, "rich_presence")});
    publish_user_presence(state, *me, true);
    return;
  }
  if (type == "send_invite") {
    auto target = string_member(msg, "target_username");
    User* friend_user = target ? state.find_by_login(*target) : nullptr;
    if (!friend_user || !are_friends(state, me->id, friend_user->id))
      return reply(error_frame("Convite não enviado: usuário não é seu amigo"));
    push_to(state, friend_user->id,
            json{{"type", "game_invite"},
                 {"from_user_id", me->id},
                 {"from_username", me->username},
                 {"game_id", string_member(msg, "game_id").value_or("")},
                 {"game_name", string_member(msg, "game_name").value_or("")},
                 {"connect_string", string_member(msg, "connect_string").value_or("")},
                 {"sent_at", now_rfc3339()}});
    return;
  }
  if (type == "typing") {
    auto target = string_member(msg, "target_user_id");
    auto typing = msg.find("is_typing");
    if (!target || typing == msg.end() || !typing->is_boolean())
      return reply(error_frame("Mensagem inválida"));
    if (are_friends(state, me->id, *target))
      push_to(state, *target,
              json{{"type", "user_typing"}, {"sender_id", me->id}, {"is_typing", *typing}});
    return;
  }
  if (type == "p2p_signal") {
    auto target = string_member(msg, "target_user_id");
    auto session = string_member(msg, "session_id");
    if (!target || !session || !msg.contains("payload"))
      return reply(error_frame("Mensagem inválida"));
    // The answer names the session whose signal could not go.
    auto undeliverable = [&](std::string_view why) {
      json frame = error_frame(why);
      frame["session_id"] = *session;
      reply(frame);
    };
    if (!are_friends(state, me->id, *target)) return undeliverable("Usuário não é seu amigo");
    if (!social(state).sockets.count(*target)) return undeliverable("Usuário não está conectado");
    route_signal(state, *me, c.peer, *target, *session, msg["payload"]);
    return;
  }
  reply(error_frame("Mensagem inválida"));
}

void forget(State& state, const Connection& c) {
  std::lock_guard lock(state.mutex);
  auto& sockets = social(state).sockets;
  for (auto it = sockets.begin(); it != sockets.end(); ++it) {
    if (!it->second.owner_before(c.peer) && !c.peer.owner_before(it->second)) {
      sockets.erase(it);
      break;
    }
  }
  auto& by_session = social(state).session_sockets;
  for (auto it = by_session.begin(); it != by_session.end(); ++it) {
    if (!it->second.second.owner_before(c.peer) && !c.peer.owner_before(it->second.second)) {
      by_session.erase(it);
      break;
    }
  }
  social(state).devices.erase(c.peer);
  forget_routes(state, c.peer);
  if (User* me = state.find_user(c.user_id)) publish_user_presence(state, *me, false);
}

}  // namespace

void close_session_sockets(State& state, const std::string& user_id,
                           const std::optional<std::string>& session) {
  auto [first, last] = social(state).session_sockets.equal_range(user_id);
  for (auto it = first; it != last; ++it)
    if (!session || it->second.first == *session)
      if (auto p = it->second.second.lock()) p->close();
}

void install_presence(Context& ctx) {
  State& state = ctx.state;
  ctx.router.add("GET", "/ws", [&state](Request& req) {
    std::string user_id;
    {
      std::lock_guard lock(state.mutex);
      User* user = signed_in_user(state, req);
      if (!user) return session_required();
      user_id = user->id;
    }
    auto upgrade = req.header("upgrade");
    if (!upgrade || ascii_lower(*upgrade) != "websocket")
      return error_response(400, "Esta rota aceita apenas WebSocket");
    auto conn = std::make_shared<Connection>(Connection{user_id, {}, req.bearer().value_or("")});
    const std::string status = start_status(req.header("x-halvo-presence"));
    auto session = std::make_shared<WebSocketSession>();
    session->on_open = [&state, conn, status](std::shared_ptr<WebSocketPeer> peer) {
      conn->peer = peer;
      std::lock_guard lock(state.mutex);
      social(state).sockets.emplace(conn->user_id, peer);
      social(state).session_sockets.emplace(conn->user_id, std::pair{conn->session, peer});
      set_device(state, peer, {status, {}, {}});
      if (User* me = state.find_user(conn->user_id)) publish_user_presence(state, *me, true);
    };
    session->on_text = [&state, conn](const std::string& text) { on_frame(state, *conn, text); };
    session->on_close = [&state, conn] { forget(state, *conn); };
    Response res = empty_response(101);
    res.websocket = std::move(session);
    return res;
  });

  ctx.router.add("GET", "/__devserver/presence", [&state](Request&) {
    std::lock_guard lock(state.mutex);
    json out = json::object();
    for (const auto& [id, peer] : social(state).sockets) out[id] = out.value(id, 0) + 1;
    return json_response(200, out);
  });

  ctx.router.add("POST", "/__devserver/presence/drop", [&state](Request& req) {
    auto body = json_object_body(req);
    auto only = body ? string_member(*body, "user_id") : std::nullopt;
    std::lock_guard lock(state.mutex);
    for (const auto& [id, peer] : social(state).sockets)
      if (!only || *only == id)
        if (auto p = peer.lock()) p->close();
    return empty_response(204);
  });

  ctx.router.add("POST", "/__devserver/presence/flood", [&state](Request& req) {
    auto body = json_object_body(req);
    auto user_id = body ? string_member(*body, "user_id") : std::nullopt;
    if (!user_id || !body->contains("frame") || !(*body)["frame"].is_object() ||
        !body->contains("count") || !(*body)["count"].is_number_unsigned())
      return error_response(400, "Informe user_id, frame e count");
    const std::string text = (*body)["frame"].dump();
    const auto count = (*body)["count"].get<std::uint64_t>();
    std::lock_guard lock(state.mutex);
    auto [first, last] = social(state).sockets.equal_range(*user_id);
    for (auto it = first; it != last; ++it)
      if (auto peer = it->second.lock())
        for (std::uint64_t i = 0; i < count; ++i) peer->send_text(text);
    return empty_response(204);
  });

  ctx.router.add("POST", "/__devserver/announce", [&state](Request& req) {
    auto body = json_object_body(req);
    auto title = body ? string_member(*body, "title") : std::nullopt;
    if (!title) return error_response(400, "Informe o título");
    std::lock_guard lock(state.mutex);
    StoredAnnouncement a{random_uuid(),
                         *title,
                         string_member(*body, "body").value_or(""),
                         string_member(*body, "level").value_or("info"),
                         string_member(*body, "game_id"),
                         now_rfc3339()};
    json frame{{"type", "announcement"}, {"announcement", announcement_json(a)}};
    for (const auto& u : state.users) push_to(state, u.id, frame);
    social(state).announcements.push_back(std::move(a));
    return json_response(201, frame["announcement"]);
  });

  ctx.router.add("POST", "/__devserver/notify", [&state](Request& req) {
    auto body = json_object_body(req);
    auto user_id = body ? string_member(*body, "user_id") : std::nullopt;
    auto kind = body ? string_member(*body, "kind") : std::nullopt;
    auto title = body ? string_member(*body, "title") : std::nullopt;
    if (!user_id || !kind || !title) return error_response(400, "Informe user_id, kind e title");
    std::lock_guard lock(state.mutex);
    if (!state.find_user(*user_id)) return error_response(404, kUserNotFound);
    notify(state, *user_id, *kind, *title, string_member(*body, "body").value_or(""),
           string_member(*body, "actor_username"));
    return empty_response(204);
  });
}

}  // namespace devserver
