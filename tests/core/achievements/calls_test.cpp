// The achievements and stats calls against the devserver: the demo game's list, the stats read,
// a store that unlocks once, the batch limits, the encoded game id and every failure sentence.
#include "core/achievements/calls.h"

#include <gtest/gtest.h>

#include "support/devserver.h"

namespace ach = halvolauncher::core::achievements;
namespace auth = halvolauncher::core::auth;
using halvotest::DevServer;

namespace {

// Each test runs with its own devserver and a fresh session for alice. SetUp logs in through that
// server, so the request log already holds entries before the test body starts, and a test that
// counts requests must filter by path or clear the log first.
class AchievementCalls : public ::testing::Test {
 protected:
  void SetUp() override { token = server.login("alice", "alice123"); }
  // Picks the logged requests whose path starts with the prefix, in log order. A record without a
  // path reads as "" and so matches only an empty prefix.
  std::vector<nlohmann::json> requests_under(const std::string& prefix) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : server.requests())
      if (r.value("path", "").starts_with(prefix)) out.push_back(r);
    return out;
  }
  // Must stay declared before the client: members are initialised in declaration order, and the
  // client's initialiser asks this server for its address.
  DevServer server;
  auth::AuthClient client{server.base_url()};
  std::string token;
};

TEST_F(AchievementCalls, ReadsTheGameListAndTheStats) {
  auto list = ach::fetch_game_achievements(client, token, "nebula-drift");
  ASSERT_TRUE(list) << list.error().chain();
  // The totals and the entries must agree with the demo data: 4 achievements, 2 of them unlocked.
  // The stats read below names the same two.
  EXPECT_EQ(list->total, 4u);
  EXPECT_EQ(list->unlocked, 2u);
  ASSERT_EQ(list->achievements.size(), 4u);
  EXPECT_EQ(list->achievements[0].api_name, "first_flight");
  EXPECT_EQ(list->achievements[0].unlocked_at, "2024-09-20T22:10:00Z");
  // Entry 2 is still locked, so it has no unlock time, and its locked icon reads as an empty
  // string, not as a failure.
  EXPECT_FALSE(list->achievements[2].unlocked_at);
  EXPECT_EQ(list->achievements[2].icon_locked_url, "");
  // The icon address reaches the caller absolute, under this server's base address.
  EXPECT_TRUE(list->achievements[3].icon_url.starts_with(server.base_url()));

  auto stats = ach::fetch_player_stats(client, token, "nebula-drift");
  ASSERT_TRUE(stats) << stats.error().chain();
  EXPECT_EQ(stats->stats.at("systems_visited"), 12);
  EXPECT_EQ(stats->achievements, (std::vector<std::string>{"first_flight", "star_hopper"}));

  // The header carries the token.
  const auto sent = requests_under("/api/stats/");
  // The list call above goes to /api/apps/, so the prefix leaves exactly one request: the stats
  // read.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["headers"].value("authorization", ""), "Bearer " + token);
}

TEST_F(AchievementCalls, AStoreUnlocksEachAchievementOnce) {
  // Three names go out and one comes back. "first_flight" is already unlocked in the demo data and
  // "unknown" is not in the list, so neither counts as newly unlocked, and neither fails the
  // store.
  auto first =
      ach::store_stats(client, token, "nebula-drift", {"dying_sun", "first_flight", "unknown"},
                       {{"systems_visited", 13}});
  ASSERT_TRUE(first) << first.error().chain();
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].api_name, "dying_sun");
  EXPECT_EQ((*first)[0].display_name, "Sol Moribundo");
  // Storing the same name again succeeds with an empty list. A caller can therefore announce each
  // returned entry without remembering earlier ones.
  auto second = ach::store_stats(client, token, "nebula-drift", {"dying_sun"}, {});
  ASSERT_TRUE(second) << second.error().chain();
  EXPECT_TRUE(second->empty());
  auto stats = ach::fetch_player_stats(client, token, "nebula-drift");
  ASSERT_TRUE(stats);
  // The demo value was 12. Reading 13 shows that the first store was kept and that the second one,
  // with no stats, left it alone.
  EXPECT_EQ(stats->stats.at("systems_visited"), 13);

  // The log holds two stores and a read under this prefix. Index 0 is the first store, which is
  // the one compared.
  const auto sent = requests_under("/api/stats/");
  ASSERT_FALSE(sent.empty());
  auto body = nlohmann::json::parse(sent[0].value("body", "{}"));
  // The comparison is made on parsed values, so key order does not matter and 13 equals 13.0. It
  // also shows that the call sends the names unfiltered.
  EXPECT_EQ(body, nlohmann::json::parse(R"({"achievements":["dying_sun","first_flight","unknown"],)"
                                        R"("stats":{"systems_visited":13.0}})"));
}

TEST_F(AchievementCalls, OversizedBatchesAreRefusedWithoutARequest) {
  // The names must differ from one another so that the batch really holds n separate entries: a0,
  // a1 and so on.
  auto names = [](std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back("a" + std::to_string(i));
    return out;
  };
  auto stats = [](std::size_t n) {
    std::map<std::string, double> out;
    for (std::size_t i = 0; i < n; ++i) out["s" + std::to_string(i)] = double(i);
    return out;
  };
  struct Case {
    std::size_t names, stats;
    bool sent;
  };
  // The limits are inclusive and separate: 500 names with 200 stats pass, while 501 names or 201
  // stats alone are enough for a refusal.
  const Case cases[] = {{501, 0, false}, {0, 201, false}, {501, 201, false}, {500, 200, true}};
  for (const auto& c : cases) {
    // Without this, the count at the end of the loop would include earlier cases and the login.
    server.clear_requests();
    auto r = ach::store_stats(client, token, "nebula-drift", names(c.names), stats(c.stats));
    EXPECT_EQ(r.has_value(), c.sent) << c.names << " " << c.stats;
    if (!c.sent) {
      EXPECT_EQ(r.error().message(), "Lote de estatísticas grande demais");
    }
    // A refused batch must leave the log empty. Looking at the error alone would not tell a local
    // refusal from one made by the server.
    EXPECT_EQ(requests_under("/api/stats/").size(), c.sent ? 1u : 0u);
  }
}

TEST_F(AchievementCalls, TheGameIdIsOneEncodedSegment) {
  // Drops the login from the log, so the size check below counts this call alone.
  server.clear_requests();
  auto r = ach::fetch_game_achievements(client, token, "../users/me");
  ASSERT_FALSE(r);
  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 1u);
  // Each slash becomes %2F while the dots stay. Sent raw, the id would give
  // /api/apps/../users/me/achievements, which resolves to /api/users/me/achievements, another
  // endpoint.
  EXPECT_EQ(sent[0].value("path", ""), "/api/apps/..%2Fusers%2Fme/achievements");
  EXPECT_EQ(r.error().message(), "Jogo não encontrado");
  // An empty id is refused before sending.
  server.clear_requests();
  EXPECT_FALSE(ach::fetch_player_stats(client, token, ""));
  // An id of blanks alone counts as empty too, and it must not reach the server either.
  EXPECT_FALSE(ach::fetch_player_stats(client, token, "  "));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AchievementCalls, FailuresGiveTheirSentences) {
  struct Case {
    // The fault without its path, which the loop adds for both endpoints.
    nlohmann::json rule;
    std::string achievements;  // the panel's call
    std::string stats;         // the read and the store
  };
  // An error text in a JSON body wins over the status line, and an HTML or empty body falls back
  // to the status line. With a successful status but an unreadable body, each endpoint has its own
  // sentence, which is why the table keeps two columns.
  const Case cases[] = {
      {{{"status", 401}, {"body", R"({"error":"Sessão expirada"})"}},
       "Sessão expirada",
       "Sessão expirada"},
      {{{"status", 401}, {"html", true}},
       "Erro HTTP 401 Unauthorized",
       "Erro HTTP 401 Unauthorized"},
      {{{"status", 404}}, "Erro HTTP 404 Not Found", "Erro HTTP 404 Not Found"},
      {{{"status", 599}},
       "Erro HTTP 599 <unknown status code>",
       "Erro HTTP 599 <unknown status code>"},
      {{{"body", R"({"achievements":7})"}},
       "Resposta inválida de conquistas",
       "Resposta inválida de estatísticas"},
      {{{"body", "<html></html>"}},
       "Resposta inválida de conquistas",
       "Resposta inválida de estatísticas"},
      {{{"drop", true}}, "Sem conexão com a API", "Sem conexão com a API"},
  };
  for (const auto& c : cases) {
    // These rules carry no "times", and the stats rule has to serve both the read and the store,
    // so the last case's rules must be removed before new ones are added.
    server.clear_faults();
    // The read and the store share the stats path, so one rule covers both.
    for (const char* path : {"/api/apps/nebula-drift/achievements", "/api/stats/nebula-drift"}) {
      auto rule = c.rule;
      rule["path"] = path;
      server.add_fault(rule);
    }
    auto list = ach::fetch_game_achievements(client, token, "nebula-drift");
    ASSERT_FALSE(list) << c.rule.dump();
    EXPECT_EQ(list.error().message(), c.achievements) << c.rule.dump();
    auto read = ach::fetch_player_stats(client, token, "nebula-drift");
    ASSERT_FALSE(read) << c.rule.dump();
    auto store = ach::store_stats(client, token, "nebula-drift", {}, {});
    ASSERT_FALSE(store) << c.rule.dump();
    EXPECT_EQ(read.error().message(), c.stats) << c.rule.dump();
    EXPECT_EQ(store.error().message(), c.stats) << c.rule.dump();
  }
}

TEST(AchievementRecords, MissingTotalOrListIsInvalid) {
  namespace j = halvolauncher::base::json;
  // The list and the total are each required: leaving out either one fails the reading.
  EXPECT_FALSE(j::read<ach::GameAchievements>(R"({"achievements":[]})"));
  EXPECT_FALSE(j::read<ach::GameAchievements>(R"({"total":1})"));
  // The unlocked count is optional, and an explicit null reads as absent.
  auto counted = j::read<ach::GameAchievements>(R"({"total":1,"unlocked":null,"achievements":[]})");
  ASSERT_TRUE(counted);
  EXPECT_FALSE(counted->unlocked);
  auto entry = j::read<ach::AchievementView>(R"({"api_name":"a","display_name":"A"})");
  ASSERT_TRUE(entry);
  // A missing percentage reads as 0 and a missing unlock time as absent, but the display name is
  // required and may not be null.
  EXPECT_EQ(entry->global_percent, 0);
  EXPECT_FALSE(entry->unlocked_at);
  EXPECT_FALSE(j::read<ach::AchievementView>(R"({"api_name":"a","display_name":null})"));
}

}  // namespace
