// Owning games from the main window against the devserver's real state: the acquisition and its
// failure table, paying in the browser (the wallet page caught from Qt's URL handler), and the
// account refresh after a purchase finished in the web shop.
#include "handlers/store/purchases.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "context/backend.h"
#include "core/store/purchases.h"
#include "handlers/store/catalog.h"
#include "handlers/store/openers.h"
#include "handlers/store/service.h"
#include "store_bench.h"
#include "support/keyring.h"
#include "support/services.h"
#include "support/ui/url_recorder.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace store = halvolauncher::handlers::store;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// A catalog install that takes the AppState lock on the UI thread, then sets `installed`.
struct LockingCatalogInstall final : halvotest::NoStore {
  LockingCatalogInstall(hl::SharedAppState state, bool& installed)
      : state(std::move(state)), installed(&installed) {}
  void load_store_catalog(const hl::core::auth::AuthClient&, std::vector<std::string>,
                          hl::ui::Weak<hl::ui::MainWindow> weak) override {
    hl::ui::post_to(weak, [state = state, installed = installed](const hl::ui::MainWindow&) {
      std::lock_guard lock(state->mutex);
      *installed = true;
    });
  }
  hl::SharedAppState state;
  bool* installed;
};

class Purchases : public ::testing::Test, public halvotest::store::StoreBench {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    store::register_callbacks(main.store(), ctx);
  }
  void TearDown() override { QDesktopServices::unsetUrlHandler("https"); }
  std::string message() { return main.store().state().checkout_message().toStdString(); }
  // The dialog opened without its details load: acquiring needs a known price, so in the window
  // the details have arrived before CONFIRMAR can be clicked.
  void acquire(const std::string& id) {
    store::open_checkout(main.store(), hl::core::GameId(id));
    main.store().state().raise_acquire_game(QString::fromStdString(id));
  }
  // The configuration file once the queued saves are written.
  std::string saved_file() {
    ctx.config.saves()->flush();
    std::ifstream in(config_file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  halvotest::ui::UrlRecorder catcher;
};

}  // namespace

TEST_F(Purchases, SignedOutTheDialogAsksForASignInAndSendsNothing) {
  acquire("pixel-harvest");
  EXPECT_EQ(message(), "Faça login para adquirir jogos.");
  EXPECT_FALSE(main.store().state().checkout_busy());
  main.store().set_checkout_busy(true);
  main.store().state().raise_acquire_game("pixel-harvest");
  EXPECT_TRUE(main.store().state().checkout_busy()) << "the busy flag is left alone";
  EXPECT_TRUE(requests_to("/api/users/me/games").empty());
}

TEST_F(Purchases, AFailedAcquisitionShowsItsSentenceAndChangesNoAccount) {
  sign_in("bruno", "bruno123");
  const auto before = config().auth_user;
  struct Case {
    std::string game;
    nlohmann::json fault;  // empty: the backend's real answer
    std::string shown;
  } cases[] = {
      {"tides-of-iron", {}, "Saldo insuficiente na carteira"},
      {"nebula-drift", {}, "Você já possui este jogo"},
      {"missing-game", {}, "Jogo não encontrado"},
      {"pixel-harvest",
       {{"status", 500}, {"body", "<h1>erro</h1>"}},
       "Erro HTTP 500 Internal Server Error"},
      {"pixel-harvest",
       {{"status", 200}, {"body", "{\"id\": 1}"}},
       "Resposta inválida ao adquirir o jogo"},
  };
  for (const auto& c : cases) {
    server.clear_faults();
    if (!c.fault.empty()) {
      auto rule = c.fault;
      rule["path"] = "/api/users/me/games";
      server.add_fault(rule);
    }
    acquire(c.game);
    EXPECT_TRUE(main.store().state().checkout_busy());
    EXPECT_EQ(message(), "");
    ASSERT_TRUE(wait([&] { return !main.store().state().checkout_busy(); })) << c.shown;
    EXPECT_EQ(message(), c.shown);
    EXPECT_FALSE(main.store().state().checkout_done());
    EXPECT_EQ(config().auth_user, before);
  }
  EXPECT_TRUE(library_refreshes.empty());
  EXPECT_TRUE(catalog_loads_seen().empty());
  EXPECT_FALSE(main.state().notice_visible());
}

// The backend bought the game but its answer was lost on the way back (a reset after its 200, a
// gateway's 502, an answer held past the call's time-out, a body cut short): the account read
// back says bought, and the dialog, the wallet, the library and the saved account show it. Where
// the backend did not buy it, the failure is the call's own; where the account cannot be read
// after a 5xx either, the dialog says the purchase could not be confirmed.
TEST_F(Purchases, ALostAnswerShowsWhatTheBackendDid) {
  ctx.backend = hl::make_shared_backend(std::make_shared<const hl::core::auth::AuthClient>(
      server.base_url(),
      hl::core::auth::ClientSettings{.timeout = std::chrono::seconds(1), .ca_file = std::nullopt}));
  store::register_callbacks(main.store(), ctx);
  sign_in("alice", "alice123");
  ASSERT_EQ(main.state().wallet_text().toStdString(), "R$ 0,00");
  struct Case {
    std::string game;
    nlohmann::json fault;
    bool bought;
    std::string wallet;  // the chip afterwards (bought only)
    std::string shown;   // the dialog's message (not bought only)
    bool account_down = false;
  } cases[] = {
      {"turbo-kart-zero", {{"reset", true}}, true, "R$ 95,60", ""},
      {"eco-de-pedra", {{"gateway_status", 502}}, true, "R$ 75,70", ""},
      {"noite-sem-fim", {{"hold", true}}, true, "R$ 35,80", ""},
      // A 2xx whose body is cut short after the backend bought the game.
      {"campo-aberto-fc", {{"close_after", 3}}, true, "R$ 35,80", ""},
      // Not bought: the backend answered nothing itself, or refused before the answer was lost.
      {"ashen-crown", {{"status", 503}}, false, "", "Erro HTTP 503 Service Unavailable"},
      // The HTTP client resends a request once when a reused connection dies under it: a reset
      // met twice leaves no answer at all. (Met once, the resend's "already owned" or the lost
      // answer both end as bought above.)
      {"ashen-crown",
       {{"reset", true}, {"times", 2}},
       false,
       "",
       "Não foi possível conectar ao servidor para adquirir o jogo"},
      {"cidade-colmeia",
       {{"gateway_status", 502}},
       false,
       "",
       std::string(hl::core::store::texts::kPurchaseUnconfirmed),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    server.clear_faults();
    auto rule = c.fault;
    rule["path"] = "/api/users/me/games";
    if (!rule.contains("times")) rule["times"] = 1;
    server.add_fault(rule);
    if (c.account_down) server.add_fault({{"path", "/api/users/me"}, {"status", 500}});
    library_refreshes.clear();
    main.state().set_notice_visible(false);
    acquire(c.game);
    ASSERT_TRUE(wait([&] { return !main.store().state().checkout_busy(); }));
    const auto owned = config().auth_user->owned_game_ids.value_or(std::vector<std::string>{});
    const bool owns = std::ranges::find(owned, c.game) != owned.end();
    EXPECT_EQ(owns, c.bought);
    EXPECT_EQ(main.store().state().checkout_done(), c.bought);
    if (c.bought) {
      EXPECT_EQ(message(), "");
      EXPECT_EQ(main.state().wallet_text().toStdString(), c.wallet);
      ASSERT_FALSE(library_refreshes.empty());
      EXPECT_EQ(library_refreshes.back(), owned) << "the library shows the game's row";
      EXPECT_NE(saved_file().find(c.game), std::string::npos);
      EXPECT_EQ(main.state().notice_title().toStdString(), "JOGO ADQUIRIDO COM SUCESSO");
    } else {
      EXPECT_EQ(message(), c.shown);
      EXPECT_TRUE(library_refreshes.empty());
      EXPECT_FALSE(main.state().notice_visible());
    }
    // The backend's own state agrees with what the window says.
    auto me = server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token()});
    if (!c.account_down) {
      EXPECT_EQ(me.body.find("\"" + c.game + "\"") != std::string::npos, c.bought) << me.body;
    }
  }
  server.clear_faults();
}

TEST_F(Purchases, AnAcquisitionLinksTheGameAndUpdatesEveryView) {
  sign_in("alice", "alice123");
  struct Case {
    std::string game;
    std::string page_game;  // the game the store page shows meanwhile
    std::string wallet;
  } cases[] = {
      {"tides-of-iron", "tides-of-iron", "R$ 45,60"},
  };
  for (const auto& c : cases) {
    main.store().set_store_game_id(c.page_game);
    main.store().set_store_game_owned(false);
    acquire(c.game);
    ASSERT_TRUE(wait([&] { return main.store().state().checkout_done(); }));
    EXPECT_FALSE(main.store().state().checkout_busy());
    EXPECT_TRUE(main.store().state().checkout_visible())
        << "the dialog stays open on its success state";
    EXPECT_EQ(main.store().state().store_game_owned(), c.page_game == c.game);
    EXPECT_EQ(main.state().wallet_text().toStdString(), c.wallet);
    EXPECT_TRUE(main.state().logged_in());
    const auto owned = config().auth_user->owned_game_ids.value();
    EXPECT_NE(std::ranges::find(owned, c.game), owned.end());
    EXPECT_NE(saved_file().find(c.game), std::string::npos) << "the account is saved";
    ASSERT_FALSE(library_refreshes.empty());
    EXPECT_EQ(library_refreshes.back(), owned);
    ASSERT_TRUE(wait([&] { return !catalog_loads_seen().empty(); }));
    EXPECT_EQ(catalog_loads_seen().back(), owned) << "the store rows follow the new games";
    EXPECT_TRUE(main.state().notice_visible());
    EXPECT_EQ(main.state().notice_title().toStdString(), "JOGO ADQUIRIDO COM SUCESSO");
    EXPECT_EQ(main.state().notice_message().toStdString(),
              "O jogo foi vinculado à sua conta Halvo Studios!");
    EXPECT_EQ(main.state().notice_accept_label().toStdString(), "IR PARA BIBLIOTECA");
    EXPECT_EQ(main.state().notice_decline_label().toStdString(), "FECHAR");
  }
}

TEST_F(Purchases, OwnershipOfAnotherPageGameIsLeftAlone) {
  sign_in("carla", "carla123");
  main.store().set_store_game_id("nebula-drift");
  acquire("pixel-harvest");
  ASSERT_TRUE(wait([&] { return main.store().state().checkout_done(); }));
  EXPECT_FALSE(main.store().state().store_game_owned());
  EXPECT_EQ(main.state().wallet_text().toStdString(), "R$ 5,00");
}

// The library refresh runs under the AppState lock, and the store rows are installed after it is
// released: a catalog install that takes the lock again must not wait for itself.
TEST_F(Purchases, TheRowsAreRebuiltWithoutHoldingTheStateLock) {
  sign_in("carla", "carla123");
  auto services = std::make_shared<hl::Services>(*ctx.services);
  bool installed = false;
  services->store = std::make_shared<LockingCatalogInstall>(ctx.app_state, installed);
  ctx.services = services;
  store::register_callbacks(main.store(), ctx);
  acquire("pixel-harvest");
  ASSERT_TRUE(wait([&] { return installed; }));
  EXPECT_TRUE(main.store().state().checkout_done());
}

// With the launcher's own catalog loader: a catalog reload that fails after a successful
// acquisition leaves the store rows as they were; the account, the library and the notice still
// follow the new game.
TEST_F(Purchases, AFailedCatalogReloadAfterAnAcquisitionKeepsTheRows) {
  sign_in("carla", "carla123");
  auto services = std::make_shared<hl::Services>(*ctx.services);
  services->store = std::make_shared<store::StoreWork>(ctx, services);
  ctx.services = services;
  store::register_callbacks(main.store(), ctx);
  store::load_catalog(ctx, *ctx.backend->current(), {}, main.as_weak(), store::next_load_number());
  ASSERT_TRUE(settled());
  auto* rows = main.store().get_store_games();
  const int owned_role = rows->roleNames().key("owned");
  const int id_role = rows->roleNames().key("id");
  auto snapshot = [&] {
    std::vector<std::pair<std::string, bool>> out;
    for (int i = 0; i < rows->rowCount(); ++i) {
      const auto index = rows->index(i, 0);
      out.emplace_back(rows->data(index, id_role).toString().toStdString(),
                       rows->data(index, owned_role).toBool());
    }
    return out;
  };
  const auto before = snapshot();
  ASSERT_NE(std::ranges::find(before, std::pair<std::string, bool>{"pixel-harvest", false}),
            before.end());

  server.add_fault({{"path", "/api/store/catalog"}, {"status", 500}, {"times", 1}});
  acquire("pixel-harvest");
  ASSERT_TRUE(wait([&] { return main.store().state().checkout_done(); }));
  ASSERT_TRUE(wait([&] { return requests_to("/api/store/catalog").size() == 2; }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(snapshot(), before) << "the failed reload rebuilt nothing";
  EXPECT_EQ(main.store().get_store_catalog_error(), "") << "a loaded store shows no load error";
  const auto owned = config().auth_user->owned_game_ids.value();
  EXPECT_NE(std::ranges::find(owned, "pixel-harvest"), owned.end());
  ASSERT_FALSE(library_refreshes.empty());
  EXPECT_EQ(library_refreshes.back(), owned);
  EXPECT_EQ(main.state().notice_title().toStdString(), "JOGO ADQUIRIDO COM SUCESSO");
}

TEST_F(Purchases, AResultForAClosedWindowIsDropped) {
  sign_in("carla", "carla123");
  {
    auto gone = hl::ui::MainWindow::create_without_ui();
    ctx.main_window = gone.as_weak();
    store::register_callbacks(gone.store(), ctx);
    gone.store().state().raise_acquire_game("pixel-harvest");
  }
  ASSERT_TRUE(wait([&] { return !catalog_loads_seen().empty(); }));
  EXPECT_EQ(config().auth_user->owned_game_ids, std::vector<std::string>{"pixel-harvest"});
  EXPECT_TRUE(library_refreshes.empty());
}

TEST_F(Purchases, PayingInTheBrowserOpensTheWalletPageAndClosesTheDialog) {
  struct Case {
    std::string id;
    std::string url;
  } cases[] = {
      {"tides-of-iron", "https://loja.halvo.games/wallet?comprar=tides-of-iron"},
      {"abc 12/3", "https://loja.halvo.games/wallet?comprar=abc123"},
      {"?&#/", "https://loja.halvo.games/wallet?comprar="},
  };
  for (const auto& c : cases) {
    catcher.urls.clear();
    main.store().state().raise_open_checkout(QString::fromStdString(c.id));
    main.store().state().raise_add_wallet_funds(QString::fromStdString(c.id));
    ASSERT_EQ(catcher.urls.size(), 1u) << c.id;
    EXPECT_EQ(catcher.urls[0], c.url);
    EXPECT_FALSE(main.store().state().checkout_visible());
    EXPECT_EQ(main.state().notice_title().toStdString(), "PAGAMENTO NO NAVEGADOR");
    EXPECT_EQ(main.state().notice_message().toStdString(),
              "Conclua o pagamento na página que abrimos.");
    EXPECT_EQ(main.state().notice_detail().toStdString(),
              "O jogo aparece na sua biblioteca assim que o pagamento for aprovado.");
    EXPECT_EQ(main.state().notice_icon().toStdString(), "$");
    EXPECT_FALSE(main.state().notice_has_actions());
  }
}

TEST_F(Purchases, TheCloseButtonClosesAlsoWhileBusy) {
  main.store().state().raise_open_checkout("pixel-harvest");
  main.store().set_checkout_busy(true);
  main.store().state().raise_close_checkout();
  EXPECT_FALSE(main.store().state().checkout_visible());
}

TEST_F(Purchases, OnlySafeStoreLinksReachTheBrowser) {
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true},
      {"https://loja.halvo.games/jogo/nebula-drift/reviews", true},
      {"https://a.b", true},
      {"https://", false},
      {"https:/x", false},
      {"http://loja.halvo.games/x", false},
      {"HTTPS://loja.halvo.games/x", false},
      {"https://loja.halvo.games/a b", false},
      {"https://loja.halvo.games/\u00a0x", false},
      {"https://loja.halvo.games/\nx", false},
      {"https:///caminho", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) {
    catcher.urls.clear();
    main.store().state().raise_open_store_web_page(QString::fromStdString(c.url));
    EXPECT_EQ(catcher.urls.size(), c.opens ? 1u : 0u) << c.url;
    EXPECT_EQ(store::is_store_web_address(c.url), c.opens) << c.url;
  }
}

TEST_F(Purchases, AWebPurchaseReachesTheAccountAfterTheRefresh) {
  store::spawn_account_refresh(ctx);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(requests_to("/api/users/me").empty()) << "signed out: nothing is started";

  sign_in("carla", "carla123");
  const std::string carla = config().auth_user->id;
  auto bought = server.call("POST", "/__devserver/purchase",
                            nlohmann::json{{"user_id", carla}, {"game_id", "tides-of-iron"}}.dump(),
                            {"Content-Type: application/json"});
  ASSERT_EQ(bought.status, 200) << bought.body;
  store::spawn_account_refresh(ctx);
  ASSERT_TRUE(wait([&] { return !library_refreshes.empty(); }));
  EXPECT_EQ(library_refreshes.back(), std::vector<std::string>{"tides-of-iron"});
  EXPECT_EQ(config().auth_user->owned_game_ids, std::vector<std::string>{"tides-of-iron"});
  EXPECT_NE(saved_file().find("tides-of-iron"), std::string::npos);
  ASSERT_TRUE(wait([&] { return !catalog_loads_seen().empty(); }));
  EXPECT_EQ(catalog_loads_seen().back(), std::vector<std::string>{"tides-of-iron"});
  EXPECT_TRUE(main.state().logged_in());
  EXPECT_FALSE(main.state().notice_visible()) << "the presence side shows its own notice";

  // A refresh that fails changes nothing.
  library_refreshes.clear();
  const auto loads = catalog_loads_seen().size();
  server.add_fault({{"path", "/api/users/me"}, {"status", 500}});
  store::refresh_account_after_purchase(ctx, server.base_url(), token());
  EXPECT_TRUE(library_refreshes.empty());
  EXPECT_EQ(catalog_loads_seen().size(), loads);
  EXPECT_EQ(config().auth_user->owned_game_ids, std::vector<std::string>{"tides-of-iron"});
}
