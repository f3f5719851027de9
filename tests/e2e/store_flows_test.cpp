// The store's flows end to end in one process: the real main window offscreen with its QML, the
// store, library, account and window handlers wired as start-up wires them, and the devserver's
// real accounts, catalog, wishlist and codes over loopback. Driven through the window's own
// items where a click reaches them: opening a game page, the wishlist button, buying with the
// wallet and finding the game in the library, adding a free game, a short balance handing the
// payment to the web shop, and redeeming a game key, a gift card and an unknown code.
#include <QDesktopServices>
#include <QObject>
#include <QQuickItem>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/main_wiring.h"
#include "app/session_host.h"
#include "base/json.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/handler_context.h"
#include "core/config/store.h"
#include "core/content/records.h"
#include "core/runtime.h"
#include "handlers/auth/account_state.h"
#include "handlers/images/images.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/view.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/openers.h"
#include "handlers/store/service.h"
#include "support/devserver.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/library_game_item.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace store = halvolauncher::handlers::store;
namespace library = halvolauncher::handlers::library;
namespace h = halvotest::ui;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

bool wait(const std::function<bool()>& done) { return h::wait_until(done, 15000); }

// The launcher's installable games: the store games the flows acquire, so the library lists
// them once the account owns them.
hl::core::content::GameCatalog content_catalog() {
  hl::core::content::GameCatalog catalog;
  int app_id = 2001;
  for (const char* id : {"turbo-kart-zero", "campo-aberto-fc", "nebula-drift"}) {
    catalog.games.push_back(hl::core::content::GameEntry{
        id,
        app_id++,
        id,
        "",
        std::nullopt,
        {{"linux",
          hl::core::content::GamePlatformInfo{std::string(id) + "/manifest-linux.json"}}}});
  }
  return catalog;
}

// The launcher catalog as the demo backend serves it: its two released games, and entries with
// no release for the store games it sells without content (here Turbo Kart Zero); Campo Aberto FC
// is given a release so that one acquired game can be installed.
hl::core::content::GameCatalog demo_catalog() {
  hl::core::content::GameCatalog catalog;
  struct Entry {
    const char* id;
    const char* name;
    bool released;
  };
  int app_id = 3001;
  for (const Entry& e :
       {Entry{"nebula-drift", "Nebula Drift", true}, Entry{"pixel-harvest", "Pixel Harvest", true},
        Entry{"turbo-kart-zero", "Turbo Kart Zero", false},
        Entry{"tides-of-iron", "Tides of Iron", false},
        Entry{"campo-aberto-fc", "Campo Aberto FC", true}}) {
    hl::core::content::GameEntry entry{e.id, app_id++, e.name, "", std::nullopt, {}};
    if (e.released)
      entry.platforms.emplace(
          "linux", hl::core::content::GamePlatformInfo{std::string(e.id) + "/manifest-linux.json"});
    catalog.games.push_back(std::move(entry));
  }
  return catalog;
}

// The store rows' pictures and the avatars through the image loaders; no other picture loads.
struct StorePictures final : halvotest::NoPictures {
  explicit StorePictures(std::shared_ptr<hl::handlers::images::PicturesWork> loaders)
      : loaders(std::move(loaders)) {}
  void load_store_media(const ui::Weak<ui::MainWindow>& m,
                        const std::vector<ui::StoreGameItem>& items) override {
    loaders->load_store_media(m, items);
  }
  void load_avatar_image(const std::string& url, ui::Weak<ui::MainWindow> m) override {
    loaders->load_avatar_image(url, std::move(m));
  }
  void load_profile_avatar(const std::string& url, const std::string& user_id,
                           ui::Weak<ui::MainWindow> m) override {
    loaders->load_profile_avatar(url, user_id, std::move(m));
  }
  bool load_picture(const std::string& url, std::uint32_t width,
                    std::function<void(const QImage&)> done) override {
    return loaders->load_picture(url, width, std::move(done));
  }
  std::shared_ptr<hl::handlers::images::PicturesWork> loaders;
};

class StoreFlows : public ::testing::Test {
 protected:
  void SetUp() override { QDesktopServices::setUrlHandler("https", &catcher, "open"); }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("https");
    main.reset();
    runtime.shutdown(20s);
    store::set_decorations(*ctx.areas->store->decorations.get(), std::nullopt);
  }

  // Signs the user in through the API, then wires the window as start-up does and loads the
  // store catalog.
  void start_as(const std::string& user, const std::string& password) {
    auto cfg = hl::core::config::default_config();
    cfg.api_url = server.base_url();
    cfg.server_url = server.base_url();
    cfg.own_save_path = home.root() / "config.json";
    cfg.auth_token = server.login(user, password);
    auto me = nlohmann::json::parse(
        server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + *cfg.auth_token}).body);
    auto info = hl::base::json::read<hl::core::auth::AuthUserInfo>(me["user"].dump());
    ASSERT_TRUE(info.has_value());
    cfg.auth_user = *info;
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    main.emplace(std::move(*w));
    main->window()->resize(1400, 900);
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
    h::hover_away(main->window(), {1390, 890});
    ctx.app_state = hl::make_app_state(cfg, catalog, selected);
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.backend = hl::make_shared_backend(server.base_url());
    ctx.config = hl::ConfigFiles(&runtime, hl::core::config::store_from_environment());
    pictures->install(runtime);
    pictures->set_api_base(server.base_url());
    services->pictures = std::make_shared<StorePictures>(pictures);
    // The account's views as start-up sets them: the top bar, the wallet and the store's
    // decorations following the signed-in user.
    hl::handlers::auth::set_account_parts(*ctx.account_scope);
    ctx.account_scope->set_applying(hl::AccountPart::wishlist, [](const hl::HandlerContext& c,
                                                                  const hl::AccountView& view) {
      if (auto m = c.main_window.upgrade())
        store::sync_decorations_user(*c.areas->store->decorations.get(), m->store(), view.user.id);
    });
    services->store = std::make_shared<store::StoreWork>(ctx, services);
    ctx.services = services;
    library::register_services(*services, ctx);
    library::register_callbacks(main->library(), ctx, hl::main::make_session_host(ctx));
    store::register_callbacks(main->store(), ctx);
    timers = hl::main::register_main_window_callbacks(*main, ctx, nullptr);
    ctx.account_scope->announce(ctx, hl::AccountChange::began, cfg, true);
    services->store->load_store_catalog(
        *ctx.backend->current(), cfg.auth_user->owned_game_ids.value_or(std::vector<std::string>{}),
        ctx.main_window);
    ASSERT_TRUE(wait([&] { return catalog_rows() > 0; }));
  }

  int catalog_rows() const {
    auto* model = main->store().state().store_games();
    return model ? model->rowCount() : 0;
  }
  QQuickItem* item(const char* name) const {
    return h::find_item(main->window(), QString::fromUtf8(name));
  }
  QString text(const char* name) const {
    auto* i = item(name);
    return i ? h::text_of(i) : QString();
  }
  std::vector<std::string> owned() const {
    return ctx.app_state->with([](hl::AppStateData& d) {
      return d.config.auth_user
                 ? d.config.auth_user->owned_game_ids.value_or(std::vector<std::string>{})
                 : std::vector<std::string>{};
    });
  }
  bool owns(const std::string& id) const {
    const auto ids = owned();
    return std::ranges::find(ids, id) != ids.end();
  }
  int redeem_requests() const {
    int n = 0;
    for (const auto& r : server.requests())
      if (r.value("path", "") == "/api/redeem") ++n;
    return n;
  }
  bool in_library(const std::string& id) const {
    auto* model = main->library().state().library_games();
    if (model == nullptr) return false;
    const int role = model->roleNames().key("id", -1);
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->data(model->index(r, 0), role).toString().toStdString() == id) return true;
    return false;
  }
  // The library row of the id, if listed.
  std::optional<hl::ui::LibraryGameItem> library_row(const std::string& id) const {
    auto* model = main->library().state().library_games();
    if (model == nullptr) return std::nullopt;
    const auto names = model->roleNames();
    for (int r = 0; r < model->rowCount(); ++r) {
      const QModelIndex at = model->index(r, 0);
      if (model->data(at, names.key("id", -1)).toString().toStdString() != id) continue;
      hl::ui::LibraryGameItem row;
      row.id = id;
      row.status = model->data(at, names.key("status", -1)).toString().toStdString();
      row.available = model->data(at, names.key("available", -1)).toBool();
      row.selected = model->data(at, names.key("selected", -1)).toBool();
      return row;
    }
    return std::nullopt;
  }
  nlohmann::json me() const {
    const std::string token =
        ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_token.value_or(""); });
    return nlohmann::json::parse(
        server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body)["user"];
  }

  // The game page of the id, opened the way the storefront's cards open it, with its details.
  void open_page(const std::string& id, const std::string& title) {
    main->store().state().raise_open_store_game(QString::fromStdString(id));
    ASSERT_TRUE(wait([&] {
      return item("store_game_page_body") != nullptr &&
             text("store_game_title").toStdString() == title;
    }));
    ASSERT_TRUE(wait([&] { return item("store_purchase_button") != nullptr; }));
    h::wait_for_animations();
  }
  // COMPRAR / ADICIONAR À BIBLIOTECA, then the checkout with its details loaded.
  void open_checkout(const std::string& price) {
    h::click(item("store_purchase_button"));
    ASSERT_TRUE(wait([&] {
      return main->store().state().checkout_visible() &&
             main->store().state().checkout_price_text().toStdString() == price &&
             item("checkout_confirm") != nullptr;
    }));
    h::wait_for_animations();
  }

  // The launcher catalog and the selected game the window starts with.
  hl::core::content::GameCatalog catalog = content_catalog();
  hl::core::GameId selected{"x"};
  // One pointer click on the item where it stands once its place has stopped changing from one
  // frame to the next (the dialog lays out its new block first).
  void click_settled(const char* name) {
    ASSERT_TRUE(wait([&] { return item(name) != nullptr; })) << name;
    QRectF last;
    int same = 0;
    ASSERT_TRUE(wait([&] {
      auto* i = item(name);
      if (i == nullptr) return false;
      const QRectF now = h::scene_rect(i);
      same = now == last ? same + 1 : 0;
      last = now;
      return same >= 3;
    })) << name;
    h::click(item(name));
  }

  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  halvotest::DevServer server;
  hl::core::runtime::Runtime runtime{hl::core::runtime::Options{.worker_threads = 2}};
  std::shared_ptr<hl::handlers::images::PicturesWork> pictures =
      std::make_shared<hl::handlers::images::PicturesWork>();
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  hl::HandlerContext ctx;
  std::optional<ui::MainWindow> main;
  hl::main::UiTimers timers;
  halvotest::ui::UrlRecorder catcher;
};

}  // namespace

TEST_F(StoreFlows, BuyWithTheWalletAddAFreeGameAndPayAShortBalanceInTheBrowser) {
  start_as("alice", "alice123");
  ASSERT_EQ(main->state().wallet_text().toStdString(), "R$ 125,50");

  // A priced game paid with the wallet, then found in the library.
  open_page("turbo-kart-zero", "Turbo Kart Zero");
  open_checkout("R$ 29,90");
  EXPECT_EQ(h::text_of(item("checkout_confirm_label")).toStdString(), "CONFIRMAR (R$ 29,90)");
  h::click(item("checkout_confirm"));
  ASSERT_TRUE(wait([&] { return main->store().state().checkout_done(); }));
  EXPECT_TRUE(owns("turbo-kart-zero"));
  EXPECT_EQ(main->state().wallet_text().toStdString(), "R$ 95,60");
  EXPECT_EQ(me()["wallet_balance_cents"], 9560);
  EXPECT_TRUE(main->store().state().store_game_owned());
  ASSERT_TRUE(wait([&] { return item("checkout_open_library") != nullptr; }));
  h::wait_for_animations();
  h::click(item("checkout_open_library"));
  ASSERT_TRUE(wait([&] { return !main->store().state().checkout_visible(); }));
  EXPECT_EQ(main->state().current_page(), 1);
  EXPECT_EQ(main->library().get_selected_game_id(), "turbo-kart-zero");
  EXPECT_TRUE(wait([&] { return in_library("turbo-kart-zero"); }));

  // A free game: the wallet is not touched.
  open_page("campo-aberto-fc", "Campo Aberto FC");
  open_checkout("R$ 0,00");
  h::click(item("checkout_confirm"));
  ASSERT_TRUE(wait([&] { return main->store().state().checkout_done(); }));
  EXPECT_TRUE(owns("campo-aberto-fc"));
  EXPECT_EQ(main->state().wallet_text().toStdString(), "R$ 95,60");
  h::click(item("checkout_close"));
  ASSERT_TRUE(wait([&] { return !main->store().state().checkout_visible(); }));

  // A balance short of the price hands the payment to the web shop and closes the dialog.
  open_page("ashen-crown", "Ashen Crown");
  open_checkout("R$ 129,90");
  EXPECT_EQ(h::text_of(item("checkout_confirm_label")).toStdString(), "PAGAR COM PIX OU CARTÃO");
  h::click(item("checkout_confirm"));
  ASSERT_TRUE(wait([&] { return catcher.urls.size() == 1; }));
  EXPECT_TRUE(catcher.urls[0].starts_with("https://loja.halvo.games/wallet?comprar="))
      << catcher.urls[0];
  EXPECT_TRUE(wait([&] { return !main->store().state().checkout_visible(); }));
  EXPECT_FALSE(owns("ashen-crown"));
  EXPECT_EQ(me()["wallet_balance_cents"], 9560);
}

TEST_F(StoreFlows, TheWishlistButtonAddsAndRemovesTheGame) {
  start_as("carla", "carla123");
  open_page("eco-de-pedra", "Eco de Pedra");
  struct Step {
    const char* label;
    int count;
  } steps[] = {{"♥ Na lista de desejos", 1}, {"♡ Lista de desejos", 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    h::click(item("store_game_wishlist_button"));
    ASSERT_TRUE(wait([&] {
      return text("store_game_wishlist_label") == QString::fromUtf8(s.label) &&
             main->store().state().wishlist_count() == s.count;
    }));
    const std::string token =
        ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_token.value_or(""); });
    const auto list = nlohmann::json::parse(
        server.call("GET", "/api/users/me/wishlist", "", {"Authorization: Bearer " + token}).body);
    EXPECT_EQ(list.dump().find("eco-de-pedra") != std::string::npos, s.count == 1) << list.dump();
  }
}

TEST_F(StoreFlows, RedeemingAKeyAndAGiftCardFollowsInTheLibraryAndTheWallet) {
  start_as("carla", "carla123");
  main->store().state().raise_open_redeem_dialog();
  ASSERT_TRUE(wait([&] { return item("redeem_button") != nullptr; }));
  h::wait_for_animations();
  struct Case {
    const char* typed;
    bool refused;
    std::string wallet;
  } cases[] = {{"nebul a2345ghjkl", false, "R$ 5,00"},
               {"GFTCD-R25A2-REAYS", false, "R$ 30,00"},
               {"ZZZZZ-ZZZZZ-ZZZZZ", true, "R$ 30,00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    item("redeem_code_field")->setProperty("text", QString::fromUtf8(c.typed));
    ASSERT_TRUE(wait(
        [&] { return main->store().state().redeem_code_text() == QString::fromUtf8(c.typed); }));
    // The dialog lays out the last answer's line before the button is clicked: the click goes
    // to where the button stands once its place has stopped changing from one frame to the next.
    ASSERT_TRUE(wait([&] { return !main->store().state().redeem_busy(); }));
    QRectF last;
    int same = 0;
    ASSERT_TRUE(wait([&] {
      for (auto name : {"redeem_error_notice", "redeem_success_notice"}) {
        auto* notice = item(name);
        if (notice->property("active").toBool() &&
            notice->property("item").value<QQuickItem*>() == nullptr)
          return false;  // the answer's line is still being made
      }
      const QRectF now = h::scene_rect(item("redeem_button"));
      same = now == last ? same + 1 : 0;
      last = now;
      return same >= 3;
    }));
    const int sent = redeem_requests();
    h::click(item("redeem_button"));
    ASSERT_TRUE(wait([&] { return redeem_requests() > sent; })) << "one click sends the code";
    // The answer this case waits for: the previous case's success text may still show when the
    // click returns, before the new request has started.
    ASSERT_TRUE(wait([&] {
      if (main->store().state().redeem_busy()) return false;
      return c.refused ? !main->store().state().redeem_error().isEmpty()
                       : !main->store().state().redeem_success_text().isEmpty();
    }));
    if (!c.refused) {
      EXPECT_TRUE(main->store().state().redeem_error().isEmpty())
          << main->store().state().redeem_error().toStdString();
      EXPECT_TRUE(wait([&] { return main->state().wallet_text().toStdString() == c.wallet; }));
    } else {
      EXPECT_FALSE(main->store().state().redeem_error().isEmpty());
      EXPECT_TRUE(main->store().state().redeem_success_text().isEmpty());
      EXPECT_EQ(main->state().wallet_text().toStdString(), c.wallet);
    }
  }
  EXPECT_TRUE(owns("nebula-drift"));
  EXPECT_TRUE(wait([&] { return in_library("nebula-drift"); }));
  EXPECT_EQ(me()["wallet_balance_cents"], 3000);
}

// VER NA BIBLIOTECA after a purchase closes the dialog and shows the library with the acquired
// game listed and selected: a game without a release for this system shows its unavailable state,
// one with a release its install actions. Each purchase starts with another game selected.
TEST_F(StoreFlows, SeeInTheLibraryShowsTheAcquiredGameSelected) {
  catalog = demo_catalog();
  selected = hl::core::GameId("nebula-drift");
  start_as("alice", "alice123");
  // The library as start-up shows it once the catalog is known.
  library::post_refresh_library_view(ctx.main_window, ctx.app_state, services->library);
  ASSERT_TRUE(wait([&] { return in_library("nebula-drift"); }));
  struct Case {
    const char* id;
    const char* title;
    const char* price;
    const char* before;  // the game selected when the purchase starts
    bool released;
  } cases[] = {{"turbo-kart-zero", "Turbo Kart Zero", "R$ 29,90", "nebula-drift", false},
               {"campo-aberto-fc", "Campo Aberto FC", "R$ 0,00", "turbo-kart-zero", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(main->library().get_selected_game_id(), c.before);
    open_page(c.id, c.title);
    EXPECT_NE(main->state().current_page(), 1);
    open_checkout(c.price);
    h::click(item("checkout_confirm"));
    ASSERT_TRUE(wait([&] { return main->store().state().checkout_done(); }));
    ASSERT_TRUE(owns(c.id));
    click_settled("checkout_open_library");
    ASSERT_TRUE(wait([&] { return !main->store().state().checkout_visible(); }));
    ASSERT_TRUE(wait([&] {
      const auto row = library_row(c.id);
      return main->state().current_page() == 1 && row && row->selected &&
             main->library().get_selected_game_id() == c.id &&
             text("library_detail_title") == QString::fromUtf8(c.title);
    })) << "page "
        << main->state().current_page() << ", selected " << main->library().get_selected_game_id()
        << ", title " << text("library_detail_title").toStdString();
    EXPECT_EQ(ctx.app_state->with([](hl::AppStateData& d) { return d.selected_game_id.str(); }),
              c.id);
    // Only the acquired game's row shows the selection.
    for (const char* other : {"nebula-drift", "pixel-harvest", c.before}) {
      if (std::string(other) == c.id) continue;
      const auto row = library_row(other);
      ASSERT_TRUE(row.has_value()) << other;
      EXPECT_FALSE(row->selected) << other;
    }
    const auto row = library_row(c.id);
    EXPECT_EQ(row->available, c.released);
    EXPECT_EQ(main->library().state().selected_game_available(), c.released);
    if (!c.released) {
      EXPECT_EQ(row->status, "Indisponível no OS");
      ASSERT_TRUE(wait([&] { return item("library_platform_notice") != nullptr; }));
      EXPECT_EQ(item("library_action_row"), nullptr);
    } else {
      ASSERT_TRUE(wait([&] { return item("library_action_row") != nullptr; }));
      EXPECT_EQ(item("library_platform_notice"), nullptr);
    }
  }
}
