// The store's account calls against the devserver (acquiring a game, redeeming a code, the
// refresh), their answer rules (the backend's text, "Erro HTTP " with the reason phrase, invalid
// bodies, no connection), and the pure code and id rules.
#include "core/store/purchases.h"

#include <gtest/gtest.h>

#include "core/store/client.h"
#include "support/devserver.h"

namespace store = halvolauncher::core::store;
using halvolauncher::core::auth::AuthClient;
using halvotest::DevServer;

// Covers the calls that change an account and the pure text rules around them. The first tests
// normalise typed codes, word a redemption's result and reduce game ids without a server. The rest
// act as one signed-in user on a devserver, where codes get spent and the balance grows, so calls
// within a test depend on those before them. Failures are checked by their sentence: the backend's
// text where it gives one, otherwise the client's own.
TEST(RedeemCode, TypedTextIsNormalisedOrRefused) {
  // White space, Unicode kinds included, and hyphens are dropped wherever they stand, letters are
  // raised to upper case, and exactly 15 characters must remain, regrouped in fives.
  // "--ab-cde-fghjkmnp-qr--" leaves 2+3+8+2 = 15 characters and becomes ABCDE-FGHJK-MNPQR.
  struct Case {
    // "Á" takes two bytes in UTF-8, so that row is 15 bytes long without its hyphens and must be
    // refused for the character, not for its length.
    std::string typed;
    // The "\xff" row is split into two literals because B, C, D and E are hex digits and would
    // otherwise be read as part of the escape.
    std::optional<std::string> code;
  } cases[] = {
      {"abcde fghjk mnpqr", "ABCDE-FGHJK-MNPQR"},
      {"ABCDE-FGHJK-MNPQR", "ABCDE-FGHJK-MNPQR"},
      {"ABCDEFGHJKMNPQR", "ABCDE-FGHJK-MNPQR"},
      {"  abcde-fghjk-mnpqr\t\n", "ABCDE-FGHJK-MNPQR"},
      {"\u00a0ABCDE\u3000FGHJK\u2028MNPQR\u202f", "ABCDE-FGHJK-MNPQR"},
      {"--ab-cde-fghjkmnp-qr--", "ABCDE-FGHJK-MNPQR"},
      {"23456-789AB-CDEFG", "23456-789AB-CDEFG"},
      {"ABCDE-FGHJK-MNPQ", std::nullopt},        // 14
      {"ABCDE-FGHJK-MNPQRS", std::nullopt},      // 16
      {"ABCDE-FGHIJ-MNPQR", std::nullopt},       // I
      {"ABCDE-FGHOJ-MNPQR", std::nullopt},       // O
      {"ABCDE-FGH0J-MNPQR", std::nullopt},       // 0
      {"ABCDE-FGH1J-MNPQR", std::nullopt},       // 1
      {"ABCDE_FGHJK_MNPQR", std::nullopt},       // other punctuation
      {"ÁBCDE-FGHJK-MNPQ", std::nullopt},        // non-ASCII
      {"ABCDE\u200bFGHJK-MNPQR", std::nullopt},  // U+200B is not white space
      {"\xff"
       "BCDE-FGHJK-MNPQR",
       std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(store::normalize_redeem_code(c.typed), c.code) << c.typed;
}

TEST(RedeemCode, SuccessTextNamesTheGameOrTheAmount) {
  using R = store::RedeemResult;
  // The game is named only if the kind is exactly "game" and a game is present; everything else is
  // worded as money. "Game" with a capital therefore gives the amount, although the row holds a
  // game.
  struct Case {
    // The third value is the amount in cents and the fourth the new balance, which the text
    // ignores. 5 cents need padding to "0,05", 123456 becomes "1234,56" without a thousands
    // separator, and a missing amount reads as "0,00".
    R result;
    std::string text;
  } cases[] = {
      {R{"game", store::RedeemedGame{"g", "Jogo X"}, {}, {}},
       "Jogo X foi adicionado à sua biblioteca."},
      {R{"game", std::nullopt, 2500, {}}, "R$ 25,00 adicionados à sua carteira."},
      {R{"Game", store::RedeemedGame{"g", "Jogo X"}, 1, {}}, "R$ 0,01 adicionados à sua carteira."},
      {R{"wallet", std::nullopt, 5, 10}, "R$ 0,05 adicionados à sua carteira."},
      {R{"wallet", std::nullopt, 123456, {}}, "R$ 1234,56 adicionados à sua carteira."},
      {R{"wallet", std::nullopt, 150000, {}}, "R$ 1500,00 adicionados à sua carteira."},
      {R{"wallet", std::nullopt, std::nullopt, {}}, "R$ 0,00 adicionados à sua carteira."},
  };
  for (const auto& c : cases) EXPECT_EQ(store::redeem_success_text(c.result), c.text) << c.text;
}

TEST(WebShop, GameIdIsReducedToSafeCharacters) {
  // ASCII letters, digits, "-" and "_" stay and all else is removed, not replaced: "abc 12/3"
  // becomes "abc123". An id made up of other characters ends up empty, which a caller has to
  // expect.
  struct Case {
    std::string id;
    std::string reduced;
  } cases[] = {
      {"nebula-drift", "nebula-drift"},
      {"abc 12/3", "abc123"},
      {"a_b-C9", "a_b-C9"},
      {"../?&=#%", ""},
      {"jogo\u00e9x", "jogox"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(store::reduce_game_id(c.id), c.reduced) << c.id;
}

namespace {

class StoreCalls : public ::testing::Test {
 protected:
  // The order of the members matters: the client needs the server's address and the login needs
  // the server.
  DevServer server;
  AuthClient client{server.base_url()};
  std::string token = server.login("carla", "carla123");
};

}  // namespace

TEST_F(StoreCalls, AcquiringAGameAnswersTheUpdatedUserOrTheFailureSentence) {
  auto ok = store::acquire_game(client, token, "pixel-harvest");
  ASSERT_TRUE(ok) << ok.error().chain();
  EXPECT_EQ(ok->owned_game_ids, std::vector<std::string>{"pixel-harvest"});
  // The same 500 cents the wallet starts with, as the 500 + 5 = 505 of the redeem test shows, so
  // this game costs nothing.
  EXPECT_EQ(ok->wallet_balance_cents, 500);

  struct Case {
    // A null value, which {} produces here, also counts as empty, so such rows add no rule and
    // reach the real backend.
    nlohmann::json fault;  // empty: the real answer
    std::string game;
    // A refusal shows the backend's "error" when that is a text. With no body, HTML or the number
    // 5 there, the status and reason phrase are used, and 599 has no known phrase.
    std::string message;
  } cases[] = {
      {{}, "tides-of-iron", "Saldo insuficiente na carteira"},
      {{}, "no-such-game", "Jogo não encontrado"},
      {{{"status", 500}, {"body", "<html>oops</html>"}},
       "tides-of-iron",
       "Erro HTTP 500 Internal Server Error"},
      {{{"status", 404}}, "tides-of-iron", "Erro HTTP 404 Not Found"},
      {{{"status", 599}, {"body", R"({"error": 5})"}},
       "tides-of-iron",
       "Erro HTTP 599 <unknown status code>"},
      {{{"status", 200}, {"body", "not json"}},
       "tides-of-iron",
       "Resposta inválida ao adquirir o jogo"},
  };
  for (const auto& c : cases) {
    // These rules have no "times" limit and would go on answering the following rows.
    server.clear_faults();
    if (!c.fault.empty()) {
      // Copied because the row is const and the shared path still has to be added.
      auto rule = c.fault;
      rule["path"] = "/api/users/me/games";
      server.add_fault(rule);
    }
    auto r = store::acquire_game(client, token, c.game);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
  // The last row's "not json" rule would otherwise hide the backend's answer to the bad token.
  server.clear_faults();
  auto refused = store::acquire_game(client, "not-a-session", "tides-of-iron");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Sessão inválida ou expirada");

  auto gone = store::acquire_game(AuthClient("http://127.0.0.1:1"), token, "tides-of-iron");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "Não foi possível conectar ao servidor para adquirir o jogo");
}

TEST_F(StoreCalls, TheUserRecordMayEndInWhiteSpaceOnly) {
  // A real record is fetched so that the tail alone decides each row. It is taken out of its
  // "user" wrapper because the acquire call expects the bare record.
  const std::string me =
      nlohmann::json::parse(
          server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body)["user"]
          .dump();
  struct Case {
    std::string tail;
    bool accepted;
  } cases[] = {{"  \n", true}, {"\n\t ", true}, {" x", false}, {"{}", false}};
  for (const auto& c : cases) {
    // Removes the rule with the previous tail, which has no limit of its own.
    server.clear_faults();
    server.add_fault({{"path", "/api/users/me/games"}, {"status", 200}, {"body", me + c.tail}});
    auto r = store::acquire_game(client, token, "pixel-harvest");
    EXPECT_EQ(r.has_value(), c.accepted) << c.tail;
    if (!r) {
      EXPECT_EQ(r.error().message(), "Resposta inválida ao adquirir o jogo");
    }
  }
}

TEST_F(StoreCalls, RedeemingAnswersTheResultOrTheFailureSentence) {
  // Redeeming spends a code, and these two calls use the ones that the devserver provides.
  auto game = store::redeem_code(client, token, "TXDES-2345A-BCDEF");
  ASSERT_TRUE(game) << game.error().chain();
  EXPECT_EQ(*game,
            (store::RedeemResult{"game", store::RedeemedGame{"tides-of-iron", "Tides of Iron"},
                                 std::nullopt, std::nullopt}));
  auto gift = store::redeem_code(client, token, "GFTCD-CENTS-5Z5Z5");
  ASSERT_TRUE(gift) << gift.error().chain();
  // 5 cents added to the 500 in the wallet give the balance of 505.
  EXPECT_EQ(*gift, (store::RedeemResult{"wallet", std::nullopt, 5, 505}));

  // The first row has no fault and gets its refusal from the backend, because the gift code was
  // spent just above. A game without a title is as invalid as a null kind: the answer is read
  // whole or not at all.
  struct Case {
    nlohmann::json fault;
    std::string message;
  } cases[] = {
      {{}, "Este código já foi utilizado"},
      {{{"status", 404}, {"body", R"({"error": "Código não existe"})"}}, "Código não existe"},
      {{{"status", 500}}, "Erro HTTP 500 Internal Server Error"},
      {{{"status", 200}, {"body", R"({"kind": null})"}}, "Resposta inválida ao resgatar o código"},
      {{{"status", 200}, {"body", R"({"kind": "game", "game": {"id": "x"}})"}},
       "Resposta inválida ao resgatar o código"},
      {{{"status", 200}, {"body", ""}}, "Resposta inválida ao resgatar o código"},
  };
  for (const auto& c : cases) {
    server.clear_faults();
    if (!c.fault.empty()) {
      auto rule = c.fault;
      rule["path"] = "/api/redeem";
      server.add_fault(rule);
    }
    auto r = store::redeem_code(client, token, "GFTCD-CENTS-5Z5Z5");
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
  server.clear_faults();
  auto gone = store::redeem_code(AuthClient("http://127.0.0.1:1"), token, "GFTCD-CENTS-5Z5Z5");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "Não foi possível conectar ao servidor para resgatar o código");
  // The chain must hold more than the sentence itself, namely the connection error beneath it.
  EXPECT_FALSE(gone.error().chain() == gone.error().message()) << "the cause travels along";
}

TEST_F(StoreCalls, TheRefreshReadsTheAccountAsTheBackendHasIt) {
  ASSERT_TRUE(store::redeem_code(client, token, "GFTCD-R25A2-REAYS"));
  // The extra "/" at the end of the base URL must not spoil the request path.
  auto me = store::refresh_after_purchase(AuthClient(server.base_url() + "/"), token);
  ASSERT_TRUE(me) << me.error().chain();
  // The code just redeemed adds 2500 cents to the initial 500.
  EXPECT_EQ(me->wallet_balance_cents, 3000);
  EXPECT_FALSE(store::refresh_after_purchase(AuthClient(server.base_url()), "bad"));
}

// The wishlist calls put the id into the path as one percent-encoded segment for both methods,
// refuse a blank id before any request, and say why a refusal failed.
TEST_F(StoreCalls, WishlistCallsEncodeTheIdAndSayWhyTheyFail) {
  // Lists the wishlist requests recorded so far as "METHOD target", in order of arrival. Others,
  // such as the login, are left out, and the server is asked anew at each call.
  const auto wishlist_requests = [&] {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
      const std::string target = r["target"];
      if (target.find("/api/users/me/wishlist") != std::string::npos)
        out.push_back(r["method"].get<std::string>() + " " + target);
    }
    return out;
  };
  ASSERT_TRUE(store::set_wishlisted(client, token, "pixel-harvest", true));
  ASSERT_TRUE(store::set_wishlisted(client, token, "pixel-harvest", false));
  // The backend knows no such game, so the call fails; what matters is that the id arrives as one
  // segment in the list below.
  auto refused = store::set_wishlisted(client, token, "a/b?c", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Jogo não encontrado");
  (void)store::set_wishlisted(client, token, "a/b?c", false);
  EXPECT_EQ(wishlist_requests(), (std::vector<std::string>{
                                     "PUT /api/users/me/wishlist/pixel-harvest",
                                     "DELETE /api/users/me/wishlist/pixel-harvest",
                                     "PUT /api/users/me/wishlist/a%2Fb%3Fc",
                                     "DELETE /api/users/me/wishlist/a%2Fb%3Fc",
                                 }));

  // Forgets the requests made so far, so the check for none after the loop covers just the blank
  // ids.
  server.clear_requests();
  for (const char* blank : {"", "  "}) {
    EXPECT_FALSE(store::set_wishlisted(client, token, blank, true)) << "[" << blank << "]";
    EXPECT_FALSE(store::set_wishlisted(client, token, blank, false)) << "[" << blank << "]";
  }
  EXPECT_TRUE(wishlist_requests().empty());

  auto unsigned_in = store::set_wishlisted(client, "not-a-token", "pixel-harvest", true);
  ASSERT_FALSE(unsigned_in);
  EXPECT_EQ(unsigned_in.error().message(), "Sessão inválida ou expirada");  // the backend's text
  // Without a body the refusal offers no text, so the client's general wishlist sentence is
  // expected.
  server.add_fault({{"path", "/api/users/me/wishlist/*"}, {"status", 500}, {"times", 1}});
  auto failed = store::set_wishlisted(client, token, "pixel-harvest", true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Falha na lista de desejos");
}
