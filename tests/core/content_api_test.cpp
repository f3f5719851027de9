// Content API client: batch signing with the URL cache and its expiry, plain fetches, branches,
// and ids that always stay one path segment.
#include "core/content_api.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "core/config/library.h"
#include "core/downloader/engine.h"
#include "support/devserver.h"
#include "support/http_server.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::content_api;
using halvotest::HttpServer;
using halvotest::ReceivedRequest;
using halvotest::text_reply;

namespace {

// A signing endpoint that answers every requested path and records the batches.
struct SignServer {
  HttpServer server;
  // One entry per request answered with status 200, in order of arrival. The tests count entries
  // to tell a cache hit from a new request, and read the paths to see which window the signer
  // asked for.
  std::vector<std::vector<std::string>> batches;
  // Unsigned and 64 bits wide, so that a test can also send lifetimes that no signed 64-bit number
  // holds.
  std::uint64_t expires_in = 3600;
  std::mutex mu;
  // Leaves the URL of the batch's first path out of the answer. That is the path passed to sign,
  // because the signer starts its window there.
  bool drop_requested = false;
  int status = 200;
  SignServer() {
    server.route("/api/content/g/windows/urls", [this](const ReceivedRequest& q) {
      std::lock_guard lock(mu);
      // Checked before the body is parsed or recorded, so a refused request leaves batches as it
      // was.
      if (status != 200) return text_reply("{}", status);
      auto body = nlohmann::json::parse(q.body);
      std::vector<std::string> paths = body["paths"];
      // Recorded before the URLs are built, so batches.size() is already this request's number:
      // URLs of the first batch end in ?b=1, those of the fifth in ?b=5.
      batches.push_back(paths);
      nlohmann::json urls = nlohmann::json::object();
      for (std::size_t i = 0; i < paths.size(); ++i)
        if (!(drop_requested && i == 0))
          urls[paths[i]] = "https://store/" + paths[i] + "?b=" + std::to_string(batches.size());
      return text_reply(nlohmann::json{{"urls", urls}, {"expires_in", expires_in}}.dump());
    });
  }
};

// The order matters: the signer cuts its windows from this list by position. many(2500) runs from
// chunks/0 to chunks/2499.
std::vector<std::string> many(std::size_t n) {
  std::vector<std::string> p;
  for (std::size_t i = 0; i < n; ++i) p.push_back("chunks/" + std::to_string(i));
  return p;
}

}  // namespace

TEST(UrlSigner, BatchesOfAThousandAndTheCache) {
  SignServer s;
  // The base URL ends in two extra slashes. The path expected below has a single one before "api",
  // so the client has to trim them.
  UrlSigner signer(ContentApiClient(s.server.base_url() + "//", "tok"), "g", "windows", many(2500));
  ASSERT_TRUE(signer.sign("chunks/0").has_value());
  ASSERT_EQ(s.batches.size(), 1u);
  EXPECT_EQ(s.batches[0].size(), 1000u);
  EXPECT_EQ(s.batches[0].front(), "chunks/0");
  EXPECT_EQ(s.server.received()[0].path, "/api/content/g/windows/urls");
  EXPECT_EQ(s.server.received()[0].header("authorization"), "Bearer tok");
  // The first path the first batch did not cover. The new window starts at the requested path and
  // takes the next thousand of the list, up to chunks/1999.
  ASSERT_TRUE(signer.sign("chunks/1000").has_value());
  EXPECT_EQ(s.batches[1].front(), "chunks/1000");
  EXPECT_EQ(s.batches[1].back(), "chunks/1999");
  ASSERT_TRUE(signer.sign("chunks/1500").has_value());
  EXPECT_EQ(s.batches.size(), 2u);  // from the cache
  // Paths of the window with a valid URL are left out.
  ASSERT_TRUE(signer.sign("chunks/1999").has_value());
  EXPECT_EQ(s.batches.size(), 2u);
  // The window starts at chunks/2400, not at the first unsigned path, chunks/2000. Only 100 paths
  // are left up to chunks/2499, so the batch is shorter than a thousand.
  ASSERT_TRUE(signer.sign("chunks/2400").has_value());
  EXPECT_EQ(s.batches[2].size(), 100u);
  // A path outside the list is signed alone; invalidate forces a new request.
  ASSERT_TRUE(signer.sign("other").has_value());
  EXPECT_EQ(s.batches[3], std::vector<std::string>{"other"});
  // The window from chunks/5 covers a thousand list positions, up to chunks/1004, and the others
  // in it still have valid URLs, so chunks/5 goes alone. A signer that searched on for unsigned
  // paths to fill the batch would also have sent chunks/2000 and those after it.
  signer.invalidate("chunks/5");
  auto url = signer.sign("chunks/5");
  EXPECT_EQ(s.batches.size(), 5u);
  EXPECT_EQ(s.batches[4], std::vector<std::string>{"chunks/5"});
  EXPECT_EQ(*url, "https://store/chunks/5?b=5");
}

TEST(UrlSigner, ShortLifetimeIsStoredExpired) {
  SignServer s;
  // The first answer carries URLs for the three paths, but with this lifetime they count as
  // expired as soon as they are stored. The call that fetched a URL still returns it; the next
  // call has to sign again.
  s.expires_in = 300;
  UrlSigner signer(ContentApiClient(s.server.base_url(), "tok"), "g", "windows", many(3));
  EXPECT_TRUE(signer.sign("chunks/0").has_value());
  EXPECT_TRUE(signer.sign("chunks/1").has_value());
  ASSERT_EQ(s.batches.size(), 2u);
  // The window now starts at chunks/1, so it holds chunks/1 and chunks/2; chunks/0 lies before it
  // and is not renewed.
  EXPECT_EQ(s.batches[1].size(), 2u);
}

// Lifetimes at the top of the unsigned range never expire during the download (none wraps
// into the past and makes every fetch sign again).
TEST(UrlSigner, HugeLifetimesStayCached) {
  // 2^63 is the first value that turns negative when read as a signed 64-bit number, 2^63 + 300
  // lies just above it, and the last is the largest value the type holds.
  for (std::uint64_t expires_in :
       {std::uint64_t(1) << 63, (std::uint64_t(1) << 63) + 300, ~std::uint64_t(0)}) {
    SCOPED_TRACE(expires_in);
    // A new server and signer for each lifetime, so that URLs cached in one round cannot hide a
    // failure in the next.
    SignServer s;
    s.expires_in = expires_in;
    UrlSigner signer(ContentApiClient(s.server.base_url(), "tok"), "g", "windows", many(3));
    EXPECT_TRUE(signer.sign("chunks/0").has_value());
    EXPECT_TRUE(signer.sign("chunks/1").has_value());
    EXPECT_EQ(s.batches.size(), 1u);
  }
}

TEST(UrlSigner, Errors) {
  SignServer s;
  UrlSigner signer(ContentApiClient(s.server.base_url(), "tok"), "g", "windows", many(3));
  s.drop_requested = true;
  // The answer has status 200 and URLs for chunks/1 and chunks/2, but none for the path asked for.
  // That is an error of its own, and the URLs that did come are kept.
  auto r = signer.sign("chunks/0");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "A API não autorizou o download de chunks/0");
  EXPECT_EQ(s.batches.size(), 1u);
  EXPECT_TRUE(signer.sign("chunks/1").has_value());  // cached from the failed answer
  EXPECT_EQ(s.batches.size(), 1u);
  struct Case {
    int status;
    const char* text;
  } cases[] = {{401, "Sessão expirada. Faça login novamente."},
               {403, "Você não possui este jogo"},
               {429, "Limite de downloads atingido. Tente novamente mais tarde."},
               {500, "Falha ao autorizar download (HTTP 500)"}};
  for (const auto& c : cases) {
    s.status = c.status;
    // "x" is not in the list and never gets a URL here, so each call reaches the server and meets
    // the new status. A cached path such as chunks/1 would succeed without a request.
    EXPECT_EQ(signer.sign("x").error().message(), c.text);
  }
  s.status = 200;
  // From here the fixed reply answers in place of the recording handler. It has no URL for "y"
  // either, yet the expected error is the one for an invalid answer: the negative lifetime is
  // refused before the path is looked up.
  s.server.route("/api/content/g/windows/urls", text_reply(R"({"urls": {}, "expires_in": -1})"));
  EXPECT_EQ(signer.sign("y").error().message(), "Resposta inválida ao assinar URLs");
}

TEST(ContentApi, FetchBytesBranchesAndHelpers) {
  HttpServer server;
  server.route("/ok", text_reply("body"));
  server.route("/gone", text_reply("", 404));
  server.route("/no", text_reply("", 403));
  server.route("/boom", text_reply("", 500));
  // The first branch has a null description and no version, the second no description at all.
  // Neither may make the whole list fail.
  server.route(
      "/api/content/g/branches",
      text_reply(R"([{"name": "beta", "description": null}, {"name": "x", "version": "2"}])"));
  ContentApiClient client(server.base_url(), "t");
  // The outer result tells whether the fetch worked, the inner optional whether the object is
  // there. 404 and 403 give a successful result with an empty optional, while 500 is an error.
  EXPECT_EQ(**fetch_bytes(client, server.url("/ok")), "body");
  EXPECT_FALSE(fetch_bytes(client, server.url("/gone"))->has_value());
  EXPECT_FALSE(fetch_bytes(client, server.url("/no"))->has_value());
  EXPECT_EQ(fetch_bytes(client, server.url("/boom")).error().message(),
            "Servidor de conteúdo retornou HTTP 500");
  // The first request is the one for /ok. The client has a token, but a plain fetch must not send
  // it along to the object's URL.
  EXPECT_FALSE(server.received()[0].has_header("authorization"));
  auto branches = list_branches(client, "g");
  ASSERT_TRUE(branches.has_value()) << branches.error().chain();
  ASSERT_EQ(branches->size(), 2u);
  EXPECT_EQ((*branches)[1].version, "2");
  // No route exists for "h", so the server's 404 comes back as an error here, unlike in
  // fetch_bytes.
  EXPECT_EQ(list_branches(client, "h").error().message(), "Falha ao listar betas (HTTP 404)");

  // A line break in the token would end the header line and let the rest be read as a further
  // header. A tab is allowed inside a header value and is kept.
  EXPECT_EQ(downloader::bearer_headers("a\nb").error().message(),
            "Token inválido para cabeçalho HTTP");
  EXPECT_EQ(downloader::bearer_headers("a\tb")->get("Authorization"), "Bearer a\tb");
  downloader::DownloadSource slash{"https://cdn/base/", nullptr, std::nullopt};
  downloader::DownloadSource plain{"https://cdn/base", nullptr, std::nullopt};
  // With or without a slash at the end of the base, exactly one stands between base and object
  // path.
  EXPECT_EQ(*downloader::resolve_object_url(slash, "a/b"), "https://cdn/base/a/b");
  EXPECT_EQ(*downloader::resolve_object_url(plain, "a/b"), "https://cdn/base/a/b");
  EXPECT_EQ(downloader::resolve_object_url({}, "a").error().message(),
            "Fonte de download não configurada");
}

// The manifest's location request and every way the fetch fails before or at the signature check
// (the signed success goes through the play action's tests against the real devserver).
TEST(VerifiedManifest, RequestAndFailures) {
  HttpServer server;
  const std::string located = nlohmann::json{
      {"manifest_url", server.url("/m.json")},
      {"signature_url",
       server.url("/m.sig")}}.dump();
  server.route("/api/content/g/linux/manifest", text_reply(located));
  server.route("/api/content/refused/linux/manifest", text_reply("{}", 401));
  // The address has the wrong type and signature_url is absent, so the answer parses as JSON but
  // gives no location.
  server.route("/api/content/odd/linux/manifest", text_reply(R"({"manifest_url": 5})"));
  server.route("/api/content/gone/linux/manifest",
               text_reply(nlohmann::json{{"manifest_url", server.url("/missing")},
                                         {"signature_url", server.url("/m.sig")}}
                              .dump()));
  server.route("/m.json", text_reply(R"({"game_id":"g"})"));
  server.route("/m.sig", text_reply("not a signature"));
  ContentApiClient client(server.base_url(), "tok");

  // An empty branch and "default" both send no query, and the password given with "default" is
  // dropped. Other values are percent-encoded byte by byte: "c&d/é" becomes c%26d%2F%C3%A9, as é
  // is two bytes in UTF-8. Left as they are, the & would start another parameter.
  const struct {
    ManifestRequest request;
    const char* target;  // the location request sent; "" when none is sent
    // nullptr where the fetch gets as far as the signature check; there only the failure itself is
    // tested, not its text.
    const char* message;
  } cases[] = {
      {{GameId("g"), "linux", "", std::nullopt}, "/api/content/g/linux/manifest", nullptr},
      {{GameId("g"), "linux", "default", "code"}, "/api/content/g/linux/manifest", nullptr},
      {{GameId("g"), "linux", "beta x", std::nullopt},
       "/api/content/g/linux/manifest?branch=beta%20x",
       nullptr},
      {{GameId("g"), "linux", "beta", "c&d/é"},
       "/api/content/g/linux/manifest?branch=beta&password=c%26d%2F%C3%A9",
       nullptr},
      {{GameId("../g"), "linux", "", std::nullopt},
       "",
       "Não foi possível obter o manifesto do jogo: ../g"},
      {{GameId("refused"), "linux", "", std::nullopt},
       "/api/content/refused/linux/manifest",
       "Não foi possível obter o manifesto do jogo (HTTP 401 Unauthorized)"},
      {{GameId("odd"), "linux", "", std::nullopt},
       "/api/content/odd/linux/manifest",
       "Não foi possível obter o manifesto do jogo"},
      {{GameId("gone"), "linux", "", std::nullopt},
       "/api/content/gone/linux/manifest",
       "Não foi possível obter o manifesto do jogo: manifest.json"},
  };
  for (const auto& c : cases) {
    // The server's list grows over all cases, so the request at this index is the first one of the
    // current case. Requests for the manifest and its signature come after it.
    const std::size_t before = server.received().size();
    auto manifest = fetch_verified_manifest(client, c.request);
    // The test manifest is not signed by the publisher: even the found ones fail the check.
    ASSERT_FALSE(manifest.has_value()) << c.target;
    if (c.message != nullptr) {
      EXPECT_EQ(manifest.error().message(), c.message) << c.target;
    }
    const auto received = server.received();
    if (std::string_view(c.target).empty()) {
      // "../g" is refused before anything is sent, so the count has not moved.
      EXPECT_EQ(received.size(), before);
      continue;
    }
    // Must stop the test on failure, as the next lines index the list at this position.
    ASSERT_GT(received.size(), before) << c.target;
    EXPECT_EQ(received[before].target, c.target);
    EXPECT_EQ(received[before].header("authorization"), "Bearer tok");
  }
}

// Every id a content call puts into its path is one encoded segment; an empty or blank one is
// refused before any request. The manifest is fetched only for ids that can name a folder.
TEST(ContentApi, IdsStayOneSegmentAgainstTheDevServer) {
  halvotest::DevServer server;
  ContentApiClient client(server.base_url(), "tok");
  const std::string manifest_refused = std::string(kManifestUnavailable) + ": ";
  // Two expected columns, because listing branches uses only the game id: with a blank platform it
  // still works, while signing and the manifest are refused. White space around an id is trimmed,
  // so " a " is sent as "a".
  const struct {
    const char* game_id;
    const char* platform;
    const char* game;      // the game's segment as sent; nullptr when refused
    const char* segments;  // "<game>/<platform>" as sent; nullptr when refused
  } cases[] = {
      {"demo", "linux", "demo", "demo/linux"},
      {"a/b", "linux", "a%2Fb", "a%2Fb/linux"},
      {"a?b", "linux", "a%3Fb", "a%3Fb/linux"},
      {"a#b", "linux", "a%23b", "a%23b/linux"},
      {"a%b", "linux", "a%25b", "a%25b/linux"},
      {" a ", "linux", "a", "a/linux"},
      {"demo", "a/b?c", "demo", "demo/a%2Fb%3Fc"},
      {"", "linux", nullptr, nullptr},
      {"   ", "linux", nullptr, nullptr},
      {"demo", "", "demo", nullptr},
      {"demo", " ", "demo", nullptr},
  };
  for (const auto& c : cases) {
    // The brackets make empty and blank ids visible in a failure message.
    SCOPED_TRACE(std::string("[") + c.game_id + "] [" + c.platform + "]");
    const std::string game_id = c.game_id;

    // Cleared before each of the three calls, so that the first recorded request belongs to the
    // call under test.
    server.clear_requests();
    auto branches = list_branches(client, game_id);
    if (c.game == nullptr) {
      ASSERT_FALSE(branches.has_value());
      EXPECT_EQ(branches.error().message(), kListBranchesFailed);
      EXPECT_EQ(branches.error().causes().front(), encoding::kEmptyIdText);
      EXPECT_TRUE(server.requests().empty());
    } else {
      ASSERT_EQ(server.requests().size(), 1u);
      EXPECT_EQ(server.requests()[0]["target"],
                std::string("/api/content/") + c.game + "/branches");
    }

    server.clear_requests();
    // Building a signer with an unusable id is not an error yet; the refusal comes from sign.
    UrlSigner signer(client, game_id, c.platform, {"chunks/0"});
    auto signed_url = signer.sign("chunks/0");
    ASSERT_FALSE(signed_url.has_value());  // the demo data has no such download
    if (c.segments == nullptr) {
      EXPECT_EQ(signed_url.error().message(), kSignFailed);
      EXPECT_EQ(signed_url.error().causes().front(), encoding::kEmptyIdText);
      EXPECT_TRUE(server.requests().empty());
      EXPECT_EQ(signer.requests_sent(), 0u);
    } else {
      // Exactly one: the server's refusal is not followed by a second attempt.
      ASSERT_EQ(server.requests().size(), 1u);
      EXPECT_EQ(server.requests()[0]["method"], "POST");
      EXPECT_EQ(server.requests()[0]["target"],
                std::string("/api/content/") + c.segments + "/urls");
    }

    server.clear_requests();
    auto manifest =
        fetch_verified_manifest(client, {GameId(game_id), c.platform, "", std::nullopt});
    ASSERT_FALSE(manifest.has_value());
    // The manifest has the stricter rule. An id can be fit for one encoded segment and still be
    // refused here because it cannot name a folder; then no request goes out.
    if (config::is_safe_game_id(game_id) && c.segments != nullptr) {
      ASSERT_FALSE(server.requests().empty());
      EXPECT_EQ(server.requests()[0]["target"],
                std::string("/api/content/") + c.segments + "/manifest");
    } else {
      EXPECT_TRUE(server.requests().empty());
      // Two reasons for refusal with different texts: an unfit game id is named in the message
      // itself, a blank platform shows up as the cause.
      if (!config::is_safe_game_id(game_id))
        EXPECT_EQ(manifest.error().message(), manifest_refused + game_id);
      else
        EXPECT_EQ(manifest.error().causes().front(), encoding::kEmptyIdText);
    }
  }
}
