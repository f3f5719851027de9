#pragma once

// The client side of the content API ("/api/content/"): manifest locations, content keys,
// presigned object URLs with their per-download cache, and a game's branches. Every call blocks
// its thread (run it on the blocking pool) and returns its result or an error.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/content/records.h"
#include "core/content_crypto/hce1.h"
#include "core/http.h"
#include "core/ids.h"
#include "version.h"

namespace halvolauncher::core::content_api {

struct ManifestUrls {
  std::string manifest_url;
  std::string signature_url;
  static constexpr auto json_record() {
    using S = ManifestUrls;
    namespace j = base::json;
    return j::record<S>("ManifestUrls", j::field("manifest_url", &S::manifest_url),
                        j::field("signature_url", &S::signature_url));
  }
};

struct KeyResponse {
  std::string key;
  static constexpr auto json_record() {
    using S = KeyResponse;
    namespace j = base::json;
    return j::record<S>("KeyResponse", j::field("key", &S::key));
  }
};

struct SignedUrls {
  std::map<std::string, std::string> urls;
  std::uint64_t expires_in = 0;
  static constexpr auto json_record() {
    using S = SignedUrls;
    namespace j = base::json;
    return j::record<S>("SignedUrls", j::field("urls", &S::urls),
                        j::field("expires_in", &S::expires_in));
  }
};

struct BranchInfo {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> version;
  static constexpr auto json_record() {
    using S = BranchInfo;
    namespace j = base::json;
    return j::record<S>("BranchInfo", j::field("name", &S::name),
                        j::field("description", &S::description), j::field("version", &S::version));
  }
};

inline constexpr std::string_view kUserAgent = user_agents::kLauncher;

class ContentApiClient {
 public:
  // Trailing "/" of the base URL are removed; `options` (CA file, loopback) for tests and the
  // local backend.
  ContentApiClient(std::string base_url, std::string token, http::ClientOptions options = {});
  const std::string& base_url() const { return base_url_; }
  const std::string& token() const { return token_; }
  const http::Client& http() const { return http_; }

 private:
  std::string base_url_;
  std::string token_;
  http::Client http_;
};

// The failure texts of list_branches and of a signing request; an empty or blank game id or
// platform key is refused with them (encoding::kEmptyIdText as the cause) before any request.
// Answer caps. The content API answers small records (manifest locations, keys, branches); a
// signing answer holds up to 1,000 signed addresses of at most a few KiB; a manifest lists every
// file and chunk of a game (about 250 bytes a chunk: 64 MiB covers some 250,000 chunks, a
// game of over 200 GiB); a signature is a few hundred bytes.
inline constexpr std::uint64_t kApiAnswerMaxBytes = 1ull << 20;
inline constexpr std::uint64_t kSignedUrlsMaxBytes = 8ull << 20;
inline constexpr std::uint64_t kManifestMaxBytes = 64ull << 20;
inline constexpr std::uint64_t kSignatureMaxBytes = 64ull << 10;

inline constexpr std::string_view kListBranchesFailed = "Falha ao listar betas";
inline constexpr std::string_view kSignFailed = "Falha ao autorizar download";

// Authorised GET of base_url + path; the response whatever its status. A body longer than
// kApiAnswerMaxBytes is a body error.
base::Result<http::Response> get_json(const ContentApiClient& client, std::string_view path);
// Plain GET of a full URL: the body on 2xx (at most `max_bytes`, else an error), none on 403/404,
// an error otherwise.
base::Result<std::optional<std::string>> fetch_bytes(const ContentApiClient& client,
                                                     std::string_view url,
                                                     std::uint64_t max_bytes = kManifestMaxBytes);
// The content key of a manifest encrypted with "hce1-aes256gcm", from
// "/api/content/{id}/keys/{key_version}": "Formato de criptografia não suportado: " + scheme for
// another scheme, "Sessão expirada. Faça login novamente." on 401, "Você não possui este jogo" on
// 403, "Falha ao obter chave de conteúdo (HTTP n)" on another failure, "Chave de conteúdo
// inválida" for an id, key version or key that is not valid, "Chave de conteúdo com tamanho
// inválido" for a key that is not 32 bytes.
base::Result<content_crypto::ContentKey> fetch_content_key(
    const ContentApiClient& client, const GameId& game_id,
    const content::ManifestEncryption& encryption);
base::Result<std::vector<BranchInfo>> list_branches(const ContentApiClient& client,
                                                    std::string_view game_id);
// POST /api/content/<game>/branches/check {"password": code}: the branch the code unlocks.
// 404: "Nenhuma beta com este código de acesso."; 429: "Muitas tentativas. Tente mais tarde.";
// another status: "Falha ao verificar o código (HTTP <status text>)".
base::Result<BranchInfo> check_branch_code(const ContentApiClient& client, std::string_view game_id,
                                           std::string_view code);

// Presigned URLs of one download, shared by all its object fetches.
class UrlSigner {
 public:
  UrlSigner(ContentApiClient client, std::string game_id, std::string platform,
            std::vector<std::string> paths);
  // The presigned URL of `path`: from the cache while it is valid, else by one signing request
  // for up to 1000 paths from the path's place in the download's list. One request at a time.
  base::Result<std::string> sign(const std::string& path);
  // Drops the cached URL of `path` (storage refused it).
  void invalidate(const std::string& path);
  std::size_t requests_sent() const;

 private:
  struct CachedUrl {
    std::string url;
    std::chrono::steady_clock::time_point expires_at;
  };
  ContentApiClient client_;
  std::string game_id_;
  std::string platform_;
  std::vector<std::string> paths_;
  std::unordered_map<std::string, std::size_t> path_index_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, CachedUrl> cache_;
  std::size_t requests_ = 0;
};

base::Result<std::string> sign_urls(UrlSigner& signer, const std::string& path);

// The message of every failure of fetch_verified_manifest (its cause in the chain).
inline constexpr std::string_view kManifestUnavailable =
    "Não foi possível obter o manifesto do jogo";
// The message of resolve_manifest when the manifest or its signature cannot be downloaded (the
// transfer's own error, with the address, in the chain).
inline constexpr std::string_view kManifestDownloadFailed =
    "Não foi possível baixar o manifesto do jogo";

// Which manifest fetch_verified_manifest fetches: the game's, for a platform key, on a branch
// (empty or "default": the default branch; another one is asked for by name, with its access
// code when there is one).
struct ManifestRequest {
  GameId game_id;
  std::string platform;
  std::string branch;
  std::optional<std::string> access_code;
};

// GET /api/content/<game>/<platform>/manifest[?branch=<b>[&password=<code>]] for the manifest's
// and its signature's URLs, then both files; the manifest is parsed only when its signature
// verifies against the publisher's key. The game id and platform key go into the path as encoded
// segments. Fails for a game id that cannot name a folder (config::is_safe_game_id), an empty
// platform key, a
// refused location (the HTTP status in the message), a missing manifest or a failed check.
// Blocking.
base::Result<content::GameManifest> fetch_verified_manifest(const ContentApiClient& client,
                                                            const ManifestRequest& request);

// The library's status check of one game: the signed manifest from the content API (on the
// request's branch, with its access code), else, for the default branch when the API is
// unreachable or has no protected copy, the public manifest at `public_url` and its ".sig".
// Every failure carries the player's text. Blocking.
struct ResolvedManifest {
  content::GameManifest manifest;
  bool from_content_api = false;
};
base::Result<ResolvedManifest> resolve_manifest(const ContentApiClient& client,
                                                const ManifestRequest& request,
                                                const std::optional<std::string>& public_url);

}  // namespace halvolauncher::core::content_api
