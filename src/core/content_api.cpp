/*
 * Talks to the content API over HTTP to get decryption keys, beta branches, signed download
 * addresses and game manifests. Calls to the API itself carry the bearer token, while objects at
 * the addresses it hands out are fetched without it. A manifest takes three steps: ask the API for
 * its two addresses, download the manifest and its signature, then pass both to the verifying
 * parser. Signed download addresses are kept in a cache under a mutex, so threads can share one
 * signer. Failures come back as results whose texts are in Portuguese.
 */
#include "core/content_api.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "core/config/library.h"
#include "core/content/manifest.h"
#include "core/logging/logging.h"

namespace halvolauncher::core::content_api {

namespace {

// The user agent and the 20-second total timeout replace whatever the caller set; the other
// options pass through unchanged.
http::Client make_client(http::ClientOptions options) {
  options.user_agent = std::string(kUserAgent);
  options.total_timeout = std::chrono::seconds(20);
  return http::Client(std::move(options));
}

// "/api/content/<game>[/<platform>]" with each id as one encoded path segment; `failure_text` with
// the refusal as its cause for an empty or blank id.
base::Result<std::string> content_path(std::string_view game_id,
                                       std::optional<std::string_view> platform,
                                       std::string_view failure_text) {
  // No "/" is added when the parts are joined, so each encoded segment has to bring its own
  // leading slash.
  auto game = base::encoding::id_segment(game_id);
  if (!game) return base::fail(std::string(failure_text), game.error());
  std::string path = "/api/content" + *game;
  if (platform) {
    auto key = base::encoding::id_segment(*platform);
    if (!key) return base::fail(std::string(failure_text), key.error());
    path += *key;
  }
  return path;
}

}  // namespace

// Trailing slashes are dropped because the request paths built here start with "/"; a base ending
// in "//" loses both.
ContentApiClient::ContentApiClient(std::string base_url, std::string token,
                                   http::ClientOptions options)
    : base_url_(std::move(base_url)),
      token_(std::move(token)),
      http_(make_client(std::move(options))) {
  while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
}

// An error from here means the exchange itself failed. An HTTP status such as 404 still comes back
// as a response, so callers must check the status before they use the body.
base::Result<http::Response> get_json(const ContentApiClient& client, std::string_view path) {
  http::Request req;
  req.url = client.base_url() + std::string(path);
  req.bearer(client.token());
  req.max_body_bytes = kApiAnswerMaxBytes;
  return client.http().send(std::move(req));
}

base::Result<content_crypto::ContentKey> fetch_content_key(const ContentApiClient& client,
                                                           const GameId& game_id,
                                                           const content::ManifestEncryption& enc) {
  // An unknown scheme is refused before any request is sent.
  if (enc.scheme != "hce1-aes256gcm")
    return base::fail("Formato de criptografia não suportado: " + enc.scheme);
  auto path_id = base::encoding::id_segment(game_id.str());
  auto path_key = base::encoding::id_segment(enc.key_version);
  if (!path_id || !path_key) return base::fail("Chave de conteúdo inválida");
  auto r = get_json(client, "/api/content" + *path_id + "/keys" + *path_key);
  if (!r) return std::unexpected(r.error());
  if (r->status == 401) return base::fail("Sessão expirada. Faça login novamente.");
  if (r->status == 403) return base::fail("Você não possui este jogo");
  if (!r->success())
    return base::fail("Falha ao obter chave de conteúdo (HTTP " + std::to_string(r->status) + ")");
  // The body is a result of its own, separate from the status. Testing it after the status lets a
  // 401 or 403 give its specific message even when the body could not be read.
  if (!r->body) return std::unexpected(r->body.error());
  auto key = base::json::read<KeyResponse>(*r->body);
  if (!key) return std::unexpected(key.error());
  auto bytes = base::encoding::base64_decode(key->key);
  if (!bytes) return base::fail("Chave de conteúdo inválida", bytes.error());
  // `std::copy` below does no bounds checking, so the decoded length must be settled first. 32
  // bytes is the key size of AES-256, which the accepted scheme names.
  if (bytes->size() != 32) return base::fail("Chave de conteúdo com tamanho inválido");
  content_crypto::ContentKey out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

// Has three outcomes: the body on success, an empty optional when the server answers 403 or 404,
// and an error for anything else. Callers must therefore test both the result and the optional
// inside it. `url` is used as given, without the client's base address, and no bearer token is
// attached.
base::Result<std::optional<std::string>> fetch_bytes(const ContentApiClient& client,
                                                     std::string_view url,
                                                     std::uint64_t max_bytes) {
  http::Request req;
  req.url = std::string(url);
  req.max_body_bytes = max_bytes;
  auto r = client.http().send(std::move(req));
  if (!r) return std::unexpected(r.error());
  if (r->success()) {
    if (!r->body) return std::unexpected(r->body.error());
    return std::optional<std::string>(std::move(*r->body));
  }
  if (r->status == 403 || r->status == 404) return std::optional<std::string>();
  return base::fail("Servidor de conteúdo retornou HTTP " + std::to_string(r->status));
}

base::Result<std::vector<BranchInfo>> list_branches(const ContentApiClient& client,
                                                    std::string_view game_id) {
  auto base = content_path(game_id, std::nullopt, kListBranchesFailed);
  if (!base) return base::fail(base.error());
  auto r = get_json(client, *base + "/branches");
  if (!r) return std::unexpected(r.error());
  if (!r->success())
    return base::fail(std::string(kListBranchesFailed) + " (HTTP " + std::to_string(r->status) +
                      ")");
  if (!r->body) return std::unexpected(r->body.error());
  return base::json::read<std::vector<BranchInfo>>(*r->body);
}

// The code travels in the JSON body, where `dump` escapes quotes and backslashes, and not in the
// address. The API answers with the matching branch; 404 means that no beta has this code, and 429
// that there were too many tries.
base::Result<BranchInfo> check_branch_code(const ContentApiClient& client, std::string_view game_id,
                                           std::string_view code) {
  auto base = content_path(game_id, std::nullopt, "Falha ao verificar o código");
  if (!base) return base::fail(base.error());
  http::Request req;
  req.method = "POST";
  req.url = client.base_url() + *base + "/branches/check";
  req.bearer(client.token());
  req.max_body_bytes = kApiAnswerMaxBytes;
  req.headers.set("Content-Type", "application/json");
  req.body = nlohmann::json{{"password", std::string(code)}}.dump();
  auto r = client.http().send(std::move(req));
  if (!r) return std::unexpected(r.error());
  if (r->status == 404) return base::fail("Nenhuma beta com este código de acesso.");
  if (r->status == 429) return base::fail("Muitas tentativas. Tente mais tarde.");
  if (!r->success())
    return base::fail("Falha ao verificar o código (HTTP " + http::status_text(r->status) + ")");
  if (!r->body) return std::unexpected(r->body.error());
  return base::json::read<BranchInfo>(*r->body);
}

UrlSigner::UrlSigner(ContentApiClient client, std::string game_id, std::string platform,
                     std::vector<std::string> paths)
    : client_(std::move(client)),
      game_id_(std::move(game_id)),
      platform_(std::move(platform)),
      paths_(std::move(paths)) {
  // Maps each path to its position so that `sign` can start a batch there without searching the
  // list. The positions stay valid only while `paths_` is left unchanged. For a path listed twice
  // the later position wins.
  for (std::size_t i = 0; i < paths_.size(); ++i) path_index_[paths_[i]] = i;
}

// Takes the same mutex as `sign`, so it waits while a signing request is under way.
std::size_t UrlSigner::requests_sent() const {
  std::lock_guard lock(mu_);
  return requests_;
}

// Makes the next `sign` of this path ask the API again, even if the cached address had time left.
// Other cached addresses stay as they are.
void UrlSigner::invalidate(const std::string& path) {
  std::lock_guard lock(mu_);
  cache_.erase(path);
}

// Answers from the cache while the address is fresh; otherwise it signs a batch of paths in one
// request and caches the whole answer. A thread that waited for the lock may thus find its path
// already signed by the thread before it.
base::Result<std::string> UrlSigner::sign(const std::string& path) {
  std::lock_guard lock(mu_);  // held across the request: one signing request at a time
  // Read after the lock is taken, because the wait can last as long as another thread's request
  // and an earlier time could make an expired address look fresh.
  auto now = std::chrono::steady_clock::now();
  if (auto it = cache_.find(path); it != cache_.end() && now < it->second.expires_at)
    return it->second.url;

  auto base = content_path(game_id_, platform_, kSignFailed);
  if (!base) return base::fail(base.error());
  std::vector<std::string> batch;
  if (auto it = path_index_.find(path); it != path_index_.end()) {
    // The batch covers up to 1000 list positions from the requested path onwards. With 2500 paths,
    // a request at position 2000 gives min(3000, 2500) = 2500, so at most 500 paths are sent.
    // Working through the list in order needs about one request per 1000 files.
    std::size_t end = std::min(it->second + 1000, paths_.size());
    for (std::size_t i = it->second; i < end; ++i) {
      const auto& p = paths_[i];
      auto c = cache_.find(p);
      // Neighbours whose addresses are still fresh are left out, so the batch can be smaller than
      // its window.
      if (p == path || c == cache_.end() || now >= c->second.expires_at) batch.push_back(p);
    }
  } else {
    // A path outside the list given at construction is still signed, but alone.
    batch.push_back(path);
  }
  nlohmann::json body = {{"paths", batch}};
  http::Request req;
  req.method = "POST";
  req.url = client_.base_url() + *base + "/urls";
  req.bearer(client_.token());
  req.max_body_bytes = kSignedUrlsMaxBytes;
  req.headers.set("Content-Type", "application/json");
  req.body = body.dump();
  // Counted before sending, so failed requests are included.
  ++requests_;
  auto r = client_.http().send(std::move(req));
  if (!r) return std::unexpected(r.error());
  if (!r->success()) {
    switch (r->status) {
      case 401:
        return base::fail("Sessão expirada. Faça login novamente.");
      case 403:
        return base::fail("Você não possui este jogo");
      case 429:
        return base::fail("Limite de downloads atingido. Tente novamente mais tarde.");
      default:
        return base::fail(std::string(kSignFailed) + " (HTTP " + std::to_string(r->status) + ")");
    }
  }
  if (!r->body) return base::fail("Resposta inválida ao assinar URLs", r->body.error());
  auto answer = base::json::read<SignedUrls>(*r->body);
  if (!answer) return base::fail("Resposta inválida ao assinar URLs", answer.error());
  // Addresses are retired 300 seconds early so that one taken from the cache still has time left:
  // 3600 becomes 3300. At 300 or less the lifetime is 0, and the subtraction cannot wrap below
  // zero.
  const std::uint64_t lifetime = answer->expires_in > 300 ? answer->expires_in - 300 : 0;
  auto stored = std::chrono::steady_clock::now();
  // A lifetime too large for the clock counts as not expiring during the download (compared
  // unsigned: a lifetime beyond the signed range of seconds must not wrap into the past).
  auto limit = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::steady_clock::time_point::max() - stored);
  auto expires_at = lifetime >= static_cast<std::uint64_t>(limit.count())
                        ? std::chrono::steady_clock::time_point::max()
                        : stored + std::chrono::seconds(static_cast<std::int64_t>(lifetime));
  // Each returned address is stored, replacing an older entry for the same path.
  for (auto& [p, u] : answer->urls) cache_[p] = CachedUrl{std::move(u), expires_at};
  // Expiry is not tested here: an address with a cached lifetime of 0 is still returned to this
  // caller, and the next call signs again.
  if (auto it = cache_.find(path); it != cache_.end()) return it->second.url;
  // Reached when the API answered successfully but left the requested path out.
  return base::fail("A API não autorizou o download de " + path);
}

base::Result<std::string> sign_urls(UrlSigner& signer, const std::string& path) {
  return signer.sign(path);
}

namespace {

std::string query_escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because `std::isalnum` is undefined for negative values and `c
  // >> 4` indexes the hex table. A space becomes "%20", and the UTF-8 bytes C3 A9 become "%C3%A9".
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// The strict way to get a manifest: any failure on the way is returned as an error, with no
// fallback to a public address, unlike `resolve_manifest`.
base::Result<content::GameManifest> fetch_verified_manifest(const ContentApiClient& client,
                                                            const ManifestRequest& request) {
  const std::string& game_id = request.game_id.str();
  if (!config::is_safe_game_id(game_id))
    return base::fail(std::string(kManifestUnavailable) + ": " + game_id);
  auto base = content_path(game_id, request.platform, kManifestUnavailable);
  if (!base) return base::fail(base.error());
  std::string path = *base + "/manifest";
  // An empty branch and "default" both mean the public version and add no query. The access code
  // is sent only along with a named branch.
  if (!request.branch.empty() && request.branch != "default") {
    path += "?branch=" + query_escape(request.branch);
    if (request.access_code) path += "&password=" + query_escape(*request.access_code);
  }
  auto located = get_json(client, path);
  if (!located) return base::fail(std::string(kManifestUnavailable), located.error());
  if (!located->success())
    return base::fail(std::string(kManifestUnavailable) + " (HTTP " +
                      http::status_text(located->status) + ")");
  if (!located->body) return base::fail(std::string(kManifestUnavailable), located->body.error());
  auto urls = base::json::read<ManifestUrls>(*located->body);
  if (!urls) return base::fail(std::string(kManifestUnavailable), urls.error());
  auto bytes = fetch_bytes(client, urls->manifest_url, kManifestMaxBytes);
  if (!bytes) return base::fail(std::string(kManifestUnavailable), bytes.error());
  if (!*bytes) return base::fail(std::string(kManifestUnavailable) + ": manifest.json");
  auto signature = fetch_bytes(client, urls->signature_url, kSignatureMaxBytes);
  if (!signature) return base::fail(std::string(kManifestUnavailable), signature.error());
  // A signature answered with 403 or 404 arrives as an empty optional and is judged here, while a
  // failed download has already returned above.
  return content::parse_verified_manifest(game_id, request.platform, **bytes, *signature);
}

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::content_api"};

// Fallback for `resolve_manifest`. The signature is expected at the manifest's address plus
// ".sig", and the manifest goes through the same verification as one located by the API.
base::Result<ResolvedManifest> public_manifest(const ContentApiClient& client,
                                               const std::string& game_id,
                                               const std::string& platform,
                                               const std::optional<std::string>& public_url) {
  if (!public_url) return base::fail(std::string(kManifestUnavailable));
  auto bytes = fetch_bytes(client, *public_url, kManifestMaxBytes);
  if (!bytes) return base::fail(std::string(kManifestDownloadFailed), bytes.error());
  if (!*bytes) return base::fail("Manifesto do jogo não encontrado");
  // A missing or unreachable signature is refused by the acceptance below.
  auto signature = fetch_bytes(client, *public_url + ".sig", kSignatureMaxBytes);
  std::optional<std::string> sig = signature ? *signature : std::nullopt;
  auto manifest = content::parse_verified_manifest(game_id, platform, **bytes, sig);
  if (!manifest) return std::unexpected(manifest.error());
  // `false` marks a manifest from the public address; the API route returns `true`.
  return ResolvedManifest{std::move(*manifest), false};
}

}  // namespace

// Asks the API first and turns to the public manifest only for some failures. For the public
// version, an unreachable API or a status such as 404 or 503 leads to the fallback, while 401 and
// 403 end the call with a message for the user.
base::Result<ResolvedManifest> resolve_manifest(const ContentApiClient& client,
                                                const ManifestRequest& request,
                                                const std::optional<std::string>& public_url) {
  const std::string& game_id = request.game_id.str();
  if (!config::is_safe_game_id(game_id))
    return base::fail(std::string(kManifestUnavailable) + ": " + game_id);
  auto base = content_path(game_id, request.platform, kManifestUnavailable);
  if (!base) return base::fail(base.error());
  const bool branched = !request.branch.empty() && request.branch != "default";
  std::string path = *base + "/manifest";
  if (branched) {
    path += "?branch=" + query_escape(request.branch);
    if (request.access_code) path += "&password=" + query_escape(*request.access_code);
  }
  auto located = get_json(client, path);
  if (!located) {
    // A chosen beta must not be silently replaced by the public build when the API cannot be
    // reached.
    if (branched) return base::fail("API de conteúdo indisponível", located.error());
    kLog.warn("Content API unreachable (" + located.error().chain() + "); trying public manifest");
    return public_manifest(client, game_id, request.platform, public_url);
  }
  const long status = located->status;
  // The statuses with a definite meaning come before the general check below, which would
  // otherwise send them to the public manifest.
  if (status == 401)
    return base::fail("Sessão expirada. Faça login novamente para baixar seus jogos.");
  if (status == 403)
    return base::fail(branched ? "Código de acesso da beta inválido ou você não possui este jogo"
                               : "Você não possui este jogo");
  if (status == 404 && branched)
    return base::fail(
        "A beta escolhida não existe mais para esta plataforma. Volte para a versão pública em "
        "Propriedades → Betas.");
  if (!located->success()) {
    kLog.info("Protected content unavailable; trying public manifest",
              {{"status", static_cast<std::int64_t>(status)}, {"game_id", game_id}});
    return public_manifest(client, game_id, request.platform, public_url);
  }

  // From here the API has located the manifest, so any later failure is final and the public
  // address is no longer tried.
  const char* kInvalid = "Resposta inválida da API de conteúdo";
  if (!located->body) return base::fail(kInvalid, located->body.error());
  auto urls = base::json::read<ManifestUrls>(*located->body);
  if (!urls) return base::fail(kInvalid, urls.error());
  auto bytes = fetch_bytes(client, urls->manifest_url, kManifestMaxBytes);
  if (!bytes) return base::fail(std::string(kManifestDownloadFailed), bytes.error());
  if (!*bytes) return base::fail("Manifesto não encontrado no armazenamento protegido");
  auto signature = fetch_bytes(client, urls->signature_url, kSignatureMaxBytes);
  if (!signature) return base::fail(std::string(kManifestDownloadFailed), signature.error());
  auto manifest = content::parse_verified_manifest(game_id, request.platform, **bytes, *signature);
  if (!manifest) return std::unexpected(manifest.error());
  return ResolvedManifest{std::move(*manifest), true};
}

}  // namespace halvolauncher::core::content_api
