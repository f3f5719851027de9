// Every backend call that puts an id into its path, over a recording loopback server: an id that
// could not stay one path segment (empty, blank, "." or "..", which URL normalisation would turn
// into the parent path) fails with the refused-id text before anything is sent; ids that merely
// hold dots reach the server as one segment.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "core/achievements/calls.h"
#include "core/auth/calls.h"
#include "core/cloud_sync/records.h"
#include "core/content_api.h"
#include "core/social/chat.h"
#include "core/social/friends.h"
#include "core/store/client.h"
#include "support/http_server.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;

namespace {

const std::string kToken = "token-1";

// One call: sends it with `id` in its path and returns its error (none on success).
using CallFn = std::function<std::optional<Error>(const std::string& base, const std::string& id)>;

// Works for any result type that tests true on success and has error(), which lets calls returning
// different values share one CallFn signature. The error is copied out, so it outlives the
// temporary result it came from.
template <class R>
std::optional<Error> error_of(const R& result) {
  if (result) return std::nullopt;
  return result.error();
}

// One row of the table both tests walk. The refusal test needs only the name and the call; the
// path is compared only where a request is expected to go out.
struct PathCall {
  const char* name;
  const char* path;  // the path sent for an accepted id, "{}" standing for the encoded id
  CallFn call;
};

// The rows hold no client: each call builds one from the base URL it is given, so the same table
// works against the separate server each test starts. The lambdas capture by value because the
// helper lambdas below are locals that are gone once the vector is returned; capturing them by
// reference would leave the rows dangling.
std::vector<PathCall> path_calls() {
  auto auth_client = [](const std::string& base) { return auth::AuthClient(base); };
  auto cloud = [](const std::string& base) { return cloud_sync::CloudClient(base, kToken); };
  auto content = [](const std::string& base) {
    return content_api::ContentApiClient(base, kToken);
  };
  return {
      {"auth::fetch_profile", "/api/users/profile/{}",
       [=](auto& base, auto& id) {
         return error_of(auth::fetch_profile(auth_client(base), kToken, id));
       }},
      {"auth::post_profile_comment", "/api/users/{}/comments",
       [=](auto& base, auto& id) {
         return error_of(auth::post_profile_comment(auth_client(base), kToken, id, "oi"));
       }},
      {"auth::delete_profile_comment", "/api/users/comments/{}",
       [=](auto& base, auto& id) {
         return error_of(auth::delete_profile_comment(auth_client(base), kToken, id));
       }},
      {"store::fetch_game_details", "/api/store/game/{}",
       [=](auto& base, auto& id) {
         return error_of(store::fetch_game_details(auth_client(base), id));
       }},
      {"store::set_wishlisted add", "/api/users/me/wishlist/{}",
       [=](auto& base, auto& id) {
         return error_of(store::set_wishlisted(auth_client(base), kToken, id, true));
       }},
      {"store::set_wishlisted remove", "/api/users/me/wishlist/{}",
       [=](auto& base, auto& id) {
         return error_of(store::set_wishlisted(auth_client(base), kToken, id, false));
       }},
      {"store::fetch_reviews", "/api/store/game/{}/reviews",
       [=](auto& base, auto& id) { return error_of(store::fetch_reviews(auth_client(base), id)); }},
      {"achievements::fetch_game_achievements", "/api/apps/{}/achievements",
       [=](auto& base, auto& id) {
         return error_of(achievements::fetch_game_achievements(auth_client(base), kToken, id));
       }},
      {"achievements::fetch_player_stats", "/api/stats/{}",
       [=](auto& base, auto& id) {
         return error_of(achievements::fetch_player_stats(auth_client(base), kToken, id));
       }},
      {"achievements::store_stats", "/api/stats/{}",
       [=](auto& base, auto& id) {
         return error_of(
             achievements::store_stats(auth_client(base), kToken, id, {"first"}, {{"kills", 1}}));
       }},
      {"friends::remove_friend", "/api/friends/{}",
       [=](auto& base, auto& id) {
         return error_of(social::friends::remove_friend(auth_client(base), kToken, id));
       }},
      {"friends::set_blocked unblock", "/api/friends/block/{}",
       [=](auto& base, auto& id) {
         return error_of(social::friends::set_blocked(auth_client(base), kToken, id, true));
       }},
      {"chat::load_history", "/api/chat/{}",
       [=](auto& base, auto& id) {
         return error_of(social::chat::load_history(auth_client(base), kToken, id));
       }},
      {"chat::send_message", "/api/chat/{}",
       [=](auto& base, auto& id) {
         return error_of(social::chat::send_message(auth_client(base), kToken, id, "oi"));
       }},
      {"cloud_sync::fetch_status", "/api/cloud/{}",
       [=](auto& base, auto& id) { return error_of(cloud_sync::fetch_status(cloud(base), id)); }},
      {"cloud_sync::post_action", "/api/cloud/{}/download",
       [=](auto& base, auto& id) {
         // The action name is the last segment of the expected path, after the id, so an id that
         // collapsed would change which address the action is posted to.
         return error_of(cloud(base).post_action(id, "download", "{}", 1 << 20));
       }},
      {"content_api::list_branches", "/api/content/{}/branches",
       [=](auto& base, auto& id) {
         return error_of(content_api::list_branches(content(base), id));
       }},
      {"content_api::check_branch_code", "/api/content/{}/branches/check",
       [=](auto& base, auto& id) {
         return error_of(content_api::check_branch_code(content(base), id, "code"));
       }},
      {"content_api::UrlSigner game", "/api/content/{}/linux/urls",
       [=](auto& base, auto& id) {
         // Constructing the signer returns nothing that could be checked, so the refusal is read
         // from sign(). The path asked for is the one the signer was given, so the id is the only
         // input that varies.
         content_api::UrlSigner signer(content(base), id, "linux", {"chunks/0"});
         return error_of(signer.sign("chunks/0"));
       }},
      {"content_api::UrlSigner platform", "/api/content/demo/{}/urls",
       [=](auto& base, auto& id) {
         // The same endpoint with the game fixed and the tested id in the platform position: each
         // variable segment gets its own row, as a check on one says nothing about the other.
         content_api::UrlSigner signer(content(base), "demo", id, {"chunks/0"});
         return error_of(signer.sign("chunks/0"));
       }},
      {"content_api::fetch_verified_manifest platform", "/api/content/demo/{}/manifest",
       [=](auto& base, auto& id) {
         // Here too the platform is the segment under test, while the game id stays a valid
         // constant.
         return error_of(content_api::fetch_verified_manifest(
             content(base), {GameId("demo"), id, "", std::nullopt}));
       }},
      {"content_api::resolve_manifest platform", "/api/content/demo/{}/manifest",
       [=](auto& base, auto& id) {
         return error_of(content_api::resolve_manifest(
             content(base), {GameId("demo"), id, "", std::nullopt}, std::nullopt));
       }},
  };
}

// Accepts the text as the error's own message or as one of its causes, since a call may wrap the
// refusal in its own message. The match is exact, so a longer sentence that merely contains the
// text does not count.
bool mentions(const Error& error, std::string_view text) {
  if (error.message() == text) return true;
  for (const auto& cause : error.causes())
    if (cause == text) return true;
  return false;
}

std::string with_id(std::string path, std::string_view id) {
  // Only the first placeholder is replaced, and each path needs one: without it find() gives npos
  // and replace() throws std::out_of_range. For example, "/api/chat/{}" with "a.." becomes
  // "/api/chat/a..".
  return path.replace(path.find("{}"), 2, id);
}

TEST(PathIds, IdsThatCannotStayOneSegmentAreRefusedBeforeAnyRequest) {
  halvotest::HttpServer server;
  const std::string base = server.base_url();
  for (const auto& call : path_calls()) {
    // The last two ids are dots wrapped in whitespace, so a check that compares the raw id with
    // "." and ".." is not enough to pass.
    for (const char* id : {"", "   ", ".", "..", " .. ", "\t.\n"}) {
      SCOPED_TRACE(std::string(call.name) + " id [" + id + "]");
      // One server serves the whole table and its list of requests keeps growing, so each case
      // compares with the count taken just before its own call.
      const std::size_t before = server.received().size();
      auto error = call.call(base, id);
      // This has to be an ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(error.has_value());
      EXPECT_TRUE(mentions(*error, encoding::kEmptyIdText)) << error->chain();
      // The streamed target is evaluated only when the counts differ, which is when there is a
      // request to show.
      EXPECT_EQ(server.received().size(), before) << server.received().back().target;
    }
  }
}

TEST(PathIds, IdsHoldingDotsGoOutAsOneSegment) {
  halvotest::HttpServer server;
  const std::string base = server.base_url();
  // Each id maps to the form expected on the wire. The slash in "./.." becomes %2F so it cannot
  // split the segment, and the percent signs of "%2E%2E" become %25, so decoding once gives back
  // the literal id and not "..".
  const std::map<std::string, std::string> ids = {
      {"...", "..."}, {".a", ".a"}, {"a..", "a.."}, {"./..", ".%2F.."}, {"%2E%2E", "%252E%252E"}};
  for (const auto& call : path_calls()) {
    for (const auto& [id, encoded] : ids) {
      SCOPED_TRACE(std::string(call.name) + " id [" + id + "]");
      const std::size_t before = server.received().size();
      (void)call.call(base, id);  // every path answers 404 here
      auto received = server.received();
      // More than one request is allowed, as a call may send several; only the first one it sent,
      // at index before, is compared. The ASSERT also keeps that index in range.
      ASSERT_GT(received.size(), before);
      EXPECT_EQ(received[before].path, with_id(call.path, encoded));
    }
  }
}

}  // namespace
