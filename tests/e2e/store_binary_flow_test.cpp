// The store's flows in the real launcher binary against the devserver, driven through its main
// window (the window driver in tests/support/window_driver) and checked on the devserver's own
// account records: a game found with the store search opens its page, its wishlist button adds
// and removes it; the page's checkout buys a priced game with the wallet and adds a free game,
// each then listed by the library page, and hands a purchase the balance does not cover to the
// web shop; the games menu's product activation redeems a game key typed in lower case with
// spaces and a gift card (the library and the wallet chip follow) and refuses an unknown code; the
// configured trailer stills' host serves the carousel's trailer still.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "support/child.h"
#include "support/devserver.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The web shop page a purchase the wallet does not cover opens.
constexpr std::string_view kWebShopPurchase = "https://loja.halvo.games/wallet?comprar=";

// The launcher's installable games: the games the flows acquire, so that the library lists them
// once the account owns them.
std::vector<halvotest::ServedGame> installable_games() {
  std::vector<halvotest::ServedGame> games;
  for (const auto& [id, name] : {std::pair{"turbo-kart-zero", "Turbo Kart Zero"},
                                 std::pair{"campo-aberto-fc", "Campo Aberto FC"},
                                 std::pair{"nebula-drift", "Nebula Drift"}}) {
    halvotest::ServedGame game;
    game.id = id;
    game.name = name;
    games.push_back(std::move(game));
  }
  return games;
}

class StoreBinaryFlow : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      EXPECT_EQ(halvotest::wait_exit(pid_, 30s), 0) << halvotest::read_file(tmp / "out.txt");
    }
  }

  // Starts the launcher with the user's session in its configuration, on the store page.
  // `settings` are further configuration keys.
  void start_as(const std::string& user, const std::string& password,
                const nlohmann::json& settings = nlohmann::json::object()) {
    fs::create_directories(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    token_ = server.login(user, password);
    nlohmann::json config = {{"api_url", server.base_url()},
                             {"server_url", server.base_url()},
                             {"setup_completed", true},
                             {"auth_token", token_},
                             {"auth_user", me()}};
    config.update(settings);
    std::ofstream(tmp / "config.json") << config.dump(2);
    std::vector<std::string> env = {"HALVOLAUNCHER_CONFIG_PATH=" + (tmp / "config.json").string(),
                                    "HALVOLAUNCHER_LOGS_DIR=" + logs.string(),
                                    "HALVOLAUNCHER_DISABLE_VAULT=1",
                                    "HOME=" + (tmp / "home").string(),
                                    "XDG_CONFIG_HOME=" + (tmp / "home/.config").string(),
                                    "XDG_DATA_HOME=" + (tmp / "home/.local/share").string(),
                                    "XDG_RUNTIME_DIR=" + (tmp / "run").string(),
                                    "QT_QPA_PLATFORM=offscreen",
                                    "SPDLOG_LEVEL=debug"};
    for (auto& e : driver.env()) env.push_back(e);
    pid_ = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                    tmp / "out.txt");
    ASSERT_TRUE(driver.wait_shown("store_tab")) << log_text();
    ASSERT_TRUE(driver.click("store_tab")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("store_search")) << log_text();
  }
  std::string log_text() const {
    return halvotest::launcher_log_text(logs) + halvotest::read_file(tmp / "out.txt");
  }
  nlohmann::json me() const {
    return nlohmann::json::parse(
        server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token_}).body)["user"];
  }
  bool owns(const std::string& id) const {
    const auto ids = me().value("owned_game_ids", std::vector<std::string>{});
    return std::ranges::find(ids, id) != ids.end();
  }
  bool wishlisted(const std::string& id) const {
    return server.call("GET", "/api/users/me/wishlist", "", {"Authorization: Bearer " + token_})
               .body.find("\"" + id + "\"") != std::string::npos;
  }
  bool wait_text(const std::string& item, const std::string& text) {
    return halvotest::wait_until([&] { return driver.text(item).value_or("") == text; }, 30s);
  }
  // Whether one of the library page's rows shows the title.
  bool library_lists(const std::string& title) {
    for (int i = 0;; ++i) {
      const auto shown = driver.text("library_row_" + std::to_string(i) + "/library_row_title");
      if (!shown) return false;
      if (*shown == title) return true;
    }
  }
  // Searches the store for the title and opens the one row the search leaves.
  void open_page(const std::string& title) {
    // The search is typed again while the list does not show the one row it leaves: a key typed
    // while the field was still taking focus, or while the catalog was being installed, may not
    // have reached the filter.
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          driver.type("store_search", title);  // selects what the field holds, then types
          if (driver.text("store_search").value_or("") != title) return false;
          return halvotest::wait_until(
              [&] { return driver.text("store_game_row_title").value_or("") == title; }, 5s);
        },
        60s))
        << describe();
    ASSERT_TRUE(driver.click("store_game_row_0")) << driver.last_error();
    ASSERT_TRUE(wait_text("store_game_title", title)) << describe();
  }
  // What the window shows where the flows look, for failure messages.
  std::string describe() {
    std::string d = "focus: " + driver.focus() + "\nwindows:";
    for (const auto& w : driver.windows()) d += " [" + w + "]";
    for (const char* item : {"store_search", "store_all_games_title", "store_game_row_title",
                             "store_game_title", "store_game_wishlist_label",
                             "checkout_confirm_label", "checkout_error_notice", "redeem_code_field",
                             "redeem_notice_text", "wallet_text", "library_row_0/library_row_title",
                             "library_row_1/library_row_title", "library_row_2/library_row_title"})
      d += std::string("\n") + item + ": " + driver.text(item).value_or("(not shown)");
    d += "\nopened:";
    for (const auto& url : driver.opened_urls()) d += " [" + url + "]";
    return d + "\nlast driver error: " + driver.last_error() + "\n" + log_text();
  }
  // Types the text into the field until the field holds it (a key typed while the field was
  // still taking focus is typed again).
  void fill(const std::string& item, const std::string& text) {
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          if (driver.text(item).value_or("") != text) driver.type(item, text);
          return driver.text(item).value_or("") == text;
        },
        30s))
        << item << ": " << driver.text(item).value_or("-") << " " << driver.last_error();
  }
  // Scrolls the item into view and clicks it.
  void press(const std::string& item) {
    ASSERT_TRUE(driver.wait_shown(item)) << item << "\n" << log_text();
    ASSERT_TRUE(driver.scroll_to(item)) << driver.last_error();
    ASSERT_TRUE(driver.click(item)) << driver.last_error();
  }

  halvotest::GameServer games{installable_games()};
  const halvotest::DevServer& server = games.server();
  halvotest::TempDir tmp;
  fs::path logs = tmp / "logs";
  halvotest::WindowDriver driver{tmp / "driver"};
  std::string token_;
  pid_t pid_ = 0;
};

// One checkout from the game page: the account, the game and what the confirm button does.
struct Purchase {
  const char* name;
  const char* user;
  const char* password;
  const char* title;
  const char* id;
  const char* confirm_label;
  bool web_shop;            // the balance does not cover the price: the web shop takes the payment
  int wallet_cents;         // the balance afterwards
  const char* wallet_chip;  // the top bar's balance afterwards; nullptr: no chip (no balance)
};

class StoreBinaryPurchase : public StoreBinaryFlow,
                            public ::testing::WithParamInterface<Purchase> {};

TEST_P(StoreBinaryPurchase, TheCheckoutBuysAddsOrHandsThePaymentToTheWebShop) {
  const Purchase& p = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_as(p.user, p.password));
  ASSERT_NO_FATAL_FAILURE(open_page(p.title));
  ASSERT_NO_FATAL_FAILURE(press("store_purchase_button"));
  ASSERT_TRUE(wait_text("checkout_confirm_label", p.confirm_label)) << describe();
  ASSERT_NO_FATAL_FAILURE(press("checkout_confirm"));
  if (p.web_shop) {
    // The web shop's purchase page opens (with the one-time sign-in code when the server gave
    // one) and the dialog closes; the account is unchanged.
    std::string url;
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          const auto urls = driver.opened_urls();
          if (urls.empty()) return false;
          url = urls.front();
          return true;
        },
        30s))
        << describe();
    const std::string page = std::string(kWebShopPurchase) + p.id;
    EXPECT_TRUE(url == page || url.starts_with(page + "&_sso_code=")) << url;
    EXPECT_EQ(driver.opened_urls().size(), 1u) << describe();
    EXPECT_TRUE(driver.wait_hidden("checkout_confirm")) << describe();
    EXPECT_FALSE(owns(p.id));
  } else {
    ASSERT_TRUE(driver.wait_shown("checkout_open_library")) << describe();
    EXPECT_TRUE(owns(p.id)) << me().dump();
    ASSERT_NO_FATAL_FAILURE(press("checkout_open_library"));
    ASSERT_TRUE(driver.wait_hidden("checkout_confirm")) << describe();
    // The success panel's library button leaves the store for the library page, which lists the
    // game.
    EXPECT_TRUE(driver.wait_shown("library_rows")) << describe();
    EXPECT_TRUE(driver.wait_hidden("store_search")) << describe();
    EXPECT_TRUE(halvotest::wait_until([&] { return library_lists(p.title); }, 30s)) << describe();
    EXPECT_TRUE(driver.opened_urls().empty()) << describe();
  }
  EXPECT_EQ(me()["wallet_balance_cents"], p.wallet_cents);
  if (p.wallet_chip != nullptr)
    EXPECT_TRUE(wait_text("wallet_text", p.wallet_chip)) << describe();
  else
    EXPECT_TRUE(driver.wait_hidden("wallet_chip")) << describe();
}

INSTANTIATE_TEST_SUITE_P(
    Checkouts, StoreBinaryPurchase,
    ::testing::Values(Purchase{"WalletPays", "alice", "alice123", "Turbo Kart Zero",
                               "turbo-kart-zero", "CONFIRMAR (R$ 29,90)", false, 9560, "R$ 95,60"},
                      Purchase{"FreeGame", "bruno", "bruno123", "Campo Aberto FC",
                               "campo-aberto-fc", "CONFIRMAR (R$ 0,00)", false, 0, nullptr},
                      Purchase{"ShortBalance", "carla", "carla123", "Turbo Kart Zero",
                               "turbo-kart-zero", "PAGAR COM PIX OU CARTÃO", true, 500, "R$ 5,00"}),
    [](const ::testing::TestParamInfo<Purchase>& info) { return std::string(info.param.name); });

TEST_F(StoreBinaryFlow, TheGamePageWishlistButtonAddsAndRemovesTheGame) {
  ASSERT_NO_FATAL_FAILURE(start_as("carla", "carla123"));
  ASSERT_NO_FATAL_FAILURE(open_page("Eco de Pedra"));
  struct Step {
    const char* label;
    bool listed;
  } steps[] = {{"♥ Na lista de desejos", true}, {"♡ Lista de desejos", false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    ASSERT_NO_FATAL_FAILURE(press("store_game_wishlist_button"));
    ASSERT_TRUE(wait_text("store_game_wishlist_label", s.label)) << describe();
    EXPECT_TRUE(halvotest::wait_until([&] { return wishlisted("eco-de-pedra") == s.listed; }, 30s));
  }
}

// The demo configuration points the trailer stills' host at the local backend: the store home
// asks it, not the video service, for the featured game's trailer still.
TEST_F(StoreBinaryFlow, TheTrailerStillComesFromTheConfiguredHost) {
  ASSERT_NO_FATAL_FAILURE(
      start_as("alice", "alice123", {{"trailer_still_url", server.base_url()}}));
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        for (const auto& r : server.requests())
          if (r.value("path", "") == "/vi/dQw4w9WgXcQ/hqdefault.jpg") return true;
        return false;
      },
      30s))
      << log_text();
}

TEST_F(StoreBinaryFlow, TheGamesMenuActivatesAKeyAndAGiftCardAndRefusesAnUnknownCode) {
  ASSERT_NO_FATAL_FAILURE(start_as("carla", "carla123"));
  ASSERT_NO_FATAL_FAILURE(press("games_menu_button"));
  ASSERT_NO_FATAL_FAILURE(press("games_redeem"));
  struct Code {
    const char* typed;
    const char* notice;
    const char* text;  // the notice's line; nullptr: any (the server's refusal)
    const char* wallet_chip;
  } codes[] = {{"nebul a2345ghjkl", "redeem_success_notice",
                "Nebula Drift foi adicionado à sua biblioteca.", "R$ 5,00"},
               {"GFTCD-R25A2-REAYS", "redeem_success_notice",
                "R$ 25,00 adicionados à sua carteira.", "R$ 30,00"},
               {"ZZZZZ-ZZZZZ-ZZZZZ", "redeem_error_notice", nullptr, "R$ 30,00"}};
  for (const auto& c : codes) {
    SCOPED_TRACE(c.typed);
    ASSERT_NO_FATAL_FAILURE(fill("redeem_code_field", c.typed));
    ASSERT_NO_FATAL_FAILURE(press("redeem_button"));
    const std::string notice_text = std::string(c.notice) + "/redeem_notice_text";
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          const auto shown = driver.text(notice_text);
          return shown && (c.text == nullptr || *shown == c.text);
        },
        30s))
        << describe();
    EXPECT_TRUE(wait_text("wallet_text", c.wallet_chip)) << describe();
  }
  // The key added its game and the gift card its amount; the unknown code changed nothing.
  EXPECT_EQ(me()["owned_game_ids"], nlohmann::json::array({"nebula-drift"})) << me().dump();
  EXPECT_EQ(me()["wallet_balance_cents"], 3000);
  ASSERT_NO_FATAL_FAILURE(press("redeem_close"));
  ASSERT_TRUE(driver.wait_hidden("redeem_button")) << describe();
  ASSERT_NO_FATAL_FAILURE(press("library_tab"));
  EXPECT_TRUE(halvotest::wait_until([&] { return library_lists("Nebula Drift"); }, 30s))
      << describe();
}

}  // namespace
