// The presence WebSocket and its test controls.
//   GET /ws   bearer, "X-Halvo-Presence: <status>", WebSocket upgrade -> presence channel
//             (401 without a valid session). Client frames: set_presence, send_invite, typing,
//             p2p_signal (relayed between two connected friends), ping (-> pong).
//             Server frames: presence_update, game_invite, user_typing, p2p_signal, error, pong,
//             and from the other areas friend_request_received/accepted, direct_message,
//             notification, announcement.
//   GET  /__devserver/presence          {user_id: open sockets}
//   POST /__devserver/presence/drop     {user_id?} closes the sockets (of one user, or all)
//   POST /__devserver/announce          {title, body?, level?, game_id?} stores and pushes to all
//   POST /__devserver/notify            {user_id, kind, title, body?, actor_username?}
//   POST /__devserver/presence/flood    {user_id, frame, count} pushes the frame (any object)
//                                       count times to the user's sockets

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
    me->status = *status;
    me->current_game_id = string_member(msg, "game_id");
    me->rich_presence = string_member(msg, "rich_presence");
    broadcast_presence(state, *me);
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
    if (!are_friends(state, me->id, *target)) return reply(error_frame("Usuário não é seu amigo"));
    if (!social(state).sockets.count(*target))
      return reply(error_frame("Usuário não está conectado"));
    push_to(state, *target,
            json{{"type", "p2p_signal"},
                 {"from_user_id", me->id},
                 {"from_username", me->username},
                 {"session_id", *session},
                 {"payload", msg["payload"]}});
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
  User* me = state.find_user(c.user_id);
  if (me && !sockets.count(c.user_id)) {
    me->status = "offline";
    me->current_game_id.reset();
    me->rich_presence.reset();
    broadcast_presence(state, *me);
  }
}

}  // namespace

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
      if (User* me = state.find_user(conn->user_id)) {
        me->status = status;
        broadcast_presence(state, *me);
      }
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
