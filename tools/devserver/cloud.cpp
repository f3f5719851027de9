// Cloud saves with a signed-URL file store.
//   GET  /api/cloud/{game}            bearer -> {rules, quota_bytes, used_bytes, files}; 404 for
//                                     a game without cloud rules
//   POST /api/cloud/{game}/download   bearer, {paths} -> {urls: {key: signed GET url}} (known keys)
//   POST /api/cloud/{game}/upload     bearer, {deleted, files: [{path, sha256, size}]} -> {urls:
//                                     {key: signed PUT url}}; 413 over the quota
//   POST /api/cloud/{game}/commit     the same body -> {ok, used_bytes}; 409 when a listed file
//                                     was not received with its announced hash
//   GET  /cloud-store/{object}?...    signed GET: the stored bytes
//   PUT  /cloud-store/{object}?...    signed PUT: bytes of an announced upload (size and SHA-256
//                                     must match the announcement)
// Signed URLs carry "method", "expires" (Unix seconds) and "signature" (HMAC-SHA256 of method,
// object and expiry with the server's secret); no bearer header is needed or looked at.
// Test controls:
//   POST /__devserver/cloud/rules     {game_id, rules} sets a game's rules (also seeded from
//                                     cloud/rules.json of the data folder: {game_id: rules})
//   POST /__devserver/cloud/files     {user, game_id, path, content | content_hex, sha256?,
//                                     updated_at?} stores a cloud copy (sha256 overrides the
//                                     recorded hash, to make a corrupt copy)
//   GET  /__devserver/cloud/files/{user}/{game}   {key: {sha256, size, updated_at, content_hex}}
//   POST /__devserver/cloud/quota     {quota_bytes}

#include <chrono>
#include <filesystem>
#include <functional>

#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "credentials.h"
#include "modules.h"

namespace devserver {

namespace {

// Answers of the cloud area.
constexpr const char* kBadSignature = "assinatura inválida";
constexpr const char* kNoCloudGame = "Jogo sem saves na nuvem";
constexpr const char* kNoSuchUser = "usuário inexistente";

// 50 MiB, or 52428800 bytes. This is the starting value; the quota test control can change it
// while the server runs.
constexpr long long kDefaultQuota = 50ll * 1024 * 1024;
// In seconds. A link made at time 1000 carries expires 1900 and is still accepted at 1900, since
// only an expiry below the current time is refused.
constexpr long long kUrlLifetime = 900;

// One stored copy. The bytes are not here: object is the key to them in CloudArea::objects. sha256
// is the recorded hash, which a test control may set to something the bytes do not match.
struct CloudFile {
  std::string sha256;
  long long size = 0;
  std::string updated_at;
  std::string object;
};

// An upload that was announced but not committed. The upload call creates it, a matching PUT sets
// received, and commit removes it. size and sha256 are what the PUT body must match.
struct Pending {
  std::string user;
  std::string game;
  std::string key;
  std::string sha256;
  long long size = 0;
  bool received = false;
};

// A save moves through three maps: upload adds to pending, PUT puts the bytes in objects, and
// commit points an entry of files at that object. files is keyed by user id and game id, then by
// path, so accounts and games do not mix.
struct CloudArea {
  std::map<std::string, json> rules;  // game id -> array of rules
  std::map<std::pair<std::string, std::string>, std::map<std::string, CloudFile>> files;
  std::map<std::string, Pending> pending;      // object -> announced upload
  std::map<std::string, std::string> objects;  // object -> bytes
  // Drawn when the area is created, so links signed with an earlier area's secret no longer
  // verify.
  std::string secret = random_hex(32);
  long long quota = kDefaultQuota;
};

// Writes two lowercase digits per byte, high half first: 0x3f gives 3 and 15, so "3f". The case
// matters, because hashes and signatures are compared as plain strings.
std::string to_hex(const unsigned char* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  return to_hex(d, sizeof d);
}

// Signs the three fields joined by newlines, for example "GET", "ab" and "100" on separate lines.
// With the method included, a download link does not work as an upload link. Issuing and checking
// both come through here, so a change of format applies to both at once.
std::string signature(const CloudArea& area, const std::string& method, const std::string& object,
                      long long expires) {
  std::string msg = method + "\n" + object + "\n" + std::to_string(expires);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), area.secret.data(), static_cast<int>(area.secret.size()),
       reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), out, &len);
  return to_hex(out, len);
}

long long unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The expiry is sent in the clear and is also part of the signed text, so both must come from the
// same variable. Objects linked here are named by random_hex and need no escaping in the URL.
std::string signed_url(const State& state, const CloudArea& area, const std::string& method,
                       const std::string& object) {
  long long expires = unix_now() + kUrlLifetime;
  return state.base_url + "/cloud-store/" + object + "?method=" + method +
         "&expires=" + std::to_string(expires) +
         "&signature=" + signature(area, method, object, expires);
}

// {"urls": {key: url}}; built in a sorted map, so that an answer for many keys stays quick.
Response urls_response(const nlohmann::json& urls) {
  // The replace handler swaps invalid UTF-8 in a key for a substitute character; the default
  // handler would throw.
  return Response{200,
                  "application/json",
                  "{\"urls\":" + urls.dump(-1, ' ', false, json::error_handler_t::replace) + "}",
                  {}};
}

// Splits before decoding, so an encoded '&' stays inside its value: "a=1&b&c=x%26y" gives a = "1"
// and c = "x&y". A part without '=' is dropped, and a repeated name keeps its last value.
std::map<std::string, std::string> query_params(const std::string& query) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < query.size()) {
    auto end = query.find('&', start);
    // The last part has no '&' after it. Ending it at the query's size puts start past the end and
    // stops the loop.
    if (end == std::string::npos) end = query.size();
    auto part = query.substr(start, end - start);
    auto eq = part.find('=');
    if (eq != std::string::npos)
      out[percent_decode(part.substr(0, eq))] = percent_decode(part.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

// The signature check of a signed request; an error answer when it fails.
std::optional<Response> check_signed(const CloudArea& area, const Request& req,
                                     const std::string& object) {
  auto q = query_params(req.query);
  // operator[] yields an empty string for a missing parameter, so a request without a method fails
  // this comparison too.
  if (q["method"] != req.method) return error_response(403, kBadSignature);
  long long expires = 0;
  // stoll throws on an empty, non-numeric or overflowing value; the catch turns that into the same
  // 403 as a wrong signature.
  try {
    expires = std::stoll(q["expires"]);
  } catch (...) {
    return error_response(403, kBadSignature);
  }
  if (expires < unix_now()) return error_response(403, "endereço expirado");
  // Recomputed from the request's own method, object and expiry, so changing expires to prolong a
  // link no longer matches the signature it came with.
  if (q["signature"] != signature(area, req.method, object, expires))
    return error_response(403, kBadSignature);
  return std::nullopt;
}

// The first slash must have text before it and something after it: "root/save.dat" passes,
// "save.dat", "/x" and "root/" do not. Wrapping the key in slashes lets one search find ".." at
// the start, middle or end: "a/.." becomes "/a/../", while "a/..b" is accepted.
bool valid_key(const std::string& key) {
  auto slash = key.find('/');
  if (slash == 0 || slash == std::string::npos || slash + 1 == key.size()) return false;
  if (key.find('\\') != std::string::npos) return false;
  return ("/" + key + "/").find("/../") == std::string::npos;
}

// Uppercase digits are refused because sha256_hex writes lowercase and the two are compared as
// strings.
bool valid_sha(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Adds up the recorded sizes without touching the stored bytes, so it also works on a trial map
// that has no objects yet.
long long used_bytes(const std::map<std::string, CloudFile>& files) {
  long long sum = 0;
  for (const auto& [k, f] : files) sum += f.size;
  return sum;
}

struct SyncBody {
  std::vector<std::string> deleted;
  struct File {
    std::string path, sha256;
    long long size;
  };
  std::vector<File> files;
};

// Stops at the first problem, puts its message in *why and returns nullopt, so why must point to a
// string. On success *why is left alone, and every key and hash in the result has passed valid_key
// and valid_sha.
std::optional<SyncBody> read_sync_body(const Request& req, std::string* why) {
  auto body = json_object_body(req);
  if (!body) return (*why = "corpo JSON esperado", std::nullopt);
  SyncBody out;
  auto del = body->find("deleted");
  auto files = body->find("files");
  if (del == body->end() || !del->is_array() || files == body->end() || !files->is_array())
    return (*why = "deleted e files obrigatórios", std::nullopt);
  for (const auto& d : *del) {
    if (!d.is_string() || !valid_key(d.get<std::string>()))
      return (*why = "chave inválida", std::nullopt);
    out.deleted.push_back(d.get<std::string>());
  }
  for (const auto& f : *files) {
    if (!f.is_object()) return (*why = "arquivo inválido", std::nullopt);
    auto path = string_member(f, "path");
    auto sha = string_member(f, "sha256");
    auto size = f.find("size");
    // is_number_unsigned refuses negative and fractional sizes, which would distort the quota sum.
    if (!path || !valid_key(*path) || !sha || !valid_sha(*sha) || size == f.end() ||
        !size->is_number_unsigned())
      return (*why = "arquivo inválido", std::nullopt);
    out.files.push_back({*path, *sha, size->get<long long>()});
  }
  return out;
}

// Tries the id first, then the login, so a test may name a user either way.
User* find_user_by_key(State& state, const std::string& key) {
  if (User* u = state.find_user(key)) return u;
  return state.find_by_login(key);
}

}  // namespace

void install_cloud(Context& ctx) {
  State& state = ctx.state;
  {
    auto seed = state.data_dir / "cloud" / "rules.json";
    // Without the file no game has rules, and the sync calls answer 404 until a test control sets
    // some.
    if (std::filesystem::exists(seed)) {
      auto rules = read_data_file<std::map<std::string, json>>(seed);
      std::lock_guard lock(state.mutex);
      for (auto& [game, list] : rules) state.area<CloudArea>().rules[game] = std::move(list);
    }
  }

  ctx.router.add("GET", "/api/cloud/{game}", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      auto& area = state.area<CloudArea>();
      auto rules = area.rules.find(req.param("game"));
      if (rules == area.rules.end()) return error_response(404, kNoCloudGame);
      // operator[] creates an empty map for an account without saves, which then reports 0 bytes
      // used and an empty list.
      const auto& files = area.files[{user.id, req.param("game")}];
      json list = json::array();
      for (const auto& [key, f] : files)
        list.push_back(json{
            {"path", key}, {"sha256", f.sha256}, {"size", f.size}, {"updated_at", f.updated_at}});
      return json_response(200, json{{"rules", rules->second},
                                     {"quota_bytes", area.quota},
                                     {"used_bytes", used_bytes(files)},
                                     {"files", list}});
    });
  });

  ctx.router.add("POST", "/api/cloud/{game}/download", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      auto body = json_object_body(req);
      // The default iterator is only a placeholder: when there is no body, the test below stops at
      // !body before comparing it.
      auto paths = body ? body->find("paths") : json::iterator();
      if (!body || paths == body->end() || !paths->is_array())
        return error_response(400, "paths obrigatório");
      auto& area = state.area<CloudArea>();
      const auto& files = area.files[{user.id, req.param("game")}];
      nlohmann::json urls = nlohmann::json::object();
      for (const auto& p : *paths) {
        if (!p.is_string()) return error_response(400, "paths inválido");
        auto it = files.find(p.get<std::string>());
        // A path with no stored copy is left out of the answer rather than treated as an error, so
        // the caller must compare the returned keys with those it asked for.
        if (it != files.end()) urls[it->first] = signed_url(state, area, "GET", it->second.object);
      }
      return urls_response(urls);
    });
  });

  // Both sync calls take the same body; the handler gets the signed-in user and the game.
  using SyncHandler =
      std::function<Response(User&, const SyncBody&, CloudArea&, const std::string&)>;
  // The route's lambda copies handler, because it runs long after install_cloud has returned.
  // sync_route itself captures by reference and is called only during installation.
  auto sync_route = [&](const std::string& action, SyncHandler handler) {
    ctx.router.add("POST", "/api/cloud/{game}/" + action, [&state, handler](Request& req) {
      return with_session(state, req, [&](User& user) {
        std::string why;
        auto body = read_sync_body(req, &why);
        if (!body) return error_response(400, why);
        auto& area = state.area<CloudArea>();
        const std::string game = req.param("game");
        return handler(user, *body, area, game);
      });
    });
  };

  sync_route("upload",
             [&state](User& u, const SyncBody& b, CloudArea& area, const std::string& game) {
               User* user = &u;
               const SyncBody* body = &b;
               if (!area.rules.contains(game)) return error_response(404, kNoCloudGame);
               // A copy, on which the sync is tried out; the stored map changes only at commit.
               // With a quota of 100 and a = 60, b = 30 stored, deleting b and sending a = 80
               // totals 80 and passes, while adding c = 50 without deleting totals 140 and gets
               // 413. A total equal to the quota is accepted.
               auto files = area.files[{user->id, game}];
               for (const auto& d : body->deleted) files.erase(d);
               for (const auto& f : body->files) files[f.path].size = f.size;
               if (used_bytes(files) > area.quota)
                 return error_response(413, "Cota de saves na nuvem excedida");
               nlohmann::json urls = nlohmann::json::object();
               for (const auto& f : body->files) {
                 // Each announced file gets a new object, even for a path that already has a copy,
                 // so the current bytes can still be downloaded until the commit switches over.
                 std::string object = random_hex(16);
                 area.pending[object] = Pending{user->id, game, f.path, f.sha256, f.size, false};
                 urls[f.path] = signed_url(state, area, "PUT", object);
               }
               return urls_response(urls);
             });

  sync_route("commit", [](User& u, const SyncBody& b, CloudArea& area, const std::string& game) {
    User* user = &u;
    const SyncBody* body = &b;
    // The uploads received for this user and game, by key and hash (one pass over them, so a
    // commit of many files stays quick).
    std::map<std::pair<std::string, std::string>, std::string> arrived;
    // Limited to this user and game, so an upload announced for another account or game cannot be
    // committed here. If the same content arrived twice for a key, the later object in map order
    // is used; its bytes are the same.
    for (const auto& [object, p] : area.pending)
      if (p.received && p.user == user->id && p.game == game) arrived[{p.key, p.sha256}] = object;
    std::map<std::string, std::string> received;  // key -> object
    // This loop only looks up. A missing upload returns 409 before anything stored has changed, so
    // a commit takes effect whole or not at all.
    for (const auto& f : body->files) {
      // The hash is part of the key, so an earlier upload of other content for the same path does
      // not satisfy this commit.
      auto it = arrived.find({f.path, f.sha256});
      if (it == arrived.end()) return error_response(409, "Envio incompleto: " + f.path);
      received[f.path] = it->second;
    }
    auto& files = area.files[{user->id, game}];
    // Deletions come before additions, as in the quota trial, so a path named in both lists ends
    // up stored.
    for (const auto& d : body->deleted) files.erase(d);
    for (const auto& f : body->files) {
      const std::string& object = received[f.path];
      files[f.path] = CloudFile{f.sha256, f.size, now_rfc3339(), object};
      // The bytes stay in objects, now reached through files. With the announcement gone, a later
      // PUT on the same link gets 404.
      area.pending.erase(object);
    }
    return json_response(200, json{{"ok", true}, {"used_bytes", used_bytes(files)}});
  });

  ctx.router.add("GET", "/cloud-store/{object}", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    auto& area = state.area<CloudArea>();
    // Checked against the object in the path, so a link signed for one object does not open
    // another.
    if (auto refused = check_signed(area, req, req.param("object"))) return *refused;
    auto it = area.objects.find(req.param("object"));
    if (it == area.objects.end()) return error_response(404, "objeto inexistente");
    Response r;
    r.content_type = "application/octet-stream";
    r.body = it->second;
    return r;
  });

  ctx.router.add("PUT", "/cloud-store/{object}", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    auto& area = state.area<CloudArea>();
    const std::string object = req.param("object");
    if (auto refused = check_signed(area, req, object)) return *refused;
    auto it = area.pending.find(object);
    if (it == area.pending.end()) return error_response(404, "envio não anunciado");
    // The cheap size comparison comes first, so a body of the wrong length is refused without
    // being hashed.
    if (static_cast<long long>(req.body.size()) != it->second.size ||
        sha256_hex(req.body) != it->second.sha256)
      return error_response(400, "conteúdo diferente do anunciado");
    area.objects[object] = req.body;
    // Set after the bytes are stored, because commit takes received to mean that objects holds
    // them. A refused body leaves it unchanged, and the client may send again while the link is
    // valid.
    it->second.received = true;
    return empty_response(200);
  });

  ctx.router.add("POST", "/__devserver/cloud/rules", [&state](Request& req) {
    auto body = json_object_body(req);
    auto game = body ? string_member(*body, "game_id") : std::nullopt;
    // With no body, game is empty as well, so !game also guards the use of body here.
    if (!game || !body->contains("rules"))
      return error_response(400, "game_id e rules obrigatórios");
    std::lock_guard lock(state.mutex);
    // Replaces the game's rules as a whole. The handlers only test that an entry exists, so even
    // an empty list makes the game a cloud game.
    state.area<CloudArea>().rules[*game] = (*body)["rules"];
    return empty_response(204);
  });

  ctx.router.add("POST", "/__devserver/cloud/quota", [&state](Request& req) {
    auto body = json_object_body(req);
    if (!body || !body->contains("quota_bytes"))
      return error_response(400, "quota_bytes obrigatório");
    std::lock_guard lock(state.mutex);
    // One number for the whole area, applied to each account and game separately. Lowering it
    // removes no stored copy; it is felt at the next upload.
    state.area<CloudArea>().quota = (*body)["quota_bytes"].get<long long>();
    return empty_response(204);
  });

  ctx.router.add("POST", "/__devserver/cloud/files", [&state](Request& req) {
    auto body = json_object_body(req);
    auto user_key = body ? string_member(*body, "user") : std::nullopt;
    auto game = body ? string_member(*body, "game_id") : std::nullopt;
    auto path = body ? string_member(*body, "path") : std::nullopt;
    if (!user_key || !game || !path)
      return error_response(400, "user, game_id e path obrigatórios");
    // content is preferred over content_hex. With neither given, bytes stays empty and a
    // zero-length copy is stored.
    std::string bytes;
    if (auto text = string_member(*body, "content")) {
      bytes = *text;
    } else if (auto hex = string_member(*body, "content_hex")) {
      auto decoded = hex_decode(*hex);
      if (!decoded) return error_response(400, "content_hex inválido");
      bytes = *decoded;
    }
    std::lock_guard lock(state.mutex);
    User* user = find_user_by_key(state, *user_key);
    if (!user) return error_response(404, kNoSuchUser);
    auto& area = state.area<CloudArea>();
    std::string object = random_hex(16);
    // Goes straight into objects and files, without an announcement or a quota check, so a test
    // can also set up an account that is already over its quota.
    area.objects[object] = bytes;
    // The size comes from the real bytes even when the hash is overridden, so a copy made corrupt
    // this way differs in its hash alone. An existing entry for the path is replaced.
    area.files[{user->id, *game}][*path] =
        CloudFile{string_member(*body, "sha256").value_or(sha256_hex(bytes)),
                  static_cast<long long>(bytes.size()),
                  string_member(*body, "updated_at").value_or(now_rfc3339()), object};
    return empty_response(204);
  });

  ctx.router.add("GET", "/__devserver/cloud/files/{user}/{game}", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    User* user = find_user_by_key(state, req.param("user"));
    if (!user) return error_response(404, kNoSuchUser);
    auto& area = state.area<CloudArea>();
    json out = json::object();
    for (const auto& [key, f] : area.files[{user->id, req.param("game")}]) {
      const std::string& bytes = area.objects[f.object];
      // The bytes are given in hexadecimal because a save may hold binary data that a JSON string
      // cannot carry. The hash shown is the recorded one, not one computed from these bytes.
      out[key] = json{{"sha256", f.sha256},
                      {"size", f.size},
                      {"updated_at", f.updated_at},
                      {"content_hex",
                       to_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())}};
    }
    return json_response(200, out);
  });
}

}  // namespace devserver
