// The content side: the game catalog, signed manifests (protected and public), content keys,
// presigned object URLs (batches counted, expiry switch), branches, and objects served from
// contentpack output folders with Range/206. 403-once, 429 and stalls come from the fault rules.
//
// Data: <data>/content/games.json, a list of
//   {"id", "name", "description", "release": DIR, "public": bool, "key_version": "v1",
//    "content_key_file": FILE, "branches": [{"name", "description", "version", "password",
//    "release": DIR}]}
// where DIR is a contentpack output folder (absolute, or relative to the data folder) served as it
// is.
//
// Routes:
//   GET  /catalog.json: the GameCatalog of those games
//   GET  /api/content/{game}/{platform}/manifest[?branch=&password=]: {manifest_url,
//        signature_url}
//   GET  /content/{game}/{branch}/manifest.json[.sig]: the manifest and its signature
//   GET  /content/{game}/{branch}/{object*}: objects of public games
//   POST /api/content/{game}/{platform}/urls {"paths"}: {"urls": {path: url}, "expires_in"}
//   GET  /store/{game}/{object*}?exp=&sig=: objects through presigned URLs (403 when invalid)
//   GET  /api/content/{game}/keys/{version}: {"key": base64}
//   GET  /api/content/{game}/branches: [{"name", "description", "version"}]
//   POST /api/content/{game}/branches/check {"password"}: {"valid", "branch"}
//   GET  /__devserver/content: {"sign_requests", "signed_paths", "expires_in"}
//   POST /__devserver/content {"expires_in": N, "expire_signed_urls": true, "reset_counts": true}
//
// With a content base (--content-base), presigned URLs are <content base>/<object path>?exp=&sig=
// on a static file server that serves the release folder. They carry the same expiry and
// signature as the /store/ URLs (and /store/ accepts them under its own base), but the static
// server does not check them: the expiry switch and refusals then exist only on /store/.

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>

#include "base/encoding.h"
#include "core/content/paths.h"
#include "core/content_crypto/digest.h"
#include "modules.h"

namespace devserver {

namespace fs = std::filesystem;
namespace cc = halvolauncher::core::content_crypto;
namespace encoding = halvolauncher::base::encoding;

namespace {

// Answers of the content area.
constexpr const char* kGameNotFound = "Jogo não encontrado";
constexpr const char* kObjectNotFound = "Objeto não encontrado";

struct Branch {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> version;
  std::optional<std::string> password;
  fs::path release;  // read relative to the data folder
  // false: a private branch that the branch list leaves out (reached by its code only).
  bool listed = true;

  static constexpr auto json_record() {
    using S = Branch;
    return records::record<S>(
        "Branch", records::field("name", &S::name), records::field("description", &S::description),
        records::field("version", &S::version), records::field("password", &S::password),
        records::field("release", &S::release), records::field("listed", &S::listed).defaulted());
  }
};

// One game of content/games.json in the data folder.
struct GameSeed {
  std::string id;
  std::optional<std::string> name;  // none: the id
  std::string description;
  bool is_public = false;
  std::string key_version = "v1";
  std::string release;
  std::optional<std::string> content_key_file;
  std::vector<Branch> branches;
  // The catalog's platform entries; none: "windows" and "linux".
  std::optional<std::vector<std::string>> platforms;

  static constexpr auto json_record() {
    using S = GameSeed;
    namespace r = records;
    return r::record<S>(
        "GameSeed", r::field("id", &S::id), r::field("name", &S::name),
        r::field("description", &S::description).defaulted(),
        r::field("public", &S::is_public).defaulted(),
        r::field("key_version", &S::key_version).defaulted(), r::field("release", &S::release),
        r::field("content_key_file", &S::content_key_file),
        r::field("branches", &S::branches).defaulted(), r::field("platforms", &S::platforms));
  }
};

struct ContentGame {
  std::string id;
  std::string name;
  std::string description;
  bool is_public = false;
  std::string key_version = "v1";
  std::optional<std::string> key;  // 32 bytes
  fs::path release;                // the default branch
  std::vector<Branch> branches;
  std::vector<std::string> platforms{"windows", "linux"};
};

struct ContentArea {
  std::vector<ContentGame> games;
  std::string secret;
  std::uint64_t expires_in = 3600;
  std::uint64_t sign_requests = 0;
  std::optional<std::uint64_t> code_check_limit;
  std::map<std::string, std::uint64_t> failed_checks;  // user id + "/" + game id
  std::uint64_t signed_paths = 0;
  std::int64_t not_before = 0;  // URLs whose expiry lies before this are refused
  std::int64_t last_exp = 0;    // the latest expiry handed out
  const ContentGame* find(const std::string& id) const {
    for (const auto& g : games)
      if (g.id == id) return &g;
    return nullptr;
  }
};

// A route on one game of the catalog that needs a session: the state locked, the session
// checked (401) and the path's {game} found (404).
template <class Work>
Response with_game(State& state, const Request& req, Work&& work) {
  return with_session(state, req, [&](User&) {
    auto& area = state.area<ContentArea>();
    const ContentGame* g = area.find(req.param("game"));
    if (!g) return error_response(404, kGameNotFound);
    return work(area, *g);
  });
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

fs::path resolve(const fs::path& data, const std::string& p) {
  fs::path path(p);
  return path.is_absolute() ? path : data / path;
}

std::string url_sig(const std::string& secret, const std::string& game, const std::string& path,
                    std::int64_t exp) {
  return cc::sha256_hex(
      cc::as_bytes(secret + "\n" + game + "\n" + path + "\n" + std::to_string(exp)));
}

// An object path as URL path text: every byte but ASCII letters, digits, "-._~" and the "/"
// between segments percent-encoded (the routes and static servers decode it).
std::string url_path(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string query_value(const std::string& query, const std::string& key) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(start, end - start);
    auto eq = part.find('=');
    if (part.substr(0, eq) == key)
      return eq == std::string::npos ? "" : percent_decode(part.substr(eq + 1));
    start = end + 1;
  }
  return {};
}

// A file of a release folder, honouring "Range: bytes=a-b" and "bytes=a-".
Response serve_file(const fs::path& root, const std::string& rel, const Request& req) {
  auto path = halvolauncher::core::content::safe_join(root, rel);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) return error_response(404, kObjectNotFound);
  std::uint64_t size = fs::file_size(*path, ec);
  std::uint64_t first = 0, last = size ? size - 1 : 0;
  bool ranged = false;
  if (auto range = req.header("range"); range && range->starts_with("bytes=")) {
    std::string bounds = range->substr(6);
    auto dash = bounds.find('-');
    try {
      if (dash == std::string::npos || dash == 0) throw std::invalid_argument("range");
      first = std::stoull(bounds.substr(0, dash));
      if (dash + 1 < bounds.size())
        last = std::min<std::uint64_t>(std::stoull(bounds.substr(dash + 1)), last);
    } catch (const std::exception&) {
      first = size;
    }
    if (first >= size || first > last) {
      Response r = empty_response(416);
      r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      return r;
    }
    ranged = true;
  }
  Response r;
  r.status = ranged ? 206 : 200;
  r.content_type = "application/octet-stream";
  std::uint64_t n = size == 0 ? 0 : last - first + 1;
  r.body.resize(n);
  std::ifstream in(*path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(first));
  in.read(r.body.data(), static_cast<std::streamsize>(n));
  if (static_cast<std::uint64_t>(in.gcount()) != n)
    return error_response(500, "Falha ao ler objeto");
  r.headers.emplace_back("Accept-Ranges", "bytes");
  if (ranged)
    r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                std::to_string(last) + "/" + std::to_string(size));
  return r;
}

void load(ContentArea& area, const fs::path& data) {
  std::random_device rd;
  area.secret = std::to_string(rd()) + std::to_string(rd()) + std::to_string(rd());
  auto file = data / "content/games.json";
  if (!fs::exists(file)) return;
  for (auto& seed : read_data_file<std::vector<GameSeed>>(file)) {
    ContentGame game;
    game.id = seed.id;
    game.name = seed.name.value_or(seed.id);
    game.description = seed.description;
    game.is_public = seed.is_public;
    game.key_version = seed.key_version;
    // An empty release: the game is listed without any version.
    if (!seed.release.empty()) game.release = resolve(data, seed.release);
    if (seed.platforms) game.platforms = *seed.platforms;
    if (seed.content_key_file) {
      std::ifstream in(resolve(data, *seed.content_key_file));
      std::string hex;
      in >> hex;
      auto key = encoding::from_hex(hex);
      if (!key || key->size() != 32)
        throw std::runtime_error(file.string() + ": bad content key of " + game.id);
      game.key = std::string(key->begin(), key->end());
    }
    for (auto& branch : seed.branches) {
      branch.release = resolve(data, branch.release.string());
      game.branches.push_back(std::move(branch));
    }
    area.games.push_back(std::move(game));
  }
}

const fs::path* release_of(const ContentGame& g, const std::string& branch) {
  if (branch.empty() || branch == "default") return g.release.empty() ? nullptr : &g.release;
  for (const auto& b : g.branches)
    if (b.name == branch) return &b.release;
  return nullptr;
}

}  // namespace

void install_content(Context& ctx) {
  State& state = ctx.state;
  {
    std::lock_guard lock(state.mutex);
    load(state.area<ContentArea>(), state.data_dir);
  }
  auto& r = ctx.router;

  r.add("GET", "/catalog.json", [&state](Request&) {
    std::lock_guard lock(state.mutex);
    json games = json::array();
    for (const auto& g : state.area<ContentArea>().games) {
      std::string manifest = "content/" + g.id + "/default/manifest.json";
      json platforms = json::object();
      for (const auto& p : g.platforms) platforms[p] = {{"manifest", manifest}};
      games.push_back(json{{"id", g.id},
                           {"name", g.name},
                           {"description", g.description},
                           {"platforms", platforms}});
    }
    return json_response(200, json{{"games", games}});
  });

  r.add("GET", "/api/content/{game}/{platform}/manifest", [&state](Request& req) {
    return with_game(state, req, [&](ContentArea&, const ContentGame& g) {
      std::string branch = query_value(req.query, "branch");
      if (branch.empty()) branch = "default";
      if (!release_of(g, branch))
        return error_response(404, branch == "default" ? kGameNotFound : "Beta não encontrado");
      for (const auto& b : g.branches)
        if (b.name == branch && b.password && *b.password != query_value(req.query, "password"))
          return error_response(403, "Código de acesso inválido");
      std::string base = state.base_url + "/content/" + g.id + "/" + branch + "/manifest.json";
      return json_response(200, json{{"manifest_url", base}, {"signature_url", base + ".sig"}});
    });
  });

  r.add("GET", "/content/{game}/{branch}/{object*}", [&state](Request& req) {
    fs::path root;
    {
      std::lock_guard lock(state.mutex);
      const auto* g = state.area<ContentArea>().find(req.param("game"));
      const fs::path* rel = g ? release_of(*g, req.param("branch")) : nullptr;
      if (!rel) return error_response(404, kGameNotFound);
      const std::string& object = req.param("object");
      if (!g->is_public && object != "manifest.json" && object != "manifest.json.sig")
        return error_response(403, "Conteúdo protegido");
      root = *rel;
    }
    return serve_file(root, req.param("object"), req);
  });

  r.add("POST", "/api/content/{game}/{platform}/urls", [&state](Request& req) {
    return with_game(state, req, [&](ContentArea& area, const ContentGame& g) {
      auto body = json_object_body(req);
      if (!body || !body->contains("paths") || !(*body)["paths"].is_array())
        return error_response(400, "expected {\"paths\": [...]}");
      ++area.sign_requests;
      std::int64_t exp = std::max(unix_now() + static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                   area.expires_in, 1u << 30)),
                                  area.not_before);
      area.last_exp = std::max(area.last_exp, exp);
      json urls = json::object();
      for (const auto& p : (*body)["paths"]) {
        if (!p.is_string()) continue;
        std::string path = p.get<std::string>();
        if (!halvolauncher::core::content::normalise_relative_path(path)) continue;
        ++area.signed_paths;
        std::string base =
            state.content_base.empty() ? state.base_url + "/store/" + g.id : state.content_base;
        urls[path] = base + "/" + url_path(path) + "?exp=" + std::to_string(exp) +
                     "&sig=" + url_sig(area.secret, g.id, path, exp);
      }
      return json_response(200, json{{"urls", urls}, {"expires_in", area.expires_in}});
    });
  });

  r.add("GET", "/store/{game}/{object*}", [&state](Request& req) {
    std::vector<fs::path> roots;
    {
      std::lock_guard lock(state.mutex);
      auto& area = state.area<ContentArea>();
      const auto* g = area.find(req.param("game"));
      if (!g) return error_response(404, kGameNotFound);
      std::string exp_text = query_value(req.query, "exp");
      std::int64_t exp = 0;
      try {
        exp = std::stoll(exp_text);
      } catch (const std::exception&) {
        return error_response(403, "URL inválida");
      }
      if (url_sig(area.secret, g->id, req.param("object"), exp) != query_value(req.query, "sig") ||
          exp < unix_now() || exp < area.not_before)
        return error_response(403, "URL expirada ou inválida");
      roots.push_back(g->release);
      for (const auto& b : g->branches) roots.push_back(b.release);
    }
    for (const auto& root : roots) {
      auto res = serve_file(root, req.param("object"), req);
      if (res.status != 404) return res;
    }
    return error_response(404, kObjectNotFound);
  });

  r.add("GET", "/api/content/{game}/keys/{version}", [&state](Request& req) {
    return with_session(state, req, [&](User&) {
      const auto* g = state.area<ContentArea>().find(req.param("game"));
      if (!g || !g->key || g->key_version != req.param("version"))
        return error_response(404, "Chave não encontrada");
      auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(g->key->data()), g->key->size());
      return json_response(200, json{{"key", encoding::base64_encode(bytes)}});
    });
  });

  r.add("GET", "/api/content/{game}/branches", [&state](Request& req) {
    return with_game(state, req, [&](ContentArea&, const ContentGame& g) {
      json list = json::array();
      for (const auto& b : g.branches)
        if (b.listed)
          list.push_back(json{{"name", b.name},
                              {"description", b.description ? json(*b.description) : json(nullptr)},
                              {"version", b.version ? json(*b.version) : json(nullptr)}});
      return json_response(200, list);
    });
  });

  // A checked code answers its branch as a BranchInfo; an unknown code 404; once a user's failed
  // checks of a game pass the limit (POST /__devserver/content {"code_check_limit"}), 429.
  r.add("POST", "/api/content/{game}/branches/check", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      auto& area = state.area<ContentArea>();
      const ContentGame* g = area.find(req.param("game"));
      if (!g) return error_response(404, kGameNotFound);
      auto& failed = area.failed_checks[user.id + "/" + g->id];
      if (area.code_check_limit && failed >= *area.code_check_limit)
        return error_response(429, "Muitas tentativas");
      auto body = json_object_body(req);
      auto password = body ? string_member(*body, "password") : std::nullopt;
      for (const auto& b : g->branches)
        if (b.password && password && *b.password == *password)
          return json_response(
              200, json{{"name", b.name},
                        {"description", b.description ? json(*b.description) : json(nullptr)},
                        {"version", b.version ? json(*b.version) : json(nullptr)}});
      ++failed;
      return error_response(404, "Nenhuma beta com este código");
    });
  });

  r.add("GET", "/__devserver/content", [&state](Request&) {
    std::lock_guard lock(state.mutex);
    auto& area = state.area<ContentArea>();
    return json_response(200, json{{"sign_requests", area.sign_requests},
                                   {"signed_paths", area.signed_paths},
                                   {"expires_in", area.expires_in}});
  });
  r.add("POST", "/__devserver/content", [&state](Request& req) {
    auto body = json_object_body(req);
    if (!body) return error_response(400, "expected a JSON object");
    std::lock_guard lock(state.mutex);
    auto& area = state.area<ContentArea>();
    if (auto it = body->find("expires_in"); it != body->end() && it->is_number_unsigned())
      area.expires_in = it->get<std::uint64_t>();
    // Every URL handed out so far stops working; new ones work.
    if (body->value("expire_signed_urls", false)) area.not_before = area.last_exp + 1;
    if (body->value("reset_counts", false)) area.sign_requests = area.signed_paths = 0;
    if (auto it = body->find("code_check_limit"); it != body->end() && it->is_number_unsigned())
      area.code_check_limit = it->get<std::uint64_t>();
    return empty_response(204);
  });
}

}  // namespace devserver
