// The inbox calls against the local backend: notifications and announcements, marking read,
// clearing, and the shared check of failed answers.
#include "core/inbox/client.h"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/devserver.h"

using namespace halvolauncher::core;
using namespace halvolauncher::core::inbox;

namespace {

// Must be the id of the account that logs in as "alice": notices are posted to this id but fetched
// with that login's token.
const std::string kAlice = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";

// The announcements the demo data seeds; every account sees them.
std::size_t seeded_announcements() {
  // Counted from the data file, so the expected totals follow the demo data when it changes.
  std::ifstream in(halvotest::demo_data_dir() / "announcements.json");
  return nlohmann::json::parse(in).size();
}

class InboxClient : public ::testing::Test {
 protected:
  // Each fault answers a single request, so it is queued right before the call it is meant for; a
  // fault left unused could answer a later call to the same path and method.
  void fault(const std::string& method, const std::string& path, int status,
             const std::string& body) {
    server.add_fault(nlohmann::json{
        {"path", path}, {"method", method}, {"status", status}, {"body", body}, {"times", 1}});
  }
  void control(const std::string& path, const nlohmann::json& body) {
    server.call("POST", path, body.dump(), {"Content-Type: application/json"});
  }
  // Members are built in this order: the client needs the server's address and the login needs it
  // running, so the server has to stay first.
  halvotest::DevServer server;
  auth::AuthClient client{server.base_url()};
  std::string alice = server.login("alice", "alice123");
};

}  // namespace

TEST_F(InboxClient, NotificationsAndAnnouncementsRoundTrip) {
  control(
      "/__devserver/notify",
      {{"user_id", kAlice}, {"kind", "purchase"}, {"title", "Compra"}, {"body", "Space Miners"}});
  control("/__devserver/notify", {{"user_id", kAlice},
                                  {"kind", "profile_comment"},
                                  {"title", "Comentário"},
                                  {"actor_username", "bruno"}});
  control("/__devserver/announce",
          {{"title", "Atualização"}, {"level", "update"}, {"game_id", "space-miners"}});

  auto page = fetch_notifications(client, alice);
  ASSERT_TRUE(page) << page.error().chain();
  ASSERT_EQ(page->items.size(), 2u);
  EXPECT_EQ(page->unread, 2);
  // The newest comes first: the comment was posted after the purchase, so it is item 0.
  EXPECT_EQ(page->items[0].kind, "profile_comment");
  EXPECT_EQ(page->items[0].actor_username, "bruno");
  EXPECT_EQ(page->items[1].body, "Space Miners");

  auto read = send_notifications_read(client, alice);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->unread, 0);
  // Looks at the last request the server received, so it must run before the next fetch adds
  // another.
  EXPECT_EQ(server.requests().back()["body"], "{}");
  EXPECT_EQ(fetch_notifications(client, alice)->unread, 0);
  ASSERT_TRUE(clear_notifications(client, alice));
  EXPECT_TRUE(fetch_notifications(client, alice)->items.empty());

  // The announced one first (newest first), then the seeded ones; all unread.
  auto notices = fetch_announcements(client, alice);
  ASSERT_TRUE(notices);
  // The one announcement posted above is added to the seeded ones.
  const auto total = seeded_announcements() + 1;
  ASSERT_EQ(notices->items.size(), total);
  EXPECT_EQ(notices->unread, static_cast<std::int64_t>(total));
  EXPECT_EQ(notices->items[0].title, "Atualização");
  EXPECT_EQ(notices->items[0].game_id, "space-miners");
  ASSERT_TRUE(send_announcements_read(client, alice));
  EXPECT_EQ(fetch_announcements(client, alice)->unread, 0);
}

TEST_F(InboxClient, FailedAnswersAndBodies) {
  fault("GET", "/api/notifications", 500, R"({"error":"Falhou aqui"})");
  EXPECT_EQ(fetch_notifications(client, alice).error().message(), "Falhou aqui");
  // An empty "error" string still counts as the server's message and is kept as it is, without
  // falling back to the general sentence.
  fault("GET", "/api/notifications", 500, R"({"error":""})");
  EXPECT_EQ(fetch_notifications(client, alice).error().message(), "");
  // A null or absent "error", a body that is not JSON and an empty body all give the general
  // sentence with the status, and the list of causes stays empty, so no parse error reaches the
  // user.
  for (const std::string body : {R"({"error":null})", R"({"other":1})", "<html></html>", ""}) {
    fault("GET", "/api/notifications", 500, body);
    auto r = fetch_notifications(client, alice);
    EXPECT_EQ(r.error().message(), "Erro ao carregar notificações (HTTP 500 Internal Server Error)")
        << body;
    EXPECT_TRUE(r.error().causes().empty());
  }
  // A 304 counts as a failure here, although it is not an error status in HTTP.
  fault("GET", "/api/announcements", 304, "");
  EXPECT_EQ(fetch_announcements(client, alice).error().message(),
            "Erro ao carregar avisos (HTTP 304 Not Modified)");
  fault("DELETE", "/api/notifications", 404, "");
  EXPECT_EQ(clear_notifications(client, alice).error().message(),
            "Erro ao limpar notificações (HTTP 404 Not Found)");
  // A 204 passes the status check, but its empty body cannot be read as a page, so the error is
  // the invalid-answer text, not the HTTP one.
  fault("GET", "/api/notifications", 204, "");
  EXPECT_EQ(fetch_notifications(client, alice).error().message(), kFetchNotificationsInvalid);
  // Clearing looks only at the status and ignores the body, whereas marking as read needs a body
  // it can parse: the "{}" below fails even with a 200.
  fault("DELETE", "/api/notifications", 200, "whatever");
  EXPECT_TRUE(clear_notifications(client, alice));
  fault("POST", "/api/notifications/read", 200, "{}");
  EXPECT_FALSE(send_notifications_read(client, alice));

  const std::string item =
      R"({"id":"n","kind":"k","title":"t","created_at":"2025-03-01T10:00:00+02:00"})";
  // A negative count is passed on as received, neither refused nor raised to zero.
  fault("GET", "/api/notifications", 200, R"({"items":[)" + item + R"(],"unread":-4})");
  auto page = fetch_notifications(client, alice);
  ASSERT_TRUE(page) << page.error().chain();
  EXPECT_EQ(page->unread, -4);
  EXPECT_EQ(page->items[0].created_at.unix_seconds, 1740816000);  // 08:00 UTC
  // The item has no "kind"; one incomplete item makes the whole answer invalid instead of being
  // skipped.
  fault("GET", "/api/notifications", 200,
        R"({"items":[{"id":"n","title":"t","created_at":"2025-03-01T10:00:00Z"}],"unread":0})");
  EXPECT_EQ(fetch_notifications(client, alice).error().message(), kFetchNotificationsInvalid);
  // This time has neither a Z nor an offset, so it does not fix an instant.
  fault("GET", "/api/announcements", 200,
        R"({"items":[{"id":"a","title":"t","created_at":"2025-03-01T10:00:00"}],"unread":0})");
  EXPECT_EQ(fetch_announcements(client, alice).error().message(), kFetchAnnouncementsInvalid);

  // Nothing is expected to listen on port 1, so the connection itself fails, and each call reports
  // its own connect text instead of an HTTP status.
  auth::AuthClient dead{"http://127.0.0.1:1"};
  EXPECT_EQ(fetch_notifications(dead, alice).error().message(), kFetchNotificationsConnect);
  EXPECT_EQ(send_announcements_read(dead, alice).error().message(), kReadAnnouncementsConnect);
}
