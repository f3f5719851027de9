// Every backend call that reads an answer has a cap sized to its records (the lists read within
// their records' bounds are in bounded_lists_test). Over a scripted
// loopback server: an answer announcing one byte over the cap is refused from its headers alone
// (the server sends no body at all, so reading it would hang), one without a length is cut as
// soon as it passes the cap (the server stalls after that), each with the call's sentence over a
// cause that names the address and the limit; an answer of exactly the cap is read.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/achievements/calls.h"
#include "core/auth/calls.h"
#include "core/content_api.h"
#include "core/http.h"
#include "core/inbox/client.h"
#include "core/inventory/inventory.h"
#include "core/social/chat.h"
#include "core/social/friends.h"
#include "core/store/client.h"
#include "core/store/purchases.h"
#include "support/http_server.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;

namespace {

const std::string kToken = "token-1";

// Drops the value and keeps only the error, so calls with different result types fit the single
// CallFn signature. An empty optional means that the call succeeded.
template <class R>
std::optional<Error> error_of(const R& result) {
  if (result) return std::nullopt;
  return result.error();
}

using CallFn = std::function<std::optional<Error>(const std::string& base)>;

// One row of the table that the first three tests run through. The call receives the server's base
// address at run time, so the same row works against each test's own server.
struct CappedCall {
  const char* name;
  // Also looked for in the error chain, so it has to appear in the address exactly as the call
  // builds it.
  const char* path;           // the path whose answer is capped
  std::uint64_t cap;          // its cap
  // When empty, expect_refused skips the message comparison but still requires the limit and the
  // path in the chain.
  std::string_view sentence;  // the call's sentence over the reading failure; empty: none
  CallFn call;
  // A location answered first, pointing at `path` on this server (the manifest's place).
  const char* location_path = nullptr;
};

// Builds the table afresh for each test. The row lambdas capture by copy because they outlive this
// function, and the two client makers they use are its locals.
std::vector<CappedCall> capped_calls() {
  // Every invocation builds its own client, so no client is carried over from one row to the next.
  auto auth_client = [](const std::string& base) { return auth::AuthClient(base); };
  auto content = [](const std::string& base) {
    return content_api::ContentApiClient(base, kToken);
  };
  // Each path must match what its lambda requests, ids included: a call for "g1" or "u1" has that
  // id in its path. When adding a row, keep the two together, or the scripted answer is never
  // reached.
  return {
      {"auth::login", "/api/auth/login", auth::kAccountAnswerMaxBytes,
       auth::texts::login.invalid_answer,
       [=](auto& base) { return error_of(auth::login(auth_client(base), "ana", "senha")); }},
      {"auth::register_account", "/api/auth/register", auth::kAccountAnswerMaxBytes,
       auth::texts::register_account.invalid_answer,
       [=](auto& base) {
         return error_of(
             auth::register_account(auth_client(base), "ana", "a@b.c", "senha", std::nullopt));
       }},
      {"auth::fetch_me", "/api/users/me", auth::kAccountAnswerMaxBytes,
       auth::texts::fetch_me.invalid_answer,
       [=](auto& base) { return error_of(auth::fetch_me(auth_client(base), kToken)); }},
      {"auth::post_profile_comment", "/api/users/u1/comments", auth::kAccountAnswerMaxBytes,
       auth::texts::post_comment.invalid_answer,
       [=](auto& base) {
         return error_of(auth::post_profile_comment(auth_client(base), kToken, "u1", "oi"));
       }},
      {"auth::request_sso_code", "/api/auth/sso/code", auth::kRecordMaxBytes, "",
       [=](auto& base) {
         return error_of(auth::request_sso_code(auth_client(base), kToken, "https://loja"));
       }},
      {"store::fetch_catalog", "/api/store/catalog", store::kCatalogMaxBytes,
       store::kCatalogInvalidText,
       [=](auto& base) { return error_of(store::fetch_catalog(auth_client(base))); }},
      {"store::fetch_game_details", "/api/store/game/g1", store::kGameDetailsMaxBytes,
       "Resposta inválida do jogo",
       [=](auto& base) { return error_of(store::fetch_game_details(auth_client(base), "g1")); }},
      {"store::fetch_wishlist", "/api/users/me/wishlist", store::kWishlistMaxBytes, "",
       [=](auto& base) { return error_of(store::fetch_wishlist(auth_client(base), kToken)); }},
      {"store::fetch_reviews", "/api/store/game/g1/reviews", store::kReviewsMaxBytes, "",
       [=](auto& base) { return error_of(store::fetch_reviews(auth_client(base), "g1")); }},
      {"store::acquire_game", "/api/users/me/games", auth::kRecordMaxBytes,
       store::texts::acquire_game.invalid_answer,
       [=](auto& base) { return error_of(store::acquire_game(auth_client(base), kToken, "g1")); }},
      {"store::redeem_code", "/api/redeem", auth::kRecordMaxBytes,
       store::texts::redeem_code.invalid_answer,
       [=](auto& base) {
         return error_of(store::redeem_code(auth_client(base), kToken, "ABCD-EFGH"));
       }},
      {"inventory::fetch_inventory", "/api/inventory/me", inventory::kInventoryMaxBytes,
       inventory::texts::fetch.invalid_answer,
       [=](auto& base) { return error_of(inventory::fetch_inventory(auth_client(base), kToken)); }},
      {"inventory::claim_founder_pack", "/api/inventory/claim-starter", inventory::kClaimMaxBytes,
       inventory::texts::claim.invalid_answer,
       [=](auto& base) {
         return error_of(inventory::claim_founder_pack(auth_client(base), kToken));
       }},
      {"achievements::fetch_player_stats", "/api/stats/g1", achievements::kStatsMaxBytes,
       achievements::texts::kInvalidStats,
       [=](auto& base) {
         return error_of(achievements::fetch_player_stats(auth_client(base), kToken, "g1"));
       }},
      {"chat::load_history", "/api/chat/u1", social::chat::kHistoryMaxBytes,
       social::chat::kDecodeText,
       [=](auto& base) {
         return error_of(social::chat::load_history(auth_client(base), kToken, "u1"));
       }},
      {"chat::send_message", "/api/chat/u1", social::chat::kMessageMaxBytes,
       social::chat::kDecodeText,
       [=](auto& base) {
         return error_of(social::chat::send_message(auth_client(base), kToken, "u1", "oi"));
       }},
      {"chat::load_unread_counts", "/api/chat/unread", social::chat::kUnreadMaxBytes,
       social::chat::kDecodeText,
       [=](auto& base) {
         return error_of(social::chat::load_unread_counts(auth_client(base), kToken));
       }},
      {"inbox::send_notifications_read", "/api/notifications/read", inbox::kAckMaxBytes,
       inbox::kDecodeText,
       [=](auto& base) {
         return error_of(inbox::send_notifications_read(auth_client(base), kToken));
       }},
      {"content_api::list_branches", "/api/content/g1/branches", content_api::kApiAnswerMaxBytes,
       "", [=](auto& base) { return error_of(content_api::list_branches(content(base), "g1")); }},
      {"content_api::UrlSigner", "/api/content/g1/linux/urls", content_api::kSignedUrlsMaxBytes,
       "Resposta inválida ao assinar URLs",
       [=](auto& base) {
         // The signer is made for a single path and asked for that same path, and the error
         // examined is the one sign returns.
         content_api::UrlSigner signer(content(base), "g1", "linux", {"chunks/0"});
         return error_of(signer.sign("chunks/0"));
       }},
      {"content_api::fetch_verified_manifest location", "/api/content/g1/linux/manifest",
       content_api::kApiAnswerMaxBytes, content_api::kManifestUnavailable,
       [=](auto& base) {
         // Fetching a manifest reads two capped answers. This row scripts the first, the one that
         // gives the location, and the next row scripts the file it points to.
         return error_of(content_api::fetch_verified_manifest(
             content(base), {GameId("g1"), "linux", "", std::nullopt}));
       }},
      {"content_api::fetch_verified_manifest file", "/m/manifest.json",
       content_api::kManifestMaxBytes, content_api::kManifestUnavailable,
       [=](auto& base) {
         // The same call as in the row above. Here the location answer is served normally through
         // location_path, so the cap under test is the manifest file's own.
         return error_of(content_api::fetch_verified_manifest(
             content(base), {GameId("g1"), "linux", "", std::nullopt}));
       },
       "/api/content/g1/linux/manifest"},
  };
}

// Searches the whole chain, because the limit and the address sit in a cause below the call's own
// sentence.
bool mentions(const Error& error, std::string_view text) {
  return error.chain().find(text) != std::string::npos;
}

// The wording shared by every refusal over a cap: a cap of 1000 gives "exceeds the limit of 1000
// bytes".
std::string limit_text(std::uint64_t cap) {
  return "exceeds the limit of " + std::to_string(cap) + " bytes";
}

// Routes the location answer of a call, pointing at its capped path on this server.
void route_lead(halvotest::HttpServer& server, const CappedCall& call) {
  // For most rows the capped path is the first one requested, so there is nothing to prepare.
  if (call.location_path == nullptr) return;
  // The address has to be absolute and on this server, since the call follows it as given. For
  // "/m/manifest.json" the signature address is the same with ".sig" added, and no route is set
  // for it.
  const std::string file = server.url(call.path);
  server.route(call.location_path,
               halvotest::text_reply(R"({"manifest_url":")" + file + R"(","signature_url":")" +
                                     file + R"(.sig"})"));
}

// Shared checks for both kinds of refusal. The ASSERT here leaves only this helper, not the test
// that called it, so a caller that goes on to use the error must check it again.
void expect_refused(const CappedCall& call, const std::optional<Error>& error) {
  ASSERT_TRUE(error.has_value());
  if (!call.sentence.empty()) {
    EXPECT_EQ(error->message(), call.sentence) << error->chain();
  }
  EXPECT_TRUE(mentions(*error, limit_text(call.cap))) << error->chain();
  EXPECT_TRUE(mentions(*error, call.path)) << error->chain();
}

TEST(AnswerCaps, AnAnnouncedLengthOverTheCapIsRefusedFromTheHeaders) {
  // One server serves the whole table, so a later row takes over a path already routed. Both chat
  // rows use /api/chat/u1, and the last row's location replaces the stalled answer that the row
  // before left there.
  halvotest::HttpServer server;
  for (const auto& call : capped_calls()) {
    SCOPED_TRACE(call.name);
    // Must come before the call, or the manifest file row would never learn its address.
    route_lead(server, call);
    halvotest::Reply reply;
    // One byte over is the smallest excess, so a comparison that is off by one would show up here.
    reply.content_length = call.cap + 1;
    reply.stall_after = 0;  // not a byte of the body: only a refusal from the headers ends this
    server.route(call.path, reply);
    auto error = call.call(server.base_url());
    expect_refused(call, error);
    // Guards the dereference below, because a failed ASSERT inside expect_refused does not stop
    // this test.
    ASSERT_TRUE(error.has_value());
    // The refusal also names the announced size. With a cap of 1000 the chain holds both "of 1000
    // bytes" and "of 1001 bytes".
    EXPECT_TRUE(mentions(*error, "of " + std::to_string(call.cap + 1) + " bytes"))
        << error->chain();
  }
}

TEST(AnswerCaps, AnUnannouncedBodyIsCutWhenItPassesTheCap) {
  halvotest::HttpServer server;
  for (const auto& call : capped_calls()) {
    // 16 << 20 is 16777216 bytes, or 16 MiB. Larger caps are skipped so the test does not build
    // and send a body of that size; a cap of exactly 16 MiB would still run.
    if (call.cap > (16ull << 20)) continue;  // the manifest's cap is covered by the length case
    SCOPED_TRACE(call.name);
    route_lead(server, call);
    halvotest::Reply reply;
    // A chunked answer announces no length, so the headers give no ground for refusal and the
    // client has to count as it reads.
    reply.chunked = true;
    reply.chunk_size = 64 * 1024;
    // The body reaches 256 KiB past the cap, so there is still data left to send at the point
    // where the server stalls.
    reply.body = std::string(call.cap + 256 * 1024, ' ');
    // The stall comes 128 KiB past the cap, two chunks of 64 KiB. The client has received enough
    // to notice the excess by then, and one that waited for the end of the body would not get it.
    reply.stall_after = call.cap + 128 * 1024;  // the rest never comes
    server.route(call.path, reply);
    expect_refused(call, call.call(server.base_url()));
  }
}

TEST(AnswerCaps, AnAnswerOfExactlyTheCapIsRead) {
  halvotest::HttpServer server;
  for (const auto& call : capped_calls()) {
    // The same limit as in the test above, since the body built here is as large as the cap.
    if (call.cap > (16ull << 20)) continue;
    SCOPED_TRACE(call.name);
    route_lead(server, call);
    std::string body = "{}";
    // JSON allows whitespace after the value, so the padding brings the body to the cap without
    // changing what it says: it still parses as an empty object.
    body.resize(call.cap, ' ');
    server.route(call.path, halvotest::text_reply(std::move(body)));
    auto error = call.call(server.base_url());
    // "{}" is no valid answer of most calls: what matters is that it was read, not refused.
    if (error) {
      EXPECT_FALSE(mentions(*error, "exceeds the limit")) << error->chain();
    }
  }
}

// Uses the plain HTTP client with no cap given, so the limit that applies is
// http::kDefaultMaxBodyBytes.
TEST(AnswerCaps, ACallWithoutItsOwnCapGetsTheSmallDefault) {
  halvotest::HttpServer server;
  halvotest::Reply reply;
  reply.content_length = http::kDefaultMaxBodyBytes + 1;
  // No body byte is sent, so the refusal has to come from the announced length.
  reply.stall_after = 0;
  server.route("/big", reply);
  const http::Client client;
  auto response = client.get(server.url("/big"));
  // The response itself succeeds because its headers arrived. The refusal is held in the body's
  // own result, so a caller has to check both levels.
  ASSERT_TRUE(response.has_value()) << response.error().chain();
  ASSERT_FALSE(response->body.has_value());
  EXPECT_TRUE(mentions(response->body.error(), limit_text(http::kDefaultMaxBodyBytes)))
      << response->body.error().chain();
  // The flag lets callers recognise this failure without searching the error text.
  EXPECT_TRUE(response->body_over_cap);
}

}  // namespace
