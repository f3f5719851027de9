// Accounts: sign-in, registration, the session check, sign-outs and the web sign-in code.
//   POST /api/auth/login        {login, password} -> 200 {token, user}
//   POST /api/auth/register     {username, email, password, invite_code?} -> 201 {token, user};
//                               an invite code must be one of the seeded ones (invite_codes.json)
//   GET  /api/users/me          bearer -> {user}
//   POST /api/auth/logout       bearer -> 200; the token stops working, its presence socket closes
//   POST /api/auth/logout-all   bearer -> 200; every token of the account stops working, their
//                               presence sockets close
//   POST /api/auth/sso/code     bearer, {target_origin} -> {code, expires_in}

#include <algorithm>
#include <regex>

#include "credentials.h"
#include "modules.h"
#include "social_state.h"

namespace devserver {

namespace {

// Registers the account routes on the shared State. Signing in and registering both end by issuing
// a token, which the session routes then read or revoke. Registration checks its input and hashes
// the password first, and takes the lock for the account list only at the end. The two sign-outs
// revoke before they close presence sockets. Codes for the web sign-in are kept in a State area of
// their own, from code to account id and target origin.
struct SsoCodes {
  std::map<std::string, std::pair<std::string, std::string>> codes;  // code -> (user, origin)
};

Response bad_body() { return error_response(400, kBadBody); }

// An unknown login and a wrong password get the same 401, so the answer does not tell which one
// failed. The ban is looked at after the password, so the 403 reaches only a caller who knew it.
Response login(State& state, const Request& req) {
  auto body = json_object_body(req);
  if (!body) return bad_body();
  auto login = string_member(*body, "login");
  auto password = string_member(*body, "password");
  if (!login || !password) return error_response(400, "Informe usuário e senha");
  // Held until the answer is built, because user points at a shared record that is still read for
  // the token and the JSON.
  std::lock_guard lock(state.mutex);
  User* user = state.find_by_login(*login);
  if (!user || !verify_password(*password, user->password_hash))
    return error_response(401, "Usuário ou senha incorretos");
  // An unset flag counts as not banned.
  if (user->is_banned.value_or(false)) return error_response(403, "Esta conta está suspensa");
  std::string token = state.issue_token(user->id);
  return json_response(200, json{{"token", token}, {"user", user_info_json(*user)}});
}

Response register_user(State& state, const Request& req) {
  // regex_match needs the whole string to fit, so no anchors are written: "a.b" passes, "ab" is
  // too short. The class has no '@' while email_re demands one, so an accepted username can never
  // equal an accepted e-mail.
  static const std::regex name_re("[A-Za-z0-9_.-]{3,32}");
  static const std::regex email_re("[^@\\s]+@[^@\\s]+\\.[^@\\s]+");
  auto body = json_object_body(req);
  if (!body) return bad_body();
  auto username = string_member(*body, "username");
  auto email = string_member(*body, "email");
  auto password = string_member(*body, "password");
  if (!username || !email || !password) return error_response(400, "Preencha todos os campos");
  // The code is optional, but once the key is present it must be a listed string. The lock lives
  // in this block alone and is released before the slow hashing and the second lock below.
  if (body->contains("invite_code")) {
    auto code = string_member(*body, "invite_code");
    std::lock_guard lock(state.mutex);
    if (!code || std::ranges::find(state.invite_codes, *code) == state.invite_codes.end())
      return error_response(400, "Código de convite inválido");
  }
  if (!std::regex_match(*username, name_re))
    return error_response(400,
                          "Nome de usuário deve ter de 3 a 32 letras, números, '.', '-' ou '_'");
  if (!std::regex_match(*email, email_re)) return error_response(400, "E-mail inválido");
  if (password->size() < 6) return error_response(400, "A senha deve ter pelo menos 6 caracteres");
  // Hashed before the lock is taken, so other requests do not wait for it.
  std::string hash = hash_password(*password);
  std::lock_guard lock(state.mutex);
  // Both lookups and the push_back run under one lock; otherwise two simultaneous requests for the
  // same name could both pass the check.
  if (state.find_by_login(*username)) return error_response(409, "Nome de usuário já está em uso");
  if (state.find_by_login(*email)) return error_response(409, "E-mail já está em uso");
  User u;
  u.id = random_uuid();
  u.account_id = state.next_account_id();
  u.username = *username;
  u.email = *email;
  u.password_hash = std::move(hash);
  u.is_admin = false;
  u.is_banned = false;
  state.users.push_back(u);
  std::string token = state.issue_token(u.id);
  return json_response(201, json{{"token", token}, {"user", user_info_json(u)}});
}

}  // namespace

void install_accounts(Context& ctx) {
  State& state = ctx.state;
  ctx.router.add("POST", "/api/auth/login", [&state](Request& req) { return login(state, req); });
  ctx.router.add("POST", "/api/auth/register",
                 [&state](Request& req) { return register_user(state, req); });

  ctx.router.add("GET", "/api/users/me", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      return json_response(200, json{{"user", user_info_json(user)}});
    });
  });

  ctx.router.add("POST", "/api/auth/logout", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    auto token = req.bearer();
    if (!token) return session_required();
    auto owner = state.sessions.find(*token);
    // The owner is copied out before revoke, since the session entry may be gone afterwards and
    // the socket close still needs the user id.
    const std::string user_id = owner != state.sessions.end() ? owner->second : std::string();
    if (!state.revoke(*token)) return session_required();
    // The session's presence connection ends with it.
    close_session_sockets(state, user_id, *token);
    return json_response(200, json{{"message", "Sessão encerrada"}});
  });

  ctx.router.add("POST", "/api/auth/logout-all", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      state.revoke_all(user.id);
      close_session_sockets(state, user.id);
      return json_response(200, json{{"message", "Todas as sessões foram encerradas"}});
    });
  });

  ctx.router.add("POST", "/api/auth/sso/code", [&state](Request& req) {
    // Parsed here but judged inside the handler, so a bad body is reported only once the session
    // has been accepted.
    auto body = json_object_body(req);
    return with_session(state, req, [&](User& user) {
      auto origin = body ? string_member(*body, "target_origin") : std::nullopt;
      if (!origin || origin->empty()) return bad_body();
      std::string code = random_hex(16);
      state.area<SsoCodes>().codes[code] = {user.id, *origin};
      return json_response(200, json{{"code", code}, {"expires_in", 60}});
    });
  });
}

}  // namespace devserver
