// The store's catalog, game-details, wishlist and reviews calls against the devserver: the real
// answers, the sentence of every failure (no connection, a refusal, an unreadable answer), the
// strict wishlist answer and the reviews answer read for its summary only.
#include "core/store/client.h"

#include <gtest/gtest.h>

#include "support/devserver.h"

namespace store = halvolauncher::core::store;
namespace json = halvolauncher::base::json;
using halvolauncher::core::auth::AuthClient;
using halvotest::DevServer;

namespace {

// Runs the catalog, details, wishlist and reviews calls against a devserver, first with its real
// answers and then with one-time substitutes for a status and body. A second client with an
// address where nobody listens stands for a lost connection. The table tests queue a substitute
// and make the matching call at once, so a row consumes its own answer. The review label tests at
// the end work on parsed JSON alone.
class StoreClient : public ::testing::Test {
 protected:
  // The next request to `path` gets this status and body instead of the real answer.
  void answer_once(const std::string& path, int status, const std::string& body) {
    // The rule names no method, so the path alone picks the request. "times" 1 lets the real
    // answer return afterwards.
    server.add_fault({{"path", path}, {"status", status}, {"body", body}, {"times", 1}});
  }

  // Declared before the client, which reads its base URL while being built.
  DevServer server;
  AuthClient client{server.base_url()};
  AuthClient nowhere{"http://127.0.0.1:1"};
};

}  // namespace

TEST_F(StoreClient, CatalogAndDetailsReadTheRealAnswers) {
  auto catalog = store::fetch_catalog(client);
  ASSERT_TRUE(catalog) << catalog.error().chain();
  ASSERT_FALSE(catalog->empty());
  // The first entry is checked by id, so the order the backend sends has to survive reading.
  EXPECT_EQ(catalog->front().id, "nebula-drift");

  auto game = store::fetch_game_details(client, "pixel-harvest");
  ASSERT_TRUE(game) << game.error().chain();
  EXPECT_EQ(game->id, "pixel-harvest");
}

// Each failure has its own sentence; the lower failure travels along as the cause where there
// is one.
TEST_F(StoreClient, CatalogAndDetailsFailuresSayWhatWentWrong) {
  // One body serves both calls and is wrong for each in its own way: {"games": []} is not an array
  // for the catalog, and has no id for the details. Status 299 still counts as success, so its
  // body is read and fails as unreadable rather than as a refusal.
  struct Case {
    const char* what;
    int status;  // 0: no server at all
    std::string body;
    std::string catalog;  // the catalog call's sentence
    std::string details;  // the game-details call's sentence
    // True where a lower step failed, in connecting or in reading the body. A refusal has no such
    // step beneath it: the status is already in the sentence, and the "error" text of the 503 body
    // is not used.
    bool has_cause;
  } cases[] = {
      {"no connection", 0, "", "Não foi possível conectar à loja Halvo Studios",
       "Não foi possível carregar detalhes do jogo", true},
      {"refusal", 503, R"({"error": "manutenção"})",
       "Erro ao carregar catálogo da loja: HTTP 503 Service Unavailable",
       "Erro ao obter detalhes do jogo: HTTP 503 Service Unavailable", false},
      {"not found", 404, "", "Erro ao carregar catálogo da loja: HTTP 404 Not Found",
       "Erro ao obter detalhes do jogo: HTTP 404 Not Found", false},
      {"unknown status", 299, "not json", "Resposta inválida da loja", "Resposta inválida do jogo",
       true},
      {"empty body", 200, "", "Resposta inválida da loja", "Resposta inválida do jogo", true},
      {"html", 200, "<html>oops</html>", "Resposta inválida da loja", "Resposta inválida do jogo",
       true},
      {"wrong shape", 200, R"({"games": []})", "Resposta inválida da loja",
       "Resposta inválida do jogo", true},
      {"record missing its id", 200, R"([{"title": "x"}])", "Resposta inválida da loja",
       "Resposta inválida do jogo", true},
      {"trailing text", 200, "[] x", "Resposta inválida da loja", "Resposta inválida do jogo",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AuthClient& target = c.status == 0 ? nowhere : client;
    // Queued only when the request will reach the server; with no connection the substitute would
    // stay behind and answer a later row.
    if (c.status != 0) answer_once("/api/store/catalog", c.status, c.body);
    auto catalog = store::fetch_catalog(target);
    ASSERT_FALSE(catalog);
    EXPECT_EQ(catalog.error().message(), c.catalog);
    EXPECT_EQ(catalog.error().causes().empty(), !c.has_cause) << catalog.error().chain();

    // The catalog call has used up its substitute, and this path is a different one, so the
    // details call needs its own.
    if (c.status != 0) answer_once("/api/store/game/pixel-harvest", c.status, c.body);
    auto game = store::fetch_game_details(target, "pixel-harvest");
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error().message(), c.details);
    EXPECT_EQ(game.error().causes().empty(), !c.has_cause) << game.error().chain();
  }
}

// The wishlist answer is a JSON array of W: other keys are skipped, repeats kept (the set is the
// caller's), anything else fails the whole answer.
TEST_F(StoreClient, TheWishlistAnswerIsReadStrictly) {
  const std::string token = server.login("carla", "carla123");
  // Must come before the fetch: the list read back is expected to hold exactly this game.
  ASSERT_TRUE(store::set_wishlisted(client, token, "pixel-harvest", true));
  auto real = store::fetch_wishlist(client, token);
  ASSERT_TRUE(real) << real.error().chain();
  EXPECT_EQ(*real, std::vector<std::string>{"pixel-harvest"});

  struct Case {
    std::string body;
    // An empty vector and no value are different outcomes: "[]" is a successful answer without
    // games, while an empty body is a failure. The same id in two objects is kept twice, but the
    // key twice within one object is refused.
    std::optional<std::vector<std::string>> ids;  // none: the answer fails
    // The default is found in any string, so rows that give no text only require that the answer
    // fails.
    const char* error_part = "";                  // a text the failure's chain holds
  } cases[] = {
      {R"([{"game_id": "a"}, {"game_id": "a"}, {"game_id": "b", "added_at": 1}])",
       std::vector<std::string>{"a", "a", "b"}},
      {"[]", std::vector<std::string>{}},
      {"[{\"game_id\": \"a\"}]  \n\t", std::vector<std::string>{"a"}},
      {R"([{"id": "a"}])", std::nullopt, "game_id"},
      {R"([{"game_id": null}])", std::nullopt, "game_id"},
      {R"([{"game_id": 7}])", std::nullopt, "game_id"},
      {R"([{"game_id": "a", "game_id": "b"}])", std::nullopt, "game_id"},
      {R"([{"game_id": "a"}, 3])", std::nullopt, "struct W"},
      {R"({"game_id": "a"})", std::nullopt, "sequence"},
      {R"([{"game_id": "a"}] [])", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    answer_once("/api/users/me/wishlist", 200, c.body);
    auto ids = store::fetch_wishlist(client, token);
    // The chain is taken only on failure, since a successful result has no error to ask for.
    // ASSERT leaves the test on a mismatch, so both branches below can rely on the two sides
    // agreeing.
    ASSERT_EQ(ids.has_value(), c.ids.has_value()) << (ids ? "" : ids.error().chain());
    if (c.ids) {
      EXPECT_EQ(*ids, *c.ids);
    } else {
      EXPECT_NE(ids.error().chain().find(c.error_part), std::string::npos) << ids.error().chain();
    }
  }

  EXPECT_FALSE(store::fetch_wishlist(client, "not-a-token"));
  // The body would read well, which shows that the status is checked first. The message here is
  // the bare status and reason, without a sentence around it as in the catalog call.
  answer_once("/api/users/me/wishlist", 500, R"([{"game_id": "a"}])");
  auto refused = store::fetch_wishlist(client, token);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "500 Internal Server Error");
  EXPECT_FALSE(store::fetch_wishlist(nowhere, token));
}

TEST_F(StoreClient, AReviewsAnswerIsAnyJsonValueOrAFailure) {
  auto real = store::fetch_reviews(client, "nebula-drift");
  ASSERT_TRUE(real) << real.error().chain();
  // Depends on the devserver's data: nebula-drift must have reviews, or the label would be empty.
  EXPECT_FALSE(store::review_label(*real).empty());

  struct Case {
    int status;
    std::string body;
    // Reading asks just for a success status and valid JSON of whatever kind, even null. The 500
    // row carries a proper object and still fails on its status.
    bool read;
  } cases[] = {
      {200, "{}", true},        {200, "[]", true},
      {200, "\"texto\"", true}, {200, "null", true},
      {200, "not json", false}, {200, "", false},
      {404, "{}", false},       {500, R"({"summary": {}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    answer_once("/api/store/game/nebula-drift/reviews", c.status, c.body);
    auto answer = store::fetch_reviews(client, "nebula-drift");
    EXPECT_EQ(answer.has_value(), c.read);
    if (answer) {
      // None of the readable bodies contains a summary, and a label made from them is empty rather
      // than an error.
      EXPECT_EQ(store::review_label(*answer), "");
    }
  }
  EXPECT_FALSE(store::fetch_reviews(nowhere, "nebula-drift"));
}

TEST(ReviewLabel, OnlyTheSummaryIsReadAndBadMembersTakeTheirDefaults) {
  // The full form needs a text label and a whole-number percent; counted falls back to 0. Failing
  // that, a positive whole total gives the short form, and otherwise the label is empty. So
  // percent 80.5 with total 12 gives "12 avaliação(ões)", and total 1.0 gives nothing.
  struct Case {
    // Numbers past the signed 64-bit range count as unreadable: 9223372036854775808, one above the
    // maximum, drops the full form when it is the percent, but as counted it merely becomes 0.
    // Negative values within the range are printed as they are, except that a negative total gives
    // no label.
    const char* answer;
    const char* label;
  } cases[] = {
      {R"({"summary": {"label": "Positivas", "percent": 80, "counted": 10, "total": 12}})",
       "Positivas (80% de 10 avaliações)"},
      {R"({"summary": {"label": "Positivas", "percent": 80}})", "Positivas (80% de 0 avaliações)"},
      {R"({"summary": {"label": "Muito positivas", "percent": 92, "counted": 120}})",
       "Muito positivas (92% de 120 avaliações)"},
      {R"({"summary": {"label": "Positivas", "percent": 80.5, "total": 12}})", "12 avaliação(ões)"},
      {R"({"summary": {"label": "Positivas", "percent": "80", "total": 1}})", "1 avaliação(ões)"},
      {R"({"summary": {"label": 5, "percent": 80, "total": 3}})", "3 avaliação(ões)"},
      {R"({"summary": {"label": "Positivas", "percent": null, "total": 2}})", "2 avaliação(ões)"},
      {R"({"summary": {"label": "Mistas", "percent": -5, "counted": -1}})",
       "Mistas (-5% de -1 avaliações)"},
      {R"({"summary": {"label": "X", "percent": 9223372036854775808, "total": 4}})",
       "4 avaliação(ões)"},
      {R"({"summary": {"label": "X", "percent": 1, "counted": 9223372036854775808}})",
       "X (1% de 0 avaliações)"},
      {R"({"summary": {"total": 18446744073709551615}})", ""},
      {R"({"summary": {"total": 1.0}})", ""},
      {R"({"summary": {"total": 0}})", ""},
      {R"({"summary": {"total": -3}})", ""},
      {R"({"summary": []})", ""},
      {R"({"total": 5, "label": "Positivas", "percent": 80})", ""},
      {R"([{"summary": {"total": 5}}])", ""},
      {"{}", ""},
      {"[]", ""},
  };
  for (const auto& c : cases) {
    // Parsing has to accept even the oversized numbers, so that the refusal is left to
    // review_label.
    auto answer = json::parse(c.answer);
    ASSERT_TRUE(answer) << c.answer;
    EXPECT_EQ(store::review_label(*answer), c.label) << c.answer;
  }
}
