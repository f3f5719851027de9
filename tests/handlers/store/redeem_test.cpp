// The product activation dialog's handlers against the devserver's real state: opening and
// closing (refused while busy), local refusals, every failure of the redemption, the success
// lines, and the account, wallet and library after a redemption, also when the refresh fails.
#include "handlers/store/redeem.h"

#include <gtest/gtest.h>

#include "context/backend.h"
#include "core/logging/logging.h"
#include "core/store/purchases.h"
#include "handlers/store/openers.h"
#include "store_bench.h"
#include "support/keyring.h"
#include "support/log_capture.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;

// The tests go through the UI harness's runner instead of GoogleTest's stock main, because the
// window state they read is written by posts that need an event loop to run.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// StoreBench's constructor has already built the devserver, the runtime, the window state and ctx
// by the time SetUp runs, and each test gets its own set. A test can therefore leave faults,
// balances or redeemed codes behind without touching the next one.
class Redeem : public ::testing::Test, public halvotest::store::StoreBench {
 protected:
  // The keyring requirement is stated before the handlers are registered, since the bench's
  // session tokens are kept there. Registration relies on ctx being complete: app state, backend,
  // runtime and services.
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    store::register_callbacks(main.store(), ctx);
  }
  // The three readers convert Qt's text to UTF-8, so the accented sentences below compare directly
  // with string literals.
  std::string error() { return main.store().state().redeem_error().toStdString(); }
  std::string success() { return main.store().state().redeem_success_text().toStdString(); }
  std::string code() { return main.store().state().redeem_code_text().toStdString(); }
  // Typing and submitting are two steps: the field gets the text, then the signal carries the same
  // text. code() afterwards tells whether the handler rewrote the field. The call returns without
  // waiting for an answer, so follow it with idle() or settled().
  void redeem(const std::string& typed) {
    main.store().state().set_redeem_code_text(QString::fromStdString(typed));
    main.store().state().raise_redeem_code(QString::fromStdString(typed));
  }
  // Waits up to 15 seconds for the busy flag to drop. It is also true at once when no redemption
  // started, so a test that needs a real run has to check the flag or the requests as well.
  bool idle() {
    return wait([&] { return !main.store().state().redeem_busy(); });
  }
};

}  // namespace

TEST_F(Redeem, TheDialogOpensCleanAndStaysWhileARedemptionRuns) {
  // Everything a former redemption could leave behind is set first, the busy flag included, so the
  // checks after opening show that the handler reset it.
  main.store().set_redeem_code_text("ABC");
  main.store().set_redeem_error("old");
  main.store().set_redeem_success_text("old");
  main.store().set_redeem_busy(true);
  main.store().state().raise_open_redeem_dialog();
  EXPECT_TRUE(main.store().state().redeem_dialog_visible());
  EXPECT_EQ(code(), "");
  EXPECT_EQ(error(), "");
  EXPECT_EQ(success(), "");
  EXPECT_FALSE(main.store().state().redeem_busy());

  // The flag is set by hand with no call in flight, so the refused close and the ignored code
  // below rest on the flag alone.
  main.store().set_redeem_busy(true);
  main.store().state().raise_close_redeem_dialog();
  EXPECT_TRUE(main.store().state().redeem_dialog_visible()) << "a running redemption keeps it open";
  // Nobody has signed in within this test, yet the error stays empty: a redemption met while busy
  // is dropped before the check that would ask for a sign-in.
  redeem("GFTCD-R25A2-REAYS");
  // Waiting for spawned work first makes the empty request list meaningful; a request sent in the
  // background would have arrived by then.
  ASSERT_TRUE(settled());
  EXPECT_EQ(error(), "");
  EXPECT_TRUE(requests_to("/api/redeem").empty()) << "a second redemption is ignored";
  main.store().set_redeem_busy(false);
  main.store().state().raise_close_redeem_dialog();
  EXPECT_FALSE(main.store().state().redeem_dialog_visible());
}

TEST_F(Redeem, LocalRefusalsSendNothing) {
  // The first code has a last group of four characters; the second has three groups of five and so
  // is refused for its characters, not its length. The signed-out row uses a well-formed code,
  // which leaves the missing session as its reason.
  struct Case {
    bool signed_in;
    std::string typed;
    std::string shown;
  } cases[] = {
      {true, "ABCDE-FGHJK-MNPQ", "Código inválido. O formato é XXXXX-XXXXX-XXXXX."},
      {true, "ABCDE-FGHIJ-MNPQR", "Código inválido. O formato é XXXXX-XXXXX-XXXXX."},
      {true, "", "Código inválido. O formato é XXXXX-XXXXX-XXXXX."},
      {false, "GFTCD-R25A2-REAYS", "Entre na sua conta para resgatar códigos."},
  };
  for (const auto& c : cases) {
    if (c.signed_in)
      sign_in("carla", "carla123");
    else
      ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_token.reset(), 0; });
    // An older success line is planted so that its disappearance can be put down to the refusal.
    main.store().set_redeem_success_text("antes");
    redeem(c.typed);
    EXPECT_EQ(error(), c.shown) << c.typed;
    EXPECT_EQ(success(), "");
    // There is no wait before this check: a local refusal is complete when the raised signal
    // returns.
    EXPECT_FALSE(main.store().state().redeem_busy());
    EXPECT_EQ(code(), c.typed) << "the field keeps what was typed";
  }
  // The request list is not cleared between rows, so one look at the end covers all four.
  EXPECT_TRUE(requests_to("/api/redeem").empty());
}

TEST_F(Redeem, FailuresShowTheirOwnSentenceAndKeepTheDialogOpen) {
  sign_in("carla", "carla123");
  main.store().state().raise_open_redeem_dialog();
  struct Case {
    std::string typed;
    nlohmann::json fault;  // empty: the backend's real answer
    std::string shown;
  } cases[] = {
      {"ZZZZZ-ZZZZZ-ZZZZZ", {}, "Código não encontrado"},
      {"GFTCD-R25A2-REAYS", {{"status", 500}}, "Erro HTTP 500 Internal Server Error"},
      {"GFTCD-R25A2-REAYS", {{"status", 418}, {"body", "<p>no</p>"}}, "Erro HTTP 418 I'm a teapot"},
      {"GFTCD-R25A2-REAYS",
       {{"status", 200}, {"body", "[1]"}},
       "Resposta inválida ao resgatar o código"},
      {"ZZZZZ-ZZZZZ-ZZZZZ",
       {{"drop", true}},
       "Não foi possível conectar ao servidor para resgatar o código"},
  };
  // Rules from the row before are removed first; the first row in particular needs the backend's
  // own answer for an unknown code.
  for (const auto& c : cases) {
    server.clear_faults();
    if (!c.fault.empty()) {
      auto rule = c.fault;
      rule["path"] = "/api/redeem";
      server.add_fault(rule);
    }
    redeem(c.typed);
    // Seen before the event loop runs again, this proves that a call really started, which idle()
    // alone could not tell.
    EXPECT_TRUE(main.store().state().redeem_busy());
    ASSERT_TRUE(idle());
    EXPECT_EQ(error(), c.shown);
    EXPECT_EQ(success(), "");
    EXPECT_TRUE(main.store().state().redeem_dialog_visible());
  }
  EXPECT_TRUE(library_refreshes.empty());
  // The account itself holds 500 cents, but sign_in() writes the configuration and not the window.
  // Zero therefore means that no failure path pushed an account into the window.
  EXPECT_EQ(main.state().wallet_balance_cents(), 0) << "no account state was applied";
}

TEST_F(Redeem, AGameKeyAndAGiftCardReachTheLibraryAndTheWallet) {
  sign_in("carla", "carla123");
  main.store().state().raise_open_redeem_dialog();
  halvotest::LogCapture logs;
  // The rows build on one another and must keep their order. The wallet starts at R$ 5,00, which
  // the game key leaves alone, then 5,00 + 25,00 = 30,00, + 0,05 = 30,05 and + 1234,56 = 1264,61.
  struct Case {
    std::string typed;
    std::string sent;
    std::string shown;
    std::vector<std::string> owned;
    std::string wallet;
  } cases[] = {
      {"  txdes 2345a bcdef ",
       "TXDES-2345A-BCDEF",
       "Tides of Iron foi adicionado à sua biblioteca.",
       {"tides-of-iron"},
       "R$ 5,00"},
      {"gftcd-r25a2-reays",
       "GFTCD-R25A2-REAYS",
       "R$ 25,00 adicionados à sua carteira.",
       {"tides-of-iron"},
       "R$ 30,00"},
      {"GFTCDCENTS5Z5Z5",
       "GFTCD-CENTS-5Z5Z5",
       "R$ 0,05 adicionados à sua carteira.",
       {"tides-of-iron"},
       "R$ 30,05"},
      {"GFTCD-MAX23-4567B",
       "GFTCD-MAX23-4567B",
       "R$ 1234,56 adicionados à sua carteira.",
       {"tides-of-iron"},
       "R$ 1264,61"},
  };
  for (const auto& c : cases) {
    server.clear_requests();
    redeem(c.typed);
    // Spaces and case are normalised before sending: "  txdes 2345a bcdef " becomes
    // TXDES-2345A-BCDEF, and a code typed without separators gets its dashes.
    EXPECT_EQ(code(), c.sent) << "the field shows the normalised code while it runs";
    ASSERT_TRUE(idle());
    EXPECT_EQ(error(), "");
    EXPECT_EQ(success(), c.shown);
    EXPECT_EQ(code(), "");
    auto sent = requests_to("/api/redeem");
    ASSERT_EQ(sent.size(), 1u);
    // The recorded request holds its body as text, so that text is parsed again to reach the code
    // that was sent.
    EXPECT_EQ(nlohmann::json::parse(sent[0]["body"].get<std::string>())["code"], c.sent);
    EXPECT_EQ(main.state().wallet_text().toStdString(), c.wallet);
    ASSERT_FALSE(library_refreshes.empty());
    EXPECT_EQ(library_refreshes.back(), c.owned);
    EXPECT_EQ(config().auth_user->owned_game_ids, c.owned);
    // The catalog reload may be recorded after the busy flag has dropped, hence a wait of its own.
    ASSERT_TRUE(wait([&] { return !catalog_loads_seen().empty(); }));
    EXPECT_EQ(catalog_loads_seen().back(), c.owned);
  }
  EXPECT_EQ(logs.count("Código resgatado (game)"), 1);
  EXPECT_EQ(logs.count("Código resgatado (wallet)"), 3);
}

TEST_F(Redeem, ASuccessStaysASuccessWhenTheRefreshFails) {
  sign_in("carla", "carla123");
  // The fault is added after sign_in(), which reads the same path and needs a real answer from it.
  server.add_fault({{"path", "/api/users/me"}, {"status", 500}});
  redeem("GFTCD-R5AB2-REAYS");
  ASSERT_TRUE(idle());
  EXPECT_EQ(success(), "R$ 50,00 adicionados à sua carteira.");
  EXPECT_EQ(error(), "");
  EXPECT_EQ(main.state().wallet_text().toStdString(), "R$ 0,00") << "the wallet chip is unchanged";
  EXPECT_TRUE(library_refreshes.empty());
  EXPECT_TRUE(catalog_loads_seen().empty());
  // The stored user keeps the 500 cents read at sign-in; the R$ 50,00 are not added locally when
  // the account cannot be read again.
  EXPECT_EQ(config().auth_user->wallet_balance_cents, 500);
}

// The backend took the code but its answer was lost (a reset after its 200, a gateway's 502, an
// answer held past the call's time-out): the account read before and after says what the code
// gave, and the dialog, the wallet and the library show it. A code the backend did not take
// shows the call's own failure; without the account to compare after a 5xx, the dialog says the
// redemption could not be confirmed.
TEST_F(Redeem, ALostAnswerShowsWhatTheCodeGave) {
  // A one-second time-out lets the held answer below end quickly, well inside idle()'s 15 seconds.
  ctx.backend = hl::make_shared_backend(std::make_shared<const hl::core::auth::AuthClient>(
      server.base_url(),
      hl::core::auth::ClientSettings{.timeout = std::chrono::seconds(1), .ca_file = std::nullopt}));
  // SetUp registered the handlers while ctx still held the earlier backend, so they are registered
  // again with this one.
  store::register_callbacks(main.store(), ctx);
  // The account lists owned games by id, while the success line shows a name; this catalog entry
  // ties tides-of-iron to "Tides of Iron".
  ctx.app_state->with([](hl::AppStateData& d) {
    hl::core::content::GameEntry tides;
    tides.id = "tides-of-iron";
    tides.name = "Tides of Iron";
    d.catalog.games.push_back(tides);
    return 0;
  });
  sign_in("carla", "carla123");
  main.store().state().raise_open_redeem_dialog();
  struct Case {
    std::string code;
    nlohmann::json fault;
    std::string shown;  // the success line, else the error line
    bool redeemed;
    std::string wallet;
    std::vector<std::string> owned;
    bool account_down = false;
  } cases[] = {
      {"TXDES-2345A-BCDEF",
       {{"reset", true}},
       "Tides of Iron foi adicionado à sua biblioteca.",
       true,
       "R$ 5,00",
       {"tides-of-iron"}},
      {"GFTCD-R25A2-REAYS",
       {{"gateway_status", 502}},
       "R$ 25,00 adicionados à sua carteira.",
       true,
       "R$ 30,00",
       {"tides-of-iron"}},
      {"GFTCD-R5AB2-REAYS",
       {{"hold", true}},
       "R$ 50,00 adicionados à sua carteira.",
       true,
       "R$ 80,00",
       {"tides-of-iron"}},
      // Not taken: the backend answered nothing itself, or refused before the answer was lost.
      {"GFTCD-CENTS-5Z5Z5", {{"status", 503}}, "Erro HTTP 503 Service Unavailable", false, "", {}},
      // A reset met twice (the HTTP client's one resend included) leaves no answer at all.
      {"ZZZZZ-ZZZZZ-ZZZZZ",
       {{"reset", true}, {"times", 2}},
       "Não foi possível conectar ao servidor para resgatar o código",
       false,
       "",
       {}},
      {"GFTCD-MAX23-4567B",
       {{"gateway_status", 502}},
       std::string(hl::core::store::texts::kRedeemUnconfirmed),
       false,
       "",
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    server.clear_faults();
    auto rule = c.fault;
    rule["path"] = "/api/redeem";
    // A rule applies once unless its row says otherwise, so a fault meant for one call does not
    // reach the next.
    if (!rule.contains("times")) rule["times"] = 1;
    server.add_fault(rule);
    if (c.account_down) server.add_fault({{"path", "/api/users/me"}, {"status", 500}});
    // Cleared for each row, because the refused codes come after accepted ones and must show no
    // refresh of their own.
    library_refreshes.clear();
    redeem(c.code);
    ASSERT_TRUE(idle());
    if (c.redeemed) {
      EXPECT_EQ(error(), "");
      EXPECT_EQ(success(), c.shown);
      EXPECT_EQ(main.state().wallet_text().toStdString(), c.wallet);
      ASSERT_FALSE(library_refreshes.empty());
      EXPECT_EQ(library_refreshes.back(), c.owned);
      EXPECT_EQ(config().auth_user->owned_game_ids, c.owned);
    } else {
      EXPECT_EQ(error(), c.shown);
      EXPECT_EQ(success(), "");
      EXPECT_TRUE(library_refreshes.empty());
    }
  }
  server.clear_faults();
  // The one credit that went through while the account could not be read is the backend's.
  auto me = server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token()});
  // R$ 80,00 from the accepted codes plus the unconfirmed R$ 1234,56 is 8000 + 123456 = 131456
  // cents. Had the code answered with 503 been taken as well, its five cents would make it 131461.
  EXPECT_EQ(nlohmann::json::parse(me.body)["user"]["wallet_balance_cents"], 131456) << me.body;
}
