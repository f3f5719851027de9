// The store's account side of the local backend: adding games, redeeming codes and the web shop
// purchase control, each against the shared user records that GET /api/users/me reads.
#include <gtest/gtest.h>

#include "support/devserver.h"

using halvotest::DevServer;
using nlohmann::json;

namespace {

const std::string kJson = "Content-Type: application/json";

std::string auth(const std::string& token) { return "Authorization: Bearer " + token; }

// Reads the stored record afresh, so a test sees the state and not the answer of the call before
// it. The status check is an EXPECT because ASSERT can't be used in a function that returns a
// value.
json me(const DevServer& server, const std::string& token) {
  auto r = server.call("GET", "/api/users/me", "", {auth(token)});
  EXPECT_EQ(r.status, 200) << r.body;
  return json::parse(r.body)["user"];
}

// Leaves the status to the caller, so the same helper serves the refusals; the tests pass "bad" as
// the token to get a 401.
DevServer::Reply post(const DevServer& server, const std::string& path, const json& body,
                      const std::string& token) {
  return server.call("POST", path, body.dump(), {kJson, auth(token)});
}

}  // namespace

TEST(DevServerPurchases, AddingAGameFollowsPriceBalanceAndOwnership) {
  struct Case {
    const char* user;
    const char* password;
    const char* game;
    long status;
    int balance_after;  // cents, as GET /api/users/me then shows it
    bool owned_after;
  };
  // alice R$ 125,50 owns nebula-drift and pixel-harvest; bruno R$ 0,00 owns nebula-drift;
  // carla R$ 5,00 owns nothing. tides-of-iron costs 7990, pixel-harvest is free.
  const Case cases[] = {
      {"alice", "alice123", "tides-of-iron", 200, 12550 - 7990, true},
      {"alice", "alice123", "nebula-drift", 409, 12550, true},
      {"bruno", "bruno123", "pixel-harvest", 200, 0, true},
      {"bruno", "bruno123", "tides-of-iron", 402, 0, false},
      {"carla", "carla123", "no-such-game", 404, 500, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.game);
    // A new server per case starts from the seed balances again: alice still has 12550 in her
    // second row, though the first one spent 7990.
    DevServer server;
    std::string token = server.login(c.user, c.password);
    auto r = post(server, "/api/users/me/games", {{"game_id", c.game}}, token);
    ASSERT_EQ(r.status, c.status) << r.body;
    json answer = json::parse(r.body);
    if (c.status == 200)
      EXPECT_EQ(answer, me(server, token)) << "the answer is the updated user record";
    else
      EXPECT_TRUE(answer["error"].is_string()) << r.body;
    // Read again after refusals too: a 402, 404 or 409 must leave both the balance and the owned
    // games as they were.
    json user = me(server, token);
    EXPECT_EQ(user["wallet_balance_cents"], c.balance_after);
    auto owned = user["owned_game_ids"];
    EXPECT_EQ(std::find(owned.begin(), owned.end(), c.game) != owned.end(), c.owned_after);
  }
}

TEST(DevServerPurchases, AddingAGameNeedsASessionAndAGameId) {
  DevServer server;
  // The game id is a good one here, so the 401 can only come from the token. The next call turns
  // this round: a good session and a body without game_id give 400.
  EXPECT_EQ(post(server, "/api/users/me/games", {{"game_id", "pixel-harvest"}}, "bad").status, 401);
  std::string token = server.login("carla", "carla123");
  auto r = server.call("POST", "/api/users/me/games", "{}", {kJson, auth(token)});
  EXPECT_EQ(r.status, 400);
  EXPECT_TRUE(json::parse(r.body)["error"].is_string());
}

// carla starts with 500 cents and no games. The game key costs her nothing, as the gift card then
// brings the balance to 500 + 2500 = 3000.
TEST(DevServerPurchases, CodesAreSingleUseGameKeysAndGiftCards) {
  DevServer server;
  std::string token = server.login("carla", "carla123");
  auto game = post(server, "/api/redeem", {{"code", "TXDES-2345A-BCDEF"}}, token);
  ASSERT_EQ(game.status, 200) << game.body;
  EXPECT_EQ(
      json::parse(game.body),
      (json{{"kind", "game"}, {"game", {{"id", "tides-of-iron"}, {"title", "Tides of Iron"}}}}));
  EXPECT_EQ(me(server, token)["owned_game_ids"], json::array({"tides-of-iron"}));

  auto gift = post(server, "/api/redeem", {{"code", "GFTCD-R25A2-REAYS"}}, token);
  ASSERT_EQ(gift.status, 200) << gift.body;
  EXPECT_EQ(json::parse(gift.body),
            (json{{"kind", "wallet"}, {"amount_cents", 2500}, {"balance_cents", 3000}}));
  EXPECT_EQ(me(server, token)["wallet_balance_cents"], 3000);

  struct Refused {
    const char* code;
    long status;
  };
  // The first two codes were redeemed above, so they now conflict even for the same user; the last
  // one was never issued and is not found.
  for (const auto& c : {Refused{"GFTCD-R25A2-REAYS", 409}, Refused{"TXDES-2345A-BCDEF", 409},
                        Refused{"ZZZZZ-ZZZZZ-ZZZZZ", 404}}) {
    SCOPED_TRACE(c.code);
    auto r = post(server, "/api/redeem", {{"code", c.code}}, token);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(json::parse(r.body)["error"].is_string()) << r.body;
  }
  EXPECT_EQ(me(server, token)["wallet_balance_cents"], 3000) << "a refused code changes nothing";
  // This code was not redeemed earlier in the test, so the 401 comes from the token and not from a
  // used code.
  EXPECT_EQ(post(server, "/api/redeem", {{"code", "GFTCD-R5AB2-REAYS"}}, "bad").status, 401);
}

TEST(DevServerPurchases, AWebPurchaseMakesTheGameOwnedAndNotifiesTheUser) {
  DevServer server;
  std::string token = server.login("carla", "carla123");
  // The purchase control takes the user's id, not the user name, so it is read from her record
  // first.
  std::string carla = me(server, token)["id"];
  // The control is called without an Authorization header; the buyer is named in the body instead.
  auto r = server.call("POST", "/__devserver/purchase",
                       json{{"user_id", carla}, {"game_id", "nebula-drift"}}.dump(), {kJson});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(me(server, token)["owned_game_ids"], json::array({"nebula-drift"}));
  auto inbox = json::parse(server.call("GET", "/api/notifications", "", {auth(token)}).body);
  // Stops the test on an empty inbox, before items[0] is read.
  ASSERT_FALSE(inbox["items"].empty()) << inbox.dump();
  EXPECT_EQ(inbox["items"][0]["kind"], "purchase");

  EXPECT_EQ(server
                .call("POST", "/__devserver/purchase",
                      json{{"user_id", carla}, {"game_id", "missing"}}.dump(), {kJson})
                .status,
            404);
}
