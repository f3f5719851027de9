// Profiles, comments and avatars.
//   GET    /api/users/profile/{id}        bearer if any -> FullProfileData ({id}: user id,
//                                         "@name", "#code" or a bare user name)
//   PUT    /api/users/profile             bearer, {display_name, bio, country, avatar_url}
//                                         (null = keep, "" = clear) -> own FullProfileData
//   POST   /api/users/{id}/comments       bearer, {content} -> 201 FullProfileComment
//   DELETE /api/users/comments/{id}       bearer (author or profile owner) -> 204
//   PUT    /api/users/me/avatar           bearer, PNG/JPEG/WebP bytes (<= 2 MiB) -> {avatar_url}
//   DELETE /api/users/me/avatar           bearer -> 204; 404 when there is no avatar
//   GET    /api/avatars/{name}            the stored image

#include <algorithm>

#include "credentials.h"
#include "modules.h"

namespace devserver {

namespace {

// The check uses a strict comparison, so an image of exactly 2,097,152 bytes is still accepted.
constexpr std::size_t kMaxAvatarBytes = 2 * 1024 * 1024;
// Counted in bytes of the string, not in characters: in UTF-8 an "ã" takes two, so 1000 of them
// fill the limit.
constexpr std::size_t kMaxCommentBytes = 2000;

// Both sides are lowered before comparing, so "@Ana" and "@ana" find the same user; the first
// match in list order wins. The result points into state.users, so it is only to be used while
// state.mutex is held.
User* find_by_username(State& state, const std::string& name) {
  if (name.empty()) return nullptr;
  for (auto& u : state.users)
    if (ascii_lower(u.username) == ascii_lower(name)) return &u;
  return nullptr;
}

// "#1001" is a friend code: decimal digits only, so "#", "#12a" or "# 1" find nobody.
User* find_by_code(State& state, const std::string& digits) {
  // At most nine digits are let through because std::stoi throws when the value does not fit an
  // int: 999999999 fits in 32 bits, while 9999999999 would not. Leading zeros count towards the
  // nine, so "#0001001" finds account 1001.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return nullptr;
  int code = std::stoi(digits);
  for (auto& u : state.users)
    if (u.account_id == code) return &u;
  return nullptr;
}

// A profile is asked for by user id, "@name", "#code" or a bare user name.
User* find_profile(State& state, const std::string& key) {
  // A prefix settles the kind of lookup: "@1001" is only tried as a user name and "#1001" only as
  // a code, with no fallback. A bare key is tried as a user id first, so an id wins over a user
  // name with the same text.
  if (key.starts_with('@')) return find_by_username(state, key.substr(1));
  if (key.starts_with('#')) return find_by_code(state, key.substr(1));
  if (User* u = state.find_user(key)) return u;
  return find_by_username(state, key);
}

json opt_json(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// A missing display name falls back to the user name and a missing avatar becomes "", while the
// game and presence stay null when unset. profile_json uses this for both the friends and the
// mutual_friends lists.
json friend_json(const User& f) {
  return json{{"user_id", f.id},
              {"account_id", f.account_id},
              {"username", f.username},
              {"display_name", f.display_name.value_or(f.username)},
              {"avatar_url", f.avatar_url.value_or("")},
              {"status", f.status},
              {"current_game_id", opt_json(f.current_game_id)},
              {"rich_presence", opt_json(f.rich_presence)}};
}

// A comment can outlive its author's account, so a failed lookup gives placeholder names and an
// empty avatar instead of dropping the comment. A null viewer, meaning nobody is signed in, gets
// can_delete false.
json comment_json(State& state, const Comment& c, const User* viewer) {
  const User* author = state.find_user(c.author_id);
  // This is the same rule the DELETE comment handler enforces; change both together, or clients
  // will offer a removal that is answered with 403.
  bool can_delete = viewer && (viewer->id == c.author_id || viewer->id == c.profile_id);
  return json{{"id", c.id},
              {"author_id", c.author_id},
              {"author_username", author ? author->username : std::string("removido")},
              {"author_display_name", author ? author->display_name.value_or(author->username)
                                             : std::string("Conta removida")},
              {"author_avatar_url", author ? author->avatar_url.value_or("") : std::string()},
              {"content", c.content},
              {"created_at", c.created_at},
              {"can_delete", can_delete}};
}

// Builds the whole profile as one viewer sees it; viewer is null for an anonymous request. It
// walks users, friends and comments in the shared state, so the caller must hold state.mutex.
json profile_json(State& state, const User& owner, const User* viewer) {
  // Decides whether the email and wallet balance are filled in; everybody else gets null for both.
  bool own = viewer && viewer->id == owner.id;
  auto owner_friends = state.friend_ids(owner.id);
  json friends = json::array(), mutual = json::array();
  std::vector<std::string> viewer_friends;
  // For an anonymous viewer or one's own profile this list stays empty, which leaves
  // mutual_friends empty too.
  if (viewer && !own) viewer_friends = state.friend_ids(viewer->id);
  for (const auto& id : owner_friends) {
    const User* f = state.find_user(id);
    // Friend ids without a user record are skipped, and friends_count is taken from the finished
    // list: three ids with one unknown give a count of 2.
    if (!f) continue;
    friends.push_back(friend_json(*f));
    if (std::find(viewer_friends.begin(), viewer_friends.end(), id) != viewer_friends.end())
      mutual.push_back(friend_json(*f));
  }
  json comments = json::array();
  // New comments are appended at the end of state.comments, so walking backwards lists the newest
  // first.
  for (auto it = state.comments.rbegin(); it != state.comments.rend(); ++it)
    if (it->profile_id == owner.id) comments.push_back(comment_json(state, *it, viewer));
  json recent = json::array();
  long long total = 0;
  for (const auto& g : owner.recent_games) {
    recent.push_back(json{{"game_id", g.game_id},
                          {"title", g.title},
                          {"playtime_seconds", g.playtime_seconds},
                          {"last_played_at", g.last_played_at}});
    total += g.playtime_seconds;
  }
  return json{{"id", owner.id},
              {"account_id", owner.account_id},
              {"username", owner.username},
              {"email", own ? json(owner.email) : json(nullptr)},
              {"display_name", opt_json(owner.display_name)},
              {"avatar_url", opt_json(owner.avatar_url)},
              {"bio", opt_json(owner.bio)},
              {"country", opt_json(owner.country)},
              {"wallet_balance_cents", own ? json(owner.wallet_balance_cents) : json(nullptr)},
              {"status", owner.status},
              {"current_game_id", opt_json(owner.current_game_id)},
              {"rich_presence", opt_json(owner.rich_presence)},
              {"is_own_profile", own},
              {"friends_count", friends.size()},
              {"mutual_friends", mutual},
              {"friends", friends},
              {"comments", comments},
              {"recent_games", recent},
              {"total_playtime_seconds", total}};
}

// One field of the profile update: absent or null keeps it, "" clears it, a text sets it.
std::optional<Response> update_field(const json& body, const char* key, std::size_t max_len,
                                     const char* too_long, std::optional<std::string>& field) {
  // Returns nothing on success and the error response otherwise, so callers stop as soon as they
  // get a value. The field is written only after every check has passed.
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return error_response(400, kBadBody);
  auto text = it->get<std::string>();
  // The limit is in bytes, so accented UTF-8 letters use it up faster: 16 times "é" already fills
  // a limit of 32.
  if (text.size() > max_len) return error_response(400, too_long);
  if (text.empty())
    field.reset();
  else
    field = std::move(text);
  return std::nullopt;
}

// Recognises the format by its leading bytes alone; the rest of the image is not decoded. A call
// to rfind with position 0 is a prefix test that does not search further.
std::optional<std::string> image_extension(const std::string& bytes) {
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "png";
  if (bytes.rfind("\xff\xd8\xff", 0) == 0) return "jpg";
  // Bytes 4 to 7 of a RIFF file hold its size and are skipped. The length check keeps compare at
  // offset 8 within the string.
  if (bytes.size() >= 12 && bytes.rfind("RIFF", 0) == 0 && bytes.compare(8, 4, "WEBP") == 0)
    return "webp";
  return std::nullopt;
}

// Drops an uploaded avatar file that no user refers to any more.
void forget_avatar(State& state, const std::optional<std::string>& url) {
  // Only addresses under this server's avatar path can name a stored file; an unset avatar or an
  // outside address leaves nothing to remove.
  std::string prefix = state.base_url + "/api/avatars/";
  if (!url || url->rfind(prefix, 0) != 0) return;
  // Call this after the user's record has its new value: while that record still holds the old
  // address, it matches here and the file is kept.
  for (const auto& u : state.users)
    if (u.avatar_url == url) return;
  std::string name = url->substr(prefix.size());
  // The marker is put into the name by the avatar upload handler, so stored images without it stay
  // even when unused.
  if (name.find("-upload-") != std::string::npos) state.avatars.erase(name);
}

}  // namespace

// The handlers keep a reference to the state, so it must outlive the router. Each one holds
// state.mutex while it works on users, comments or avatars.
void install_profiles(Context& ctx) {
  State& state = ctx.state;
  Router& r = ctx.router;

  r.add("GET", "/api/users/profile/{id}", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    const User* viewer = signed_in_user(state, req);
    // No bearer means an anonymous view, but a bearer that matches no session is refused rather
    // than treated as anonymous.
    if (req.bearer() && !viewer) return session_required();
    User* owner = find_profile(state, req.param("id"));
    if (!owner) return error_response(404, kUserNotFound);
    return json_response(200, profile_json(state, *owner, viewer));
  });

  r.add("PUT", "/api/users/profile", [&state](Request& req) {
    auto body = json_object_body(req);
    std::lock_guard lock(state.mutex);
    User* user = signed_in_user(state, req);
    if (!user) return session_required();
    // Checked after the session, so a request with neither a session nor a valid body gets the
    // session error.
    if (!body) return error_response(400, kBadBody);
    // The fields are changed on a copy, which makes the update all or nothing: a valid
    // display_name sent with a 501-byte bio changes neither.
    User updated = *user;
    if (auto e = update_field(*body, "display_name", 32, "Nome de exibição muito longo",
                              updated.display_name))
      return *e;
    if (auto e = update_field(*body, "bio", 500, "Biografia muito longa", updated.bio)) return *e;
    if (auto e = update_field(*body, "country", 64, "País muito longo", updated.country)) return *e;
    if (auto e = update_field(*body, "avatar_url", 2048, "Endereço de avatar muito longo",
                              updated.avatar_url))
      return *e;
    // Copied before the record is overwritten, since forget_avatar needs the previous address. If
    // the address did not change, the user still refers to it and the file stays.
    auto old_avatar = user->avatar_url;
    *user = std::move(updated);
    forget_avatar(state, old_avatar);
    return json_response(200, profile_json(state, *user, user));
  });

  r.add("POST", "/api/users/{id}/comments", [&state](Request& req) {
    auto body = json_object_body(req);
    std::lock_guard lock(state.mutex);
    User* author = signed_in_user(state, req);
    if (!author) return session_required();
    User* owner = find_profile(state, req.param("id"));
    if (!owner) return error_response(404, kUserNotFound);
    auto content = body ? string_member(*body, "content") : std::nullopt;
    if (!content) return error_response(400, kBadBody);
    // Refuses text made only of blanks; accepted text is stored as sent, without trimming.
    if (content->find_first_not_of(" \t\r\n") == std::string::npos)
      return error_response(400, "O comentário está vazio");
    if (content->size() > kMaxCommentBytes) return error_response(400, "Comentário muito longo");
    // Stores the id of the user found, not the path value, which may be "@name" or "#code";
    // profile_json matches comments by user id.
    Comment c{random_uuid(), owner->id, author->id, *content, now_rfc3339()};
    state.comments.push_back(c);
    return json_response(201, comment_json(state, c, author));
  });

  r.add("DELETE", "/api/users/comments/{id}", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    User* user = signed_in_user(state, req);
    if (!user) return session_required();
    auto it = std::find_if(state.comments.begin(), state.comments.end(),
                           [&](const Comment& c) { return c.id == req.param("id"); });
    if (it == state.comments.end()) return error_response(404, "Comentário não encontrado");
    if (it->author_id != user->id && it->profile_id != user->id)
      return error_response(403, "Você não pode remover este comentário");
    state.comments.erase(it);
    return empty_response(204);
  });

  r.add("PUT", "/api/users/me/avatar", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    User* user = signed_in_user(state, req);
    if (!user) return session_required();
    if (req.body.size() > kMaxAvatarBytes)
      return error_response(413, "Imagem grande demais (máximo 2 MB)");
    auto ext = image_extension(req.body);
    if (!ext) return error_response(415, "Formato de imagem não suportado");
    // The random part gives a new upload its own name and address, so a cached copy of the
    // previous picture is not shown in its place.
    std::string name = user->id + "-upload-" + random_hex(6) + "." + *ext;
    std::string type = *ext == "png" ? "image/png" : *ext == "jpg" ? "image/jpeg" : "image/webp";
    state.avatars[name] = StoredFile{type, req.body};
    auto old_avatar = user->avatar_url;
    user->avatar_url = state.avatar_url_for(name);
    forget_avatar(state, old_avatar);
    return json_response(200, json{{"avatar_url", *user->avatar_url}});
  });

  r.add("DELETE", "/api/users/me/avatar", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    User* user = signed_in_user(state, req);
    if (!user) return session_required();
    if (!user->avatar_url) return error_response(404, "Nenhum avatar definido");
    // A copy is needed because forget_avatar takes a reference: given the field itself after the
    // reset, it would see no address and return at once.
    auto old_avatar = user->avatar_url;
    user->avatar_url.reset();
    forget_avatar(state, old_avatar);
    return empty_response(204);
  });

  r.add("GET", "/api/avatars/{name}", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    auto it = state.avatars.find(req.param("name"));
    if (it == state.avatars.end()) return error_response(404, "Imagem não encontrada");
    Response res{200, it->second.content_type, it->second.bytes, {}};
    res.headers.emplace_back("Cache-Control", "public, max-age=300");
    return res;
  });
}

}  // namespace devserver
