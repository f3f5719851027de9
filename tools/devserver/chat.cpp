// Chat between friends. A sent message is pushed to the recipient's presence sockets and to the
// sender's sockets of other sessions.
//   GET  /api/chat/unread       bearer -> [{sender_id, unread_count}]
//   GET  /api/chat/{user id}    -> [ChatMessageDto], oldest first; marks that user's messages read
//   POST /api/chat/{user id}    {content} -> 201 ChatMessageDto

#include "base/text.h"
#include "credentials.h"
#include "modules.h"
#include "social_state.h"

namespace devserver {

namespace {

// Keeps the messages of all accounts in one list, social(state).chat, and answers each route by
// filtering it. Sending appends to the list and pushes a frame to live sockets; opening a
// conversation marks the other side's messages read; the unread route counts what is still
// unmarked. The limit here is in characters, not bytes.
constexpr std::size_t kMaxMessageCharacters = 2000;

// Steps by the byte length of each decoded character, so accented text gets the same allowance as
// plain text: "olá" is 4 bytes in UTF-8 but counts 3.
std::size_t character_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n)
    pos += halvolauncher::base::text::decode_next(s, pos).length;
  return n;
}

std::string letter(const User& u) {
  return halvolauncher::base::text::initial(u.display_name.value_or(u.username), "H");
}

// me is the viewer, and it decides is_me. A sender who no longer resolves gives empty names and
// the letter "H" instead of failing.
json dto(State& state, const ChatMessage& m, const std::string& me) {
  const User* sender = state.find_user(m.sender_id);
  return json{
      {"id", m.id},
      {"sender_id", m.sender_id},
      {"sender_username", sender ? sender->username : ""},
      {"sender_display_name", sender ? sender->display_name.value_or(sender->username) : ""},
      {"sender_avatar_letter", sender ? letter(*sender) : "H"},
      {"recipient_id", m.recipient_id},
      {"content", m.content},
      {"is_me", m.sender_id == me},
      {"created_at", m.created_at}};
}

}  // namespace

void install_chat(Context& ctx) {
  State& state = ctx.state;
  ctx.router.add("GET", "/api/chat/unread", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      std::map<std::string, long long> counts;
      // Senders with nothing unread never enter the map, so they are absent from the answer rather
      // than listed with 0.
      for (const auto& m : social(state).chat)
        if (m.recipient_id == me.id && !m.read) ++counts[m.sender_id];
      json out = json::array();
      for (const auto& [sender, n] : counts)
        out.push_back(json{{"sender_id", sender}, {"unread_count", n}});
      return json_response(200, out);
    });
  });

  ctx.router.add("GET", "/api/chat/{id}", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      const std::string& other = req.param("id");
      if (!state.find_user(other)) return error_response(404, kUserNotFound);
      json out = json::array();
      // Taken by non-const reference because the read mark must reach the stored message, not a
      // copy.
      for (auto& m : social(state).chat) {
        bool mine = m.sender_id == me.id && m.recipient_id == other;
        bool theirs = m.sender_id == other && m.recipient_id == me.id;
        if (!mine && !theirs) continue;
        // Only incoming messages are marked. The viewer's own stay unread until the recipient
        // opens the conversation.
        if (theirs) m.read = true;
        out.push_back(dto(state, m, me.id));
      }
      return json_response(200, out);
    });
  });

  ctx.router.add("POST", "/api/chat/{id}", [&state](Request& req) {
    auto body = json_object_body(req);
    auto content = body ? string_member(*body, "content") : std::nullopt;
    return with_session(state, req, [&](User& me) {
      const std::string& other = req.param("id");
      if (!state.find_user(other)) return error_response(404, kUserNotFound);
      if (!content || halvolauncher::base::text::is_blank(*content))
        return error_response(400, "Mensagem vazia");
      if (character_count(*content) > kMaxMessageCharacters)
        return error_response(400, "Mensagem longa demais");
      if (!are_friends(state, me.id, other)) return error_response(403, "Vocês não são amigos");
      ChatMessage m{random_uuid(), me.id, other, *content, now_rfc3339(), false};
      // The list gets a copy; the local m goes on to build the frame and the answer.
      social(state).chat.push_back(m);
      json frame = dto(state, m, me.id);
      // is_me depends on who is looking, and the same frame goes to both the recipient and the
      // sender's other sessions.
      frame.erase("is_me");
      json pushed{{"type", "direct_message"}};
      for (auto& [k, v] : frame.items()) pushed[k] = v;
      push_to(state, other, pushed);
      // The sender's other sessions see their own message too.
      const std::string session = req.bearer().value_or("");
      const std::string text = pushed.dump();
      // Entries are keyed by user id and hold a session token with a weak pointer. The sending
      // session is passed over because the 201 already gives it the message, and a socket that has
      // gone away locks to null and is skipped.
      auto [first, last] = social(state).session_sockets.equal_range(me.id);
      for (auto it = first; it != last; ++it)
        if (it->second.first != session)
          if (auto peer = it->second.second.lock()) peer->send_text(text);
      return json_response(201, dto(state, m, me.id));
    });
  });
}

}  // namespace devserver
